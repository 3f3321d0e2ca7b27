// The main program's writers of vellora.ini and Set files on a full disk: the stop
// box names the file, which stays byte for byte as it was, with no temporary file
// beside it. The Windows directory is a small tmpfs of this process's own.
#include "Commands.h"
#include "FileListBox.h"
#include "ListEntries.h"
#include "MainWindow.h"
#include "Settings.h"
#include "TestEnvironment.h"

#include "../../platform/fulldisk.h"

#include "platform/dosfs/dosfs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include <functional>
#include <map>
#include <memory>

namespace {

// isolate() builds the tree on its first call and hands back the same root afterwards, so this
// path is the same on each call. The directory itself is not among those isolate() creates: main()
// makes it, and the small disk is mounted on it.
QString windowsDirectory() { return testenv::isolate() + "/config/vellora"; }

// Every file in the Windows directory but the filler and the settings lock, with its bytes.
std::map<QString, QByteArray> files()
{
    // Taken twice by the test, once before the disk is filled and once after the command, and
    // compared as a whole. A file that comes, goes or changes in between makes the two maps
    // differ.
    std::map<QString, QByteArray> out;
    const QDir dir(windowsDirectory());
    // Hidden brings in names that begin with a dot, so a temporary file left under such a name is
    // seen too.
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name == ".filler" || name == ".vellora.ini.lock")
            continue;
        QFile f(dir.filePath(name));
        // A file that cannot be opened keeps its key with a marker for its bytes, so it does not
        // pass for a missing one.
        out[name] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
    }
    return out;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // The destructor closes the file on return, so the bytes are written out before the caller
    // goes on.
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

QString dosPath(const QString &native)
{
    // A path with no DOS form becomes "?", which then turns up in the expected box text and fails
    // the comparison. The config directory lies outside /home, where C points, so it is Z=/ of the
    // drive map that covers it.
    return QString::fromStdString(platform::dosfs::toDos(native.toStdString()).value_or("?"));
}

// The boxes and file dialogs logged.
QStringList logLines()
{
    QFile f(testenv::isolate() + "/log.txt");
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    // Other lines of the log are dropped, which lets a row compare its expected boxes with the
    // whole result, order and number included.
    for (const QString &line : QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts))
        if (line.startsWith("box ") || line.startsWith("file "))
            lines << line;
    return lines;
}

void script(const QStringList &lines)
{
    const QString path = testenv::isolate() + "/script.txt";
    // Each row starts afresh: what is left of the row before would mix with this one, and
    // logLines() reads the whole log.
    QFile::remove(path + ".pos");
    QFile::remove(testenv::isolate() + "/log.txt");
    writeFile(path, (lines.join('\n') + '\n').toUtf8());
    qputenv("VELLORA_SCRIPT", QFile::encodeName(path));
    qputenv("VELLORA_LOG", QFile::encodeName(testenv::isolate() + "/log.txt"));
}

// The part after the arrow is the button that the script pressed, here the only one the box
// offers.
QString notWritten(const QString &dos, const QString &caption)
{
    return "box " + caption + "|The file \"" + dos + "\" could not be written !|stop|OK -> OK";
}

// Empty when the small disk was mounted. main() sets it once and each row looks at it before
// touching the disk.
QString g_mountFailure;

} // namespace

class FullDiskTest : public QObject {
    Q_OBJECT
private slots:
    void writersReportAndKeepTheFile_data()
    {
        // Data functions run inside qExec(), so the drive map has been reloaded by the time
        // dosPath() needs it.
        const QString ini = dosPath(windowsDirectory() + "/vellora.ini");
        const QString set = dosPath(windowsDirectory() + "/files.set");
        QTest::addColumn<int>("command");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("always on top") << int(cmd::SysAlwaysOnTop) << QStringList{"box OK"}
                                       << QStringList{notWritten(ini, "Vellora")};
        // Two boxes, two answers in the same order: Yes to the question starts the write, and OK
        // closes the box that reports its failure.
        QTest::newRow("save settings before exiting")
            << int(cmd::ScClose) << QStringList{"box Yes", "box OK"}
            << QStringList{"box Vellora|Save settings before exiting ?|question|YesNoCancel -> Yes",
                           notWritten(ini, "Vellora")};
        // The file dialog takes its path from the script's "file" line and is logged with its
        // caption. The same caption heads the error box, where the other rows have the program's
        // name.
        QTest::newRow("save a set") << int(cmd::SaveSet) << QStringList{"file " + set, "box OK"}
                                    << QStringList{"file Save a Set -> " + set,
                                                   notWritten(set, "Save a Set")};
    }
    void writersReportAndKeepTheFile()
    {
        // Has to come before fillDisk(): with no small disk mounted, the directory belongs to the
        // file system that holds the temporary root, and that one would be filled.
        if (!g_mountFailure.isEmpty())
            QSKIP(qPrintable("no small disk for this test: " + g_mountFailure));
        QFETCH(int, command);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, boxes);

        // The rows share one disk. The filler of the row before must go first, or there is no room
        // for the files written next; Hidden is needed to list it.
        for (const QString &name : QDir(windowsDirectory()).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(windowsDirectory() + "/" + name);
        testenv::writeIni("[Settings]\r\nAlwaysOnTop=0\r\nKeepList=0\r\n");
        // An older Set with another entry than the List holds, so a write that got through, or one
        // that only truncated the file, shows in the bytes.
        writeFile(windowsDirectory() + "/files.set", "#VelloraSetTag\r\nc:\\old.txt\r\n");
        writeFile(testenv::isolate() + "/home/listed.txt", "x");

        auto w = std::make_unique<MainWindow>();
        w->setupWindow();
        w->list()->appendEntry(nameToEntry("c:\\listed.txt").value());
        settings().values.keepList = 1; // changed since the start: Exit asks
        // The snapshot is taken with the fixtures in place and before the disk is full, so it
        // holds the bytes that must survive.
        const std::map<QString, QByteArray> before = files();
        QVERIFY(testenv::fillDisk(windowsDirectory().toStdString()));

        // Script and log lie in the temporary root, outside the small disk, so they can still be
        // written when that is full.
        script(answers);
        w->command(command);
        QCOMPARE(logLines(), boxes);
        QVERIFY2(files() == before, "the Windows directory changed");
    }
};

int main(int argc, char **argv)
{
    testenv::isolate();
    // Before the application exists, while the process has one thread.
    QDir().mkpath(windowsDirectory());
    // 256 * 1024 is 262144 bytes: room for the small fixtures, and quick to fill. The mount point
    // must exist by now.
    g_mountFailure = QString::fromStdString(testenv::mountSmallDisk(windowsDirectory().toStdString(), 256 * 1024));
    platform::dosfs::reloadDriveMap();
    QApplication app(argc, argv);
    FullDiskTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "FullDiskTest.moc"

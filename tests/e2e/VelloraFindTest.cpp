// Find Files end to end: pattern and temporary searches over a small tree on the
// sandbox's drives, the remembered options, the pseudo file systems and loops under
// a mount namespace of its own, and the whole machine as drive Z:.
#include "ToolsSandbox.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using e2e::ToolsSandbox;

namespace {

const QString kOpen = "command 119";
const QString kClose = "FINDFILE_DIALOG press 127";

QString found(int n, bool pattern = true)
{
    return QString("box Find File(s)|Search %1. %2 file(s) found.|information|OK -> OK")
        .arg(pattern ? "Terminated" : "terminated")
        .arg(n);
}
const QString kNothing = "box Find File(s)|No file found !|exclamation|OK -> OK";

class Find : public ::testing::Test {
protected:
    void SetUp() override
    {
        box.setDrives(";D=" + box.root() + "/d,fixed,DATA");
        for (const char *f : {"letters/a.doc", "letters/c.txt", "letters/sub/b.doc", "docs/x.txt", "a/1.txt",
                              "project.bak", "backup/2/report.doc", "work/report.doc", "golden/x.dat",
                              "temp/anything.xyz", "temp/.hidden", "Mixed/Up.TXT"})
            file(box.home() + "/" + f);
        for (const char *f : {"docs/y.txt", "b/2.txt"})
            file(box.root() + "/d/" + f);
    }
    void file(const QString &path, const QByteArray &bytes = "x")
    {
        QDir().mkpath(QFileInfo(path).path());
        box.writeFile(path, bytes);
    }
    void readOnly(const QString &path) { QFile::setPermissions(path, QFileDevice::ReadOwner); }

    // One search: the dialog's fields, the button, the box answered; the List after it.
    struct Outcome {
        QStringList boxes;
        QStringList paths;
    };
    Outcome search(const QString &fields, int button = 276, const QString &program = {},
                   const QStringList &args = {})
    {
        box.writeScript({kOpen, "FINDFILE_DIALOG " + fields + " press " + QString::number(button), "box OK", kClose,
                         "list", "quit"});
        QFile::remove(box.logPath());
        const auto r = box.run(program.isEmpty() ? box.vellora() : program, args, 120000);
        EXPECT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0);
        const QStringList log = box.log();
        return {ToolsSandbox::boxes(log), ToolsSandbox::listedPaths(log)};
    }
    ToolsSandbox box;
};

TEST_F(Find, PatternSearches)
{
    struct Case {
        const char *name;
        QString fields;
        QStringList paths; // in List order
    };
    const QList<Case> cases = {
        {"a path in What", "270=c:\\letters\\*.doc 273= 274=1", {"c:\\letters\\a.doc", "c:\\letters\\sub\\b.doc"}},
        {"without subfolders", "270=c:\\letters\\*.doc 274=0", {"c:\\letters\\a.doc"}},
        {"a relative Where on the chosen drive", "270=*.txt 273=docs \"271=D: [DATA]\" 274=1", {"d:\\docs\\y.txt"}},
        {"two directories and blanks", "\"270=*.txt; *.doc\" \"273=c:\\a; d:\\b\" 274=1",
         {"c:\\a\\1.txt", "d:\\b\\2.txt"}},
        {"a later part without its drive", "270=*.txt \"273=c:\\a;b\" \"271=D: [DATA]\" 274=1",
         {"c:\\a\\1.txt", "d:\\b\\2.txt"}},
        {"an empty Where is the drive's root", "270=*.doc 273= 271=C: 274=1",
         {"c:\\backup\\2\\report.doc", "c:\\letters\\a.doc", "c:\\letters\\sub\\b.doc", "c:\\work\\report.doc"}},
        {"nothing found", "270=*.none 274=1", {}},
    };
    for (const Case &c : cases) {
        const Outcome o = search(c.fields);
        EXPECT_EQ(o.paths, c.paths) << c.name;
        EXPECT_EQ(o.boxes, QStringList{c.paths.isEmpty() ? kNothing : found(int(c.paths.size()))}) << c.name;
    }
    // Paths too long for the List's 255-character texts (the path, or the entry that
    // shows its directory from column 64) are skipped, never cut.
    const QString deep = "c:\\" + QString(60, 'd') + "\\" + QString(60, 'e') + "\\" + QString(60, 'f') + "\\" +
                         QString(60, 'g');
    const QString fits = deep + "\\" + QString(255 - deep.size() - 6, 'h') + ".long";
    const QString over = deep + "\\" + QString(255 - deep.size() - 5, 'i') + ".long";
    ASSERT_EQ(fits.size(), 255);
    for (const QString &p : {fits, over})
        file(box.home() + QString(p).mid(2).replace('\\', '/'));
    const Outcome deepOne = search("270=*.long 273=c:\\ 274=1");
    EXPECT_EQ(deepOne.boxes, QStringList{kNothing});

    // An empty What starts nothing.
    const Outcome empty = search("270= 274=1");
    EXPECT_EQ(empty.boxes, QStringList{"box Find File(s)|Please enter the pattern you want to use.\\n(Ex : *.doc; "
                                       "*.txt)|exclamation|OK -> OK"});
    EXPECT_EQ(box.iniValue("#0"), "*.doc"); // [What] first, oldest first
}

TEST_F(Find, TemporarySearch)
{
    readOnly(box.home() + "/project.bak");
    file(box.home() + "/temp/ro.xyz");
    readOnly(box.home() + "/temp/ro.xyz");
    const QStringList junk = {"c:\\project.bak", "c:\\backup\\2\\report.doc", "c:\\golden\\x.dat",
                              "c:\\temp\\anything.xyz"};
    Outcome o = search("271=C: 275=0", 272);
    EXPECT_EQ(o.paths, junk);
    EXPECT_EQ(o.boxes, QStringList{found(4, false)});

    // TEMP on the drive adds every file under it, each file listed once; its letter
    // may be written in either case, or as a native path.
    for (const QString &temp : {QString("C:\\TEMP\\"), QString("c:\\temp"), box.home() + "/temp"}) {
        box.setEnv("TEMP", temp);
        o = search("271=C: 275=0", 272);
        EXPECT_EQ(o.paths, junk + QStringList{"c:\\temp\\ro.xyz"}) << temp.toStdString();
    }
    // TEMP on another drive is not searched.
    box.setEnv("TEMP", "d:\\docs");
    EXPECT_EQ(search("271=C: 275=0", 272).paths, junk);
}

// Directories differing only in case: an entry is lower-cased only where that names
// the same file.
TEST_F(Find, CaseSiblings)
{
    file(box.home() + "/Old/One.txt");
    file(box.home() + "/old/two.txt");
    file(box.home() + "/olden/Three.TXT");
    const Outcome o = search("270=*.txt 273=c:\\ 274=1");
    EXPECT_EQ(o.paths, (QStringList{"c:\\mixed\\up.txt", "c:\\Old\\One.txt", "c:\\a\\1.txt", "c:\\docs\\x.txt",
                                    "c:\\letters\\c.txt", "c:\\old\\two.txt", "c:\\olden\\three.txt"}));
}

// Many directories of many files, read and their entries made side by side: the List
// still holds each directory's files in name order before its subdirectories, every
// entry with its own file's size, and a file that two parts of Where reach once.
TEST_F(Find, ManyDirectoriesKeepTheirOrder)
{
    const QString tree = box.home() + "/many";
    struct File {
        QString path; // as listed
        int size;
    };
    QList<File> expected;
    // Names in byte order: capitals first ("Big" is listed in lower case), then digits.
    const QStringList dirs = {"Big", "a1", "a1/deep", "a1/deep/er", "b", "b/1", "b/2", "c"};
    for (int d = dirs.size() - 1; d >= 0; --d) { // made in reverse: the disk's order is not the List's
        const QString dir = tree + "/" + dirs[d];
        QDir().mkpath(dir);
        const int count = d % 3 == 0 ? 700 : 90;
        for (int f = count - 1; f >= 0; --f) {
            for (const char *ext : {"dat", "txt"}) {
                const QString name = QString("f%1.%2").arg(f, 4, 10, QLatin1Char('0')).arg(ext);
                const QByteArray native = QFile::encodeName(dir + "/" + name);
                const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                ASSERT_GE(fd, 0);
                const int size = (f * 7 + d) % 13;
                ASSERT_EQ(::write(fd, QByteArray(size, 'x').constData(), size), size);
                ::close(fd);
            }
        }
    }
    for (const QString &dir : dirs) {
        const QString dos = "c:\\many\\" + QString(dir).replace('/', '\\').toLower();
        const int d = int(dirs.indexOf(dir));
        for (int f = 0; f < (d % 3 == 0 ? 700 : 90); ++f)
            expected.push_back({dos + QString("\\f%1.dat").arg(f, 4, 10, QLatin1Char('0')), (f * 7 + d) % 13});
    }
    // The second part reaches b again: its files stay where the first part listed them.
    const Outcome o = search("270=*.dat \"273=c:\\many; c:\\many\\b\" 274=1");
    ASSERT_EQ(o.boxes, QStringList{found(int(expected.size()))});
    QStringList paths;
    for (const File &f : expected)
        paths << f.path;
    ASSERT_EQ(o.paths, paths);
    const QStringList entries = box.log().filter(QRegularExpression("^entry "));
    ASSERT_EQ(entries.size(), expected.size());
    for (int i = 0; i < entries.size(); ++i) {
        const QStringList fields = entries[i].mid(6).split(' ', Qt::SkipEmptyParts);
        ASSERT_EQ(fields.value(1), QString::number(expected[i].size)) << entries[i].toStdString();
    }
}

TEST_F(Find, RemembersItsOptions)
{
    box.writeScript({kOpen, "FINDFILE_DIALOG 274=0 275=1 press 127", "command 175", "SELDRV_DIALOG press 127",
                     kOpen, "FINDFILE_DIALOG 270=c:\\letters\\*.doc press 276", "box OK", kClose, "list", "quit"});
    ASSERT_TRUE(box.run(box.vellora()).finished);
    EXPECT_EQ(ToolsSandbox::listedPaths(box.log()), QStringList{"c:\\letters\\a.doc"});
}

// Pseudo file systems, a bind mount of the tree inside itself and a linked directory:
// none is entered. Needs a mount namespace (root, or user namespaces).
TEST_F(Find, NeverEntersPseudoFileSystemsOrLoops)
{
    const QString tree = box.home() + "/tree";
    file(tree + "/a.txt");
    file(tree + "/real/f.txt");
    for (const char *d : {"/p", "/s", "/loop"})
        QDir().mkpath(tree + d);
    ASSERT_EQ(::symlink("..", QFile::encodeName(tree + "/real/up").constData()), 0);
    const QString mounts = "mount -t proc proc '" + tree + "/p' && mount -t sysfs sysfs '" + tree +
                           "/s' && mount --bind '" + tree + "' '" + tree + "/loop' && exec \"$0\"";
    QProcess probe;
    probe.start("unshare", {"-m", "--propagation", "private", "sh", "-c", "mount -t proc proc '" + tree + "/p'"});
    probe.waitForFinished();
    if (probe.exitCode() != 0)
        GTEST_SKIP() << "no mount namespace here";
    const Outcome o = search("270=*.txt;cpuinfo;uevent 273=c:\\tree 274=1", 276, "unshare",
                             {"-m", "--propagation", "private", "sh", "-c", mounts, box.vellora()});
    EXPECT_EQ(o.paths, (QStringList{"c:\\tree\\a.txt", "c:\\tree\\real\\f.txt"}));
}

// The whole machine as Z:, the home directory as C: inside it. The walk is the one of
// the temporary search; the patterns name files that only the system's own file
// systems hold, so that the List stays small whatever else the machine holds.
TEST_F(Find, TheWholeMachineEndsClean)
{
    box.setDrives(";Z=/");
    file(box.home() + "/docs/cpuinfo");
    box.writeScript({kOpen, "FINDFILE_DIALOG 270=cpuinfo;uevent;null;ptmx 273=z:\\ 274=1 press 276", "box OK",
                     kClose, "list", "quit"});
    const auto r = box.run(box.vellora(), {}, 240000);
    ASSERT_TRUE(r.finished);
    const QStringList log = box.log();
    const QStringList paths = ToolsSandbox::listedPaths(log);
    for (const QString &p : paths)
        for (const char *system : {"z:\\proc\\", "z:\\sys\\", "z:\\dev\\", "z:\\run\\"})
            ASSERT_FALSE(p.startsWith(system)) << p.toStdString();
    // The sandbox's C: lies inside Z:, searched from Z: as any other directory.
    const QString own = "z:" + QString(box.home()).replace('/', '\\') + "\\docs\\cpuinfo";
    EXPECT_TRUE(paths.contains(own, Qt::CaseInsensitive)) << paths.join('\n').toStdString();
    EXPECT_EQ(ToolsSandbox::boxes(log), QStringList{found(int(paths.size()))});
}

} // namespace

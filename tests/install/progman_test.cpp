// Program Manager's commands on the freedesktop menu: the entries pass
// desktop-file-validate, start with GLib's launcher from a directory holding every
// character the installer allows, and DeleteGroup takes away exactly the group's files.
#include "platform/progman/desktopentry.h"
#include "platform/progman/progman.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdlib>

namespace pm = platform::progman;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates missing parent directories too. Permissions are changed only if some are given, and
// after the file is closed, so they cannot get in the way of the writing.
void writeAll(const QString &path, const QByteArray &data, QFile::Permissions perms = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
    f.close();
    if (perms)
        f.setPermissions(perms);
}

// Returns the exit code, or -1 if the program did not start or did not end within 60 seconds.
// Error output is merged into the text, so a failed check can print the tool's complaint.
int run(const QString &program, const QStringList &args, QString *output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return -1;
    if (output)
        *output = QString::fromUtf8(p.readAll());
    return p.exitCode();
}

// A private desktop: XDG directories and a drive C: in a temporary directory.
class Desktop {
public:
    // The variables are set before a test opens a conversation, so the menu files land in the
    // temporary directory and not in the menu of whoever runs the test. Drive C: must exist as a
    // directory as well, hence the mkpath.
    Desktop()
    {
        setenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config")).constData(), 1);
        setenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath("data")).constData(), 1);
        setenv("VELLORA_DRIVES", QFile::encodeName("C=" + dir.filePath("c")).constData(), 1);
        QDir().mkpath(dir.filePath("c"));
    }
    QString path(const QString &p) const { return dir.filePath(p); }
    QTemporaryDir dir;
};

} // namespace

TEST(DesktopEntry, ExecQuotesEscapesAndDoublesPercent)
{
    struct Case {
        std::vector<std::string> argv;
        const char *exec;
    } cases[] = {
        {{"/opt/v/vellora"}, "/opt/v/vellora"},
        {{"/opt/my v/vellora"}, "\"/opt/my v/vellora\""},
        {{"/a$b/x"}, "\"/a\\\\$b/x\""},
        {{"/a`b\\c/x"}, "\"/a\\\\`b\\\\\\\\c/x\""},
        {{"xdg-open", "/d/50%/g.txt"}, "xdg-open /d/50%%/g.txt"},
        {{"/d/50%/x"}, "env /d/50%%/x"},
        {{"/d/(a)&'b'/x"}, "\"/d/(a)&'b'/x\""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pm::execValue(c.argv), c.exec) << c.argv.front();
    // Letters become lower case, and spaces and dots become hyphens.
    EXPECT_EQ(pm::fileId("Vellora Online Help 1.4d"), "vellora-online-help-1-4d");
}

TEST(Progman, GroupEntriesAreValidAndStartFromAnAllowedDirectory)
{
    Desktop desk;
    // Every punctuation character a new installation directory may hold.
    const QString dirName = "v_^$~!#-{}'`()%@&.x";
    const QString install = desk.path("c/" + dirName);
    const QString marker = desk.path("started");
    writeAll(install + "/prog", "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + marker.toUtf8() + "'\n",
             QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    writeAll(install + "/guide.txt", "text\n");
    writeAll(install + "/help.hlp", "<html></html>\n");
    writeAll(install + "/ICON1.png", readAll(qEnvironmentVariable("VELLORA_PROGRAM_DIR") + "/ICON1.png"));
    // The same directory as the commands see it, as a DOS path on drive C:.
    const std::string dos = "c:\\" + dirName.toStdString() + "\\";

    auto dde = pm::Conversation::connect();
    ASSERT_TRUE(dde);
    // Deleting a group that does not exist yet has to succeed, so a first installation can begin
    // with the same command as a repeated one.
    EXPECT_TRUE(dde->execute("[DeleteGroup(Vellora)]"));
    // One string may hold several bracketed commands, here the group and its first item.
    EXPECT_TRUE(dde->execute("[CreateGroup(Vellora)][AddItem(" + dos + "prog,Vellora 1.4d)]"));
    // The icon is named as "lib" with index 1, which must end up as ICON1.png in the installation
    // directory, as checked below.
    EXPECT_TRUE(dde->execute("[AddItem(" + dos + "help.hlp,Vellora Online Help 1.4d," + dos + "lib,1)]"));
    EXPECT_TRUE(dde->execute("[AddItem(" + dos + "guide.txt,PGP Startup Guide)]"));
    // An unknown command is reported as a failure and not passed over.
    EXPECT_FALSE(dde->execute("[Frobnicate(x)]"));

    const pm::GroupFiles files = pm::groupFiles("Vellora");
    const QStringList entries = QDir(QString::fromStdString(files.entryDirectory)).entryList({"*.desktop"});
    ASSERT_EQ(entries.size(), 3) << entries.join(' ').toStdString();
    for (const QString &e : entries) {
        QString out;
        EXPECT_EQ(run("desktop-file-validate", {"--no-hints", QString::fromStdString(files.entryDirectory) + "/" + e},
                      &out), 0) << out.toStdString();
    }
    QString out;
    EXPECT_EQ(run("desktop-file-validate", {"--no-hints", QString::fromStdString(files.directoryFile)}, &out), 0)
        << out.toStdString();
    // An entry's file name is the group's id, a hyphen and the item's id, so the group name shows
    // up twice in this one.
    const QByteArray help = readAll(QString::fromStdString(files.entryDirectory) + "/vellora-vellora-online-help-1-4d.desktop");
    EXPECT_TRUE(help.contains("Exec=winhelp ")) << help.toStdString();
    EXPECT_TRUE(help.contains("Icon=" + install.toUtf8() + "/ICON1.png")) << help.toStdString();

    // GLib's launcher runs the program under its own path, whatever it holds.
    const QString entry = QString::fromStdString(files.entryDirectory) + "/vellora-vellora-1-4d.desktop";
    ASSERT_EQ(run("gio", {"launch", entry}, &out), 0) << out.toStdString();
    QElapsedTimer t;
    t.start();
    // The launcher does not wait for the program it starts, so the test polls for the marker for
    // up to 20 seconds.
    while (!QFile::exists(marker) && t.elapsed() < 20000)
        QThread::msleep(20);
    // The shell creates the marker when it opens the redirection, before printf has written to it.
    // The short pause lets the text arrive.
    QThread::msleep(100);
    // A single line means the path came through unchanged and no argument was added.
    EXPECT_EQ(readAll(marker), (install + "/prog\n").toUtf8());

    // DeleteGroup: the group's files go, a user's own entry beside them stays.
    const QString own = QString::fromStdString(files.entryDirectory) + "/own.desktop";
    // This entry has no part in the group but lies in the same directory, so a DeleteGroup that
    // cleared the directory would be caught.
    writeAll(own, "[Desktop Entry]\nType=Application\nName=Own\nExec=true\n");
    EXPECT_TRUE(dde->execute("[DeleteGroup(Vellora)]"));
    EXPECT_EQ(QDir(QString::fromStdString(files.entryDirectory)).entryList({"*.desktop"}), QStringList{"own.desktop"});
    EXPECT_FALSE(QFile::exists(QString::fromStdString(files.menuFile)));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(files.directoryFile)));
}

TEST(Progman, NoConversationWhenTheMenuCannotBeMade)
{
    Desktop desk;
    // With a plain file in the place of the data directory, no directory can be made below it, so
    // connect has to return nothing.
    writeAll(desk.path("data"), "a file where the data directory should be");
    EXPECT_FALSE(pm::Conversation::connect());
}

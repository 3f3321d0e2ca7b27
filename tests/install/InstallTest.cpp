// build/dist/install and remove end to end, in a sandbox HOME through
// VELLORA_SCRIPT / VELLORA_LOG.
#include "Sandbox.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

using e2e::Sandbox;

namespace {

// A box as the log shows it: title|text|icon|buttons -> answer. Tests compare the whole line, so
// the wording and the answer given both count.
const QString kCreateGroup =
    "box Vellora 1.4d Installation|Create Vellora program group and icons?|question|YesNo -> Yes";

QString distDir() { return qEnvironmentVariable("VELLORA_BUILD_DIR") + "/dist"; }
QString stageDir() { return qEnvironmentVariable("VELLORA_BUILD_DIR") + "/dist-stage"; }

// The text must be spelled as logged: a line break inside a box appears there as a backslash and
// an n, hence the "\\n" in the tables below.
QString errorBox(const QString &text)
{
    return "box Vellora 1.4d Installation|" + text + "|information|OK -> OK";
}

// The files an installation must hold: the targets of the table the distribution build
// wrote, as its stripped copies.
QStringList stagedFiles()
{
    // An unreadable table gives an empty list, not a failure; the caller has to assert that known
    // names are in it.
    QStringList files;
    QFile table(stageDir() + "/distribution.inc");
    if (!table.open(QIODevice::ReadOnly))
        return files;
    // Takes the second quoted string of a row, the name after installation; lines that do not
    // begin with {" are passed over.
    const QRegularExpression row("^\\{\"[^\"]+\", \"([^\"]+)\"");
    for (const QByteArray &line : table.readAll().split('\n'))
        if (auto m = row.match(QString::fromUtf8(line)); m.hasMatch())
            files << m.captured(1);
    files.sort();
    return files;
}

// Paths relative to `dir`, sorted because QDirIterator promises no order. By default directories
// and hidden files are listed as well, so a stray empty directory or temporary file shows up when
// two listings are compared.
QStringList entriesIn(const QString &dir, QDir::Filters filters = QDir::Files | QDir::Hidden | QDir::Dirs
                                                                      | QDir::NoDotAndDotDot)
{
    QStringList out;
    QDirIterator it(dir, filters, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}

// The answers of a successful run, in the order the installer asks: welcome, the destination typed
// into field 100, Yes to the program group question, completion.
QStringList installScript(const QString &destination)
{
    return {"WELCOME_PAGE press 1", "DESTINATION_PAGE 100=" + destination + " press 1", "box Yes",
            "COMPLETE_PAGE press 1"};
}

// Returns the validator's exit status, 0 for a valid entry. Its error output is merged into
// `output`, so a failing test can print the complaint.
int validate(const QString &path, QString *output)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("desktop-file-validate", {"--no-hints", path});
    p.waitForFinished(30000);
    *output = QString::fromUtf8(p.readAll());
    return p.exitCode();
}

} // namespace

// Every compressed file of build/dist is SZDD that the outside tool restores to the
// build's stripped copy.
TEST(Distribution, EverySzddFileRestoresWithMsexpand)
{
    QFile table(stageDir() + "/distribution.inc");
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    // Matches only rows whose last field is true. A row {"a.ex_", "a.exe", 5, true} gives "a.ex_",
    // looked up in dist, and "a.exe", looked up in the stage directory; the same row ending in
    // false is skipped.
    const QRegularExpression row("^\\{\"([^\"]+)\", \"([^\"]+)\", \\d+, true\\}");
    int compressed = 0;
    for (const QByteArray &line : table.readAll().split('\n')) {
        const auto m = row.match(QString::fromUtf8(line));
        if (!m.hasMatch())
            continue;
        ++compressed;
        QFile szdd(distDir() + "/" + m.captured(1));
        ASSERT_TRUE(szdd.open(QIODevice::ReadOnly)) << m.captured(1).toStdString();
        EXPECT_EQ(szdd.read(8), QByteArray("SZDD\x88\xf0\x27\x33", 8)) << m.captured(1).toStdString();
        // The signature check moved the read position; without going back msexpand would get the
        // file less its first 8 bytes.
        szdd.seek(0);
        QProcess expand;
        expand.start("msexpand", {});
        expand.write(szdd.readAll());
        // msexpand reads standard input to its end; with the channel left open it would wait for
        // more until the timeout.
        expand.closeWriteChannel();
        ASSERT_TRUE(expand.waitForFinished(60000));
        QFile staged(stageDir() + "/" + m.captured(2));
        ASSERT_TRUE(staged.open(QIODevice::ReadOnly));
        EXPECT_TRUE(expand.readAllStandardOutput() == staged.readAll()) << m.captured(1).toStdString();
    }
    // Guards the loop itself: if the table's format changed and no row matched, the test would
    // otherwise pass without checking a file.
    EXPECT_GE(compressed, 10);
}

// Into a directory two levels deep that holds every punctuation character allowed:
// the targets equal the build's, with their modes, and the plain files carry 1996.
TEST(Install, FullInstallLeavesTheBuildsFilesAndAValidGroup)
{
    Sandbox box;
    // One setting and one drive mapping from before, so that the check of the ini further down can
    // tell what is dropped from what is kept.
    box.writeIni("[Settings]\r\nKeepList=1\r\n[Drives]\r\nD=/srv,fixed\r\n");
    const QString name = "v_^$~!#-{}'`()%@&.x";
    box.writeScript(installScript("c:\\apps\\" + name));
    const Sandbox::Result r = box.run(distDir() + "/install");
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0);
    const QStringList log = box.log();
    EXPECT_TRUE(log.contains(kCreateGroup)) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains("status Copying files...")) << log.join('\n').toStdString();
    EXPECT_EQ(log.back(), "dialog COMPLETE_PAGE \"Installation complete\" -> press 1");

    // Drive c: is the sandbox HOME, so c:\apps\<name> is looked for under home()/apps.
    const QString target = box.home() + "/apps/" + name;
    const QStringList files = stagedFiles();
    ASSERT_TRUE(files.contains("vellora") && files.contains("readme.txt")) << files.join(' ').toStdString();
    QStringList expected = files;
    // remove.lst is not a row of the table but is expected in the target; the remove program's
    // test below appends to it.
    expected << "remove.lst";
    expected.sort();
    // Only files are compared, as the table names no directories; the page directory is checked on
    // its own.
    EXPECT_EQ(entriesIn(target, QDir::Files | QDir::Hidden), expected);
    EXPECT_TRUE(QFileInfo(target + "/page").isDir());
    for (const QString &f : files) {
        // Compared inside EXPECT_TRUE so that a difference prints the file's name and not two
        // binary contents.
        EXPECT_TRUE(box.readFile(target + "/" + f) == box.readFile(stageDir() + "/" + f)) << f.toStdString();
        // 0x7000 covers Qt's ReadOwner, WriteOwner and ExeOwner bits. Group and other permissions
        // are left out of the comparison.
        EXPECT_EQ(QFileInfo(target + "/" + f).permissions() & 0x7000, QFileInfo(stageDir() + "/" + f).permissions() & 0x7000)
            << f.toStdString();
    }
    const QDateTime dos1996(QDate(1996, 11, 18), QTime(1, 40, 0));
    for (const char *plain : {"file_id.diz", "readme.txt", "license.txt", "whatsnew.txt", "authkey.asc"})
        EXPECT_EQ(QFileInfo(target + "/" + plain).lastModified(), dos1996) << plain;

    // Settings of the earlier installation go, its drive map stays.
    EXPECT_EQ(box.ini(), QByteArray("[Drives]\r\nD=/srv,fixed\r\n"));

    const QString entries = box.root() + "/data/applications/vellora";
    const QStringList desktop = QDir(entries).entryList({"*.desktop"});
    EXPECT_EQ(desktop.size(), 4) << desktop.join(' ').toStdString();
    for (const QString &e : desktop) {
        QString out;
        EXPECT_EQ(validate(entries + "/" + e, &out), 0) << out.toStdString();
    }

    // The installed program starts: its PGP checks pass and it quits without a box.
    box.writeScript({"quit"});
    // The installer's log holds boxes of its own, such as the group question; without removing it
    // the search for "^box " below would find those.
    QFile::remove(box.logPath());
    const Sandbox::Result started = box.run(target + "/vellora");
    EXPECT_TRUE(started.finished);
    EXPECT_EQ(started.exitCode, 0);
    EXPECT_TRUE(box.log().filter(QRegularExpression("^box ")).isEmpty()) << box.log().join('\n').toStdString();
}

// One refused destination. `name` becomes part of the test's name, so it may hold only letters,
// digits and underscores.
struct Refusal {
    const char *name;
    const char *destination;
    const char *box; // the error box's text, or the question's
};

class DestinationRefused : public ::testing::TestWithParam<Refusal> {};

// Each refusal keeps the page; Cancel then aborts with status 1 and nothing written.
TEST_P(DestinationRefused, StaysOnThePage)
{
    const Refusal &c = GetParam();
    Sandbox box;
    box.writeFile(box.home() + "/old/vellora", "an earlier installation");
    box.writeFile(box.home() + "/locked/keep", "x");
    QFile::setPermissions(box.home() + "/locked", QFile::ReadOwner | QFile::ExeOwner);
    // The earlier installation is the one case that asks instead of reporting an error; it needs
    // the answer No and is logged with other buttons and another icon.
    const bool question = QString(c.box).startsWith("A previous");
    // The second DESTINATION_PAGE step can be answered only if the page is still there after the
    // refusal. It presses 2, Cancel, and the last OK closes the box that reports the abort.
    box.writeScript({"WELCOME_PAGE press 1", QString("DESTINATION_PAGE 100=") + c.destination + " press 1",
                     question ? "box No" : "box OK", "DESTINATION_PAGE press 2", "box OK"});
    const QStringList before = entriesIn(box.home());
    const Sandbox::Result r = box.run(distDir() + "/install");
    // Write permission comes back before the ASSERT, which may leave the function: files in a
    // directory without it cannot be deleted.
    QFile::setPermissions(box.home() + "/locked", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 1);
    const QString shown = question ? "box Vellora 1.4d Installation|" + QString(c.box) + "|question|YesNo -> No"
                                   : errorBox(c.box);
    const QStringList log = box.log();
    EXPECT_TRUE(log.contains(shown)) << log.join('\n').toStdString();
    EXPECT_EQ(log.back(), errorBox("Installation aborted."));
    EXPECT_EQ(entriesIn(box.home()), before);
}

// The destinations go in as typed. "vellora" has no drive, q: has no mapping in this sandbox, and
// "c:vellora" has a drive but no backslash after it.
INSTANTIATE_TEST_SUITE_P(Cases, DestinationRefused,
    ::testing::Values(Refusal{"NoDrive", "vellora", "Error : bad drive!"},
                      Refusal{"UnmappedDrive", "q:\\vellora", "Error : bad drive!"},
                      Refusal{"NoBackslash", "c:vellora", "Error : bad directory!"},
                      Refusal{"Blank", "\"c:\\my apps\"", "Error : can't change to directory"},
                      Refusal{"Unwritable", "c:\\locked", "Error : can't write to directory"},
                      Refusal{"EarlierInstallation", "c:\\old",
                              "A previous version of Vellora has been detected in this directory.\\n\\n"
                              "Do you want to overwrite it?"}),
    [](const auto &info) { return std::string(info.param.name); });

// `name` does double duty: it names the test and selects in the body which damage is done. A new
// case needs a branch there as well as a row in the table.
struct Broken {
    const char *name;
    const char *box;
};

class BrokenDistribution : public ::testing::TestWithParam<Broken> {};

// A missing or cut file and a failed write each stop the installation with their box
// and status 1, and an earlier installation in the target stays as it was.
TEST_P(BrokenDistribution, LeavesTheTargetUnchanged)
{
    const Broken &c = GetParam();
    Sandbox box;
    // The damage is done to a copy, as the other tests install from the build's own dist.
    const QString dist = box.root() + "/dist";
    QDir().mkpath(dist);
    for (const QString &f : QDir(distDir()).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(distDir() + "/" + f, dist + "/" + f)) << f.toStdString();
    QFile::setPermissions(dist + "/install", QFile::permissions(distDir() + "/install"));
    const std::string kind = c.name;
    if (kind == "Missing")
        QFile::remove(dist + "/vellrx.ex_");
    if (kind == "Cut") {
        // Half the length keeps the start of the file intact, so it still opens and the fault
        // shows only while it is being expanded.
        const QByteArray whole = box.readFile(dist + "/vellrx.ex_");
        box.writeFile(dist + "/vellrx.ex_", whole.left(whole.size() / 2));
    }
    box.writeFile(box.home() + "/vellora/vellora", "the earlier vellora");
    box.writeFile(box.home() + "/vellora/readme.txt", "the earlier readme");
    const QStringList before = entriesIn(box.home());
    // The first box is the question about the earlier vellora in the target, answered Yes so that
    // copying begins; the second is the error.
    box.writeScript({"WELCOME_PAGE press 1", "DESTINATION_PAGE 100=c:\\vellora press 1", "box Yes", "box OK"});

    Sandbox::Result r;
    // prlimit sets the limit and then becomes the installer. A write past 200000 bytes raises
    // SIGXFSZ, which ends a process by default, so a box and status 1 are reached only if the
    // installer survives the signal and sees the write fail.
    if (kind == "WriteFails") // a file size limit that the programs exceed
        r = box.run("/usr/bin/prlimit", {"--fsize=200000", dist + "/install"});
    else
        r = box.run(dist + "/install");
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 1);
    const QStringList log = box.log();
    EXPECT_EQ(log.back(), errorBox(c.box)) << log.join('\n').toStdString();
    // Same names as before, so neither new files nor half-written temporaries remain. The contents
    // are checked separately, for vellora alone.
    EXPECT_EQ(entriesIn(box.home()), before);
    EXPECT_EQ(box.readFile(box.home() + "/vellora/vellora"), QByteArray("the earlier vellora"));
    // The group question comes only after the copying, so it must not have been asked.
    EXPECT_FALSE(log.contains(kCreateGroup));
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenDistribution,
    ::testing::Values(Broken{"Missing", "Error : can't open vellrx.ex_\\nInstallation aborted."},
                      Broken{"Cut", "Error : can't copy vellrx.ex_\\nCause : invalid compressed file."},
                      Broken{"WriteFails", "Error : I/O Error.\\nInstallation aborted."}),
    [](const auto &info) { return std::string(info.param.name); });

// A fresh HOME with the defaults: everything lands in ~/vellora; pgp.exe is placed in
// an empty PGP directory; remove takes out exactly what was written and no more.
TEST(Remove, TakesOutOnlyTheListedFiles)
{
    // Runs the whole cycle twice: a pgp.exe still as placed in the PGP directory is removed, one
    // replaced since then stays.
    for (bool changedPgp : {false, true}) {
        SCOPED_TRACE(changedPgp ? "pgp.exe changed since" : "pgp.exe as placed");
        Sandbox box;
        QDir().mkpath(box.home() + "/pgp2");
        box.setEnv("PGPPATH", "c:\\pgp2");
        box.writeScript(installScript("c:\\vellora"));
        ASSERT_EQ(box.run(distDir() + "/install").exitCode, 0);
        const QString dir = box.home() + "/vellora";
        // Shows that the installer did place pgp.exe; otherwise its absence after the removal
        // would prove nothing.
        ASSERT_TRUE(box.readFile(box.home() + "/pgp2/pgp.exe") == box.readFile(dir + "/pgp.exe"));
        EXPECT_EQ(QFileInfo(dir + "/readme.txt").lastModified(), QDateTime(QDate(1996, 11, 18), QTime(1, 40, 0)));
        EXPECT_EQ(QDir(box.root() + "/data/applications/vellora").entryList({"*.desktop"}).size(), 4);

        // The user's own files beside the programs, and the keyrings.
        box.writeFile(dir + "/mine.txt", "mine");
        box.writeFile(dir + "/page/mine.htm", "mine");
        box.writeFile(box.home() + "/pgp2/pubring.pgp", "keys");
        if (changedPgp)
            box.writeFile(box.home() + "/pgp2/pgp.exe", "another pgp.exe");
        // Lines naming places outside the installation are refused.
        box.writeFile(box.home() + "/outside.txt", "not ours");
        // Opened for appending, so the installer's own entries stay in force. The two added lines
        // reach the same outside file, once by a relative path with .. and once by an absolute
        // path.
        QFile list(dir + "/remove.lst");
        ASSERT_TRUE(list.open(QIODevice::Append));
        list.write(("../outside.txt\n" + box.home() + "/outside.txt\n").toUtf8());
        list.close();

        box.writeScript({"box Yes", "box OK"});
        // The log is compared as a whole below, so the installer's lines have to go first.
        QFile::remove(box.logPath());
        const Sandbox::Result r = box.run(dir + "/remove");
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(box.log(), (QStringList{
            "box Remove Vellora 1.4d|Remove Vellora 1.4d from c:\\vellora?\\n\\nYour keyrings, settings and own "
            "files are kept.|question|YesNo -> Yes",
            "box Remove Vellora 1.4d|Vellora 1.4d has been removed.|information|OK -> OK"}));
        // The directory page survives only because mine.htm is in it; the programs, remove.lst and
        // the remove program itself are gone.
        EXPECT_EQ(entriesIn(dir), (QStringList{"mine.txt", "page", "page/mine.htm"}));
        // Present after the removal exactly when it was changed: true == true in the second pass,
        // false == false in the first.
        EXPECT_EQ(QFile::exists(box.home() + "/pgp2/pgp.exe"), changedPgp);
        EXPECT_TRUE(QFile::exists(box.home() + "/pgp2/pubring.pgp"));
        EXPECT_TRUE(QFile::exists(box.home() + "/outside.txt"));
        EXPECT_FALSE(QFile::exists(box.root() + "/data/applications/vellora"));
        EXPECT_FALSE(QFile::exists(box.configDir() + "/menus/applications-merged/vellora.menu"));
    }
}

// The file tools end to end: Move, Copy, Delete and Wipe over the List's
// selection, the drop dialog's Wipe, Split and Glue, UU coding against sharutils,
// hiding in and revealing from PCX pictures, and KeepList.
#include "Sandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <gtest/gtest.h>

using e2e::Sandbox;

namespace {

QStringList boxes(const QStringList &log)
{
    return log.filter(QRegularExpression("^box "));
}

// The file names of the log's last List, "*" appended when selected.
QStringList lastList(const QStringList &log)
{
    int at = -1;
    for (int i = 0; i < log.size(); ++i)
        if (log[i].startsWith("list "))
            at = i;
    QStringList names;
    for (int j = at + 1; at >= 0 && j <= at + log[at].mid(5).toInt() && j < log.size(); ++j) {
        const bool selected = log[j].startsWith("entry* ");
        names << log[j].mid(selected ? 7 : 6).section(' ', 0, 0, QString::SectionSkipEmpty) +
                     (selected ? "*" : "");
    }
    return names;
}

QString boxLine(const QString &caption, const QString &text, const char *icon, const char *buttons = "OK",
            const char *answer = "OK")
{
    return QString("box %1|%2|%3|%4 -> %5").arg(caption, text, icon, buttons, answer);
}

QByteArray randomBytes(int size)
{
    QByteArray data(size, '\0');
    for (char &c : data)
        c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return data;
}

int shell(const QString &dir, const QString &command)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start("sh", {"-c", command});
    p.waitForFinished(60000);
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

class FileToolsTest : public ::testing::Test {
protected:
    void SetUp() override { programDir = box.isolatedProgramDirectory({"vellora", "libvellkit.so"}); }

    // The files a.txt ... of the home directory (drive C:), each holding its name.
    void files(const QStringList &names)
    {
        for (const QString &name : names)
            box.writeFile(home(name), name.toUtf8());
    }
    QString home(const QString &name = {}) const { return box.home() + (name.isEmpty() ? "" : "/" + name); }
    bool exists(const QString &name) const { return QFile::exists(home(name)); }

    // Drops `names` into the List, then runs the script, a "list" and "quit" added.
    QStringList run(const QStringList &names, QStringList script, const QByteArray &settings = {})
    {
        box.writeIni("[Settings]\r\nDropPrompt=0\r\n" + settings);
        QStringList drop;
        for (const QString &name : names)
            drop << "c:\\" + QString(name).replace('/', '\\');
        if (!drop.isEmpty())
            script.prepend("drop " + drop.join(' '));
        script << "list" << "quit";
        box.writeScript(script);
        QFile::remove(box.logPath());
        const Sandbox::Result r = box.run(programDir + "/vellora", {}, 120000);
        EXPECT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0);
        return box.log();
    }

    Sandbox box;
    QString programDir;
};

const QStringList kFive{"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"};

} // namespace

// The selection rule: all entries when none is highlighted (and no highlight left
// afterwards), else exactly the highlighted ones, each once as others leave the List.
TEST_F(FileToolsTest, SelectionRule)
{
    files(kFive);
    QDir().mkpath(home("out"));
    QStringList log = run(kFive, {"command 166", "box No", "box No", "box No", "box No", "box No"});
    EXPECT_EQ(boxes(log).size(), 5) << log.join('\n').toStdString();
    EXPECT_EQ(lastList(log), kFive);

    log = run(kFive, {"select 1 4", "command 164", "FILEMNG_DIALOG 220=c:\\out press 141",
                      "FILEMNG_DIALOG 220=c:\\out press 141"});
    EXPECT_EQ(lastList(log), (QStringList{"a.txt", "c.txt", "d.txt"})) << log.join('\n').toStdString();
    EXPECT_TRUE(QFile::exists(home("out/b.txt")) && QFile::exists(home("out/e.txt")));
    EXPECT_TRUE(exists("a.txt") && exists("c.txt") && exists("d.txt"));
    EXPECT_TRUE(log.contains("dialog FILEMNG_DIALOG \"Move c:\\b.txt\" -> press 141"));

    log = run({"a.txt", "c.txt", "d.txt"},
              {"select 0 2", "command 165", "FILEMNG_DIALOG 220=c:\\out press 141",
               // Copy onto itself: "Nothing to do !", the entry stays.
               "FILEMNG_DIALOG 220=c:\\d.txt press 141", "box OK"});
    EXPECT_EQ(lastList(log), (QStringList{"a.txt*", "c.txt", "d.txt*"})) << log.join('\n').toStdString();
    EXPECT_EQ(box.readFile(home("out/a.txt")), "a.txt");
    EXPECT_EQ(boxes(log), QStringList{boxLine("Copy", "Nothing to do !", "exclamation")});
}

TEST_F(FileToolsTest, DeleteStopsAtCancel)
{
    files({"a.txt", "b.txt", "c.txt"});
    const QStringList log = run({"a.txt", "b.txt", "c.txt"}, {"command 166", "box Yes", "box Cancel"});
    EXPECT_FALSE(exists("a.txt"));
    EXPECT_TRUE(exists("b.txt") && exists("c.txt"));
    EXPECT_EQ(lastList(log), (QStringList{"b.txt", "c.txt"}));
    EXPECT_EQ(boxes(log).value(1),
              boxLine("Confirmation", "Are you sure you want to delete c:\\b.txt ?", "question", "YesNoCancel", "Cancel"));
}

// Wipe in both modes and with the prompt off; a read-only file in the middle.
struct WipeCase {
    const char *name;
    QByteArray settings;
    QStringList answers;
    QStringList wiped;
    int questions;
    bool terminated;
    const char *command = "command 167"; // or the system menu's 193
};

class WipeTest : public FileToolsTest, public ::testing::WithParamInterface<WipeCase> {};

TEST_P(WipeTest, WipesWhatWasAnswered)
{
    const WipeCase &c = GetParam();
    files({"a.txt", "r.txt", "c.txt"});
    QFile::setPermissions(home("r.txt"), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    // A read-only file is not taken by a drop, but a Set brings it in.
    box.writeFile(home("three.set"), "#VelloraSetTag\r\nc:\\a.txt\r\nc:\\r.txt\r\nc:\\c.txt\r\n");
    const QStringList log =
        run({}, QStringList{"command 152", "file c:\\three.set", "box OK", c.command} + c.answers, c.settings);
    for (const QString name : {"a.txt", "c.txt"})
        EXPECT_EQ(!exists(name), c.wiped.contains(name)) << name.toStdString();
    EXPECT_TRUE(exists("r.txt"));
    EXPECT_EQ(log.filter("|question|").size(), c.questions) << log.join('\n').toStdString();
    EXPECT_EQ(log.filter("Wiping terminated !").size(), c.terminated ? 1 : 0);
    if (c.wiped.contains("c.txt")) {
        // The read-only file is reported, stays in the List, and the next is still wiped.
        EXPECT_TRUE(log.contains(boxLine("Wiping error",
                                     "Fatal error : cannot open c:\\r.txt\\nWARNING : Security compromised.",
                                     "stop")));
        EXPECT_TRUE(lastList(log).contains("r.txt"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Wipe, WipeTest,
    ::testing::Values(
        WipeCase{"BatchYes", "WipeMethod=0\r\n", {"box Yes", "box OK", "box OK"}, {"a.txt", "c.txt"}, 1, true},
        WipeCase{"BatchNo", "", {"box No"}, {}, 1, false},
        WipeCase{"OneByOneNoYesYes", "ProcessMode=1\r\n", {"box No", "box Yes", "box OK", "box Yes", "box OK"},
                 {"c.txt"}, 3, true},
        WipeCase{"NoPromptFromTheSystemMenu", "WipePrompt=0\r\nWipeMethod=0\r\n", {"box OK", "box OK"},
                 {"a.txt", "c.txt"}, 0, true, "command 193"}),
    [](const ::testing::TestParamInfo<WipeCase> &info) { return std::string(info.param.name); });

TEST_F(FileToolsTest, DropDialogWipe)
{
    files({"z.txt"});
    box.writeIni("[Settings]\r\nDropPrompt=1\r\nWipeMethod=0\r\n");
    box.writeScript({"drop c:\\z.txt", "DROP_DIALOG press 138", "box Yes", "box OK", "list", "quit"});
    box.run(programDir + "/vellora", {}, 60000);
    const QStringList log = box.log();
    EXPECT_FALSE(exists("z.txt"));
    EXPECT_EQ(boxes(log), (QStringList{boxLine("Confirmation", "Wipe c:\\z.txt ?", "question", "YesNo", "Yes"),
                                       boxLine("Wiping", "Wiping terminated !", "information")}))
        << log.join('\n').toStdString();
    EXPECT_EQ(lastList(log), QStringList{});
}

// Split with the default size, then Glue of the parts in their order restores the file.
TEST_F(FileToolsTest, SplitThenGlue)
{
    const QByteArray data = randomBytes(200000);
    box.writeFile(home("big.bin"), data);
    QStringList log = run({"big.bin"}, {"command 172", "SELSPLIT_DIALOG press 141"});
    EXPECT_EQ(lastList(log), QStringList{"big.bin"});
    ASSERT_TRUE(exists("big.003")) << log.join('\n').toStdString();
    for (const QString part : {"big.000", "big.001", "big.002"})
        EXPECT_EQ(QFileInfo(home(part)).size(), 65536);
    EXPECT_EQ(QFileInfo(home("big.003")).size(), 3392);

    const QStringList parts{"big.000", "big.001", "big.002", "big.003"};
    // The destination may not be a later source: refused before anything is written.
    log = run(parts, {"command 173", "FMSIMPLE_DIALOG 220=c:\\big.002 press 141", "box Yes", "box OK"});
    EXPECT_EQ(boxes(log).value(1), boxLine("Vellora", "Invalid file name !", "stop"));
    EXPECT_EQ(QFileInfo(home("big.002")).size(), 65536);

    log = run(parts, {"command 173", "FMSIMPLE_DIALOG 220=c:\\whole.bin press 141", "box OK"});
    EXPECT_EQ(box.readFile(home("whole.bin")), data);
    EXPECT_EQ(boxes(log), QStringList{boxLine("Glue Files", "All the files are glued.", "information")});
    EXPECT_EQ(lastList(log), QStringList{});
    EXPECT_TRUE(log.contains("dialog FMSIMPLE_DIALOG \"Glue the highlighted files together  \" -> press 141"));
}

// What the kit cannot read is reported: Glue stops there, Split names the file.
TEST_F(FileToolsTest, GlueAndSplitReportFailures)
{
    files({"a.txt", "p.txt"});
    box.writeIni("[Settings]\r\nDropPrompt=0\r\n");
    box.writeScript({"drop c:\\a.txt c:\\p.txt", "list"});
    QProcess *vellora = box.start(programDir + "/vellora");
    ASSERT_TRUE(e2e::waitUntil([&] { return !box.log().filter("list ").isEmpty(); }));
    // Listed as a file, now a pipe: nothing the kit will read as one.
    QFile::remove(home("p.txt"));
    ASSERT_EQ(shell(home(), "mkfifo p.txt"), 0);
    for (const QString line : {"command 173", "FMSIMPLE_DIALOG 220=c:\\glued.txt press 141", "box OK",
                                "command 172", "SELSPLIT_DIALOG press 141", "box OK", "list", "quit"})
        box.appendScript(line);
    ASSERT_TRUE(Sandbox::finish(vellora, 60000).finished);
    const QStringList log = box.log();
    EXPECT_EQ(boxes(log),
              (QStringList{boxLine("Glue Files", "Can't glue \" c:\\p.txt \" correctly !", "exclamation"),
                           boxLine("Split File(s)", "Can't split \" c:\\p.txt \" correctly !", "exclamation")}))
        << log.join('\n').toStdString();
    // The first file went into the destination and left the List; the pipe stays.
    EXPECT_EQ(box.readFile(home("glued.txt")), "a.txt");
    EXPECT_EQ(lastList(log), QStringList{"p.txt"});
}

// UUEncode output decodes with uudecode; a uuencode file decodes beside itself; with
// KeepList the List holds the same files afterwards.
TEST_F(FileToolsTest, UuCodingAgainstSharutils)
{
    const QByteArray data = randomBytes(100000);
    box.writeFile(home("data.bin"), data);
    QDir().mkpath(home("sub"));
    box.writeFile(box.root() + "/ten.txt", "0123456789");
    ASSERT_EQ(shell(box.root(), "uuencode ten.txt told.txt > '" + home("sub/ten.uue") + "'"), 0);

    const QStringList log = run({"data.bin", "sub/ten.uue"},
                                {"command 170", "box Yes", "box OK", "box No", "command 171", "box Yes", "box OK",
                                 "box No"},
                                "KeepList=1\r\n");
    EXPECT_EQ(boxes(log),
              (QStringList{boxLine("Confirmation", "Are you sure you want to uuencode c:\\data.bin ?", "question",
                               "YesNoCancel", "Yes"),
                           boxLine("UUEncode File(s)", "\"c:\\data.bin\" is now encoded.", "information"),
                           boxLine("Confirmation", "Are you sure you want to uuencode c:\\sub\\ten.uue ?", "question",
                               "YesNoCancel", "No"),
                           boxLine("Confirmation", "Are you sure you want to uudecode c:\\sub\\ten.uue ?", "question",
                                   "YesNoCancel", "Yes"),
                           boxLine("UUDecode File(s)", "\"c:\\sub\\ten.uue\" is now decoded.", "information"),
                           boxLine("Confirmation", "Are you sure you want to uudecode c:\\data.bin ?", "question",
                                   "YesNoCancel", "No")}))
        << log.join('\n').toStdString();
    // KeepList: the same files without a highlight (a reloaded Set comes back in
    // reverse order: twice reversed here), and no ~fldump.tmp left.
    EXPECT_EQ(lastList(log), (QStringList{"data.bin", "ten.uue"}));
    EXPECT_FALSE(QFile::exists(programDir + "/~fldump.tmp"));

    EXPECT_EQ(box.readFile(home("sub/told.txt")), "0123456789");
    ASSERT_TRUE(exists("data.uue"));
    ASSERT_EQ(shell(box.root(), "uudecode -o decoded.bin '" + home("data.uue") + "'"), 0);
    EXPECT_EQ(box.readFile(box.root() + "/decoded.bin"), data);
}

// A file hidden in an ImageMagick 8-bit PCX comes back byte for byte, and the
// picture keeps its geometry.
TEST_F(FileToolsTest, HideAndRevealInAPcxPicture)
{
    if (shell(box.root(), "command -v convert && command -v identify") != 0)
        GTEST_SKIP() << "ImageMagick is missing";
    ASSERT_EQ(shell(home(), "convert -seed 7 -size 200x150 plasma:fractal -colors 256 -type Palette PCX:pic.pcx"), 0);
    const QByteArray secret = randomBytes(1500);
    box.writeFile(home("secret.bin"), secret);
    QStringList log = run({"secret.bin"}, {
        "command 168",
        // The same picture twice is refused and the dialog stays open.
        "FILEMNG2_DIALOG 220=c:\\pic.pcx 221=c:\\pic.pcx press 141", "box OK",
        // The chooser's choice names the same file in lower case.
        "FILEMNG2_DIALOG press 224", "file C:\\PIC.PCX",
        "FILEMNG2_DIALOG 221=out.pcx press 141", "box OK",
    });
    EXPECT_EQ(boxes(log), (QStringList{boxLine("Vellora", "Source and destination PCX have to be differents !", "exclamation"),
                                       boxLine("Hide File(s)", "Picture created successfully !", "information")}))
        << log.join('\n').toStdString();
    EXPECT_EQ(lastList(log), QStringList{});
    ASSERT_TRUE(exists("out.pcx"));
    QProcess identify;
    identify.start("identify", {"-format", "%w %h\n", home("pic.pcx"), home("out.pcx")});
    identify.waitForFinished(30000);
    const QList<QByteArray> sizes = identify.readAllStandardOutput().split('\n');
    EXPECT_EQ(sizes.value(0), sizes.value(1));

    log = run({"out.pcx"}, {"command 169", "FILEMNG_DIALOG 220=c:\\back.bin press 141", "box OK"});
    EXPECT_EQ(boxes(log), QStringList{boxLine("Reveal File(s)", "File revealed successfully !", "information")})
        << log.join('\n').toStdString();
    EXPECT_EQ(box.readFile(home("back.bin")), secret);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

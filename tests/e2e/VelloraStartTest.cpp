// The start of vellora: the checks of the PGP installation, the long-path warning,
// the switches, a second start, the exit question and always-on-top.
#include "Sandbox.h"

#include "platform/script/script.h"
#include "platform/windows/windows.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using e2e::Sandbox;

namespace {

const QString kGuide = QStringLiteral(
    "\\n\\nVellora can't be run without PGP correctly installed on your system !\\n"
    "Do you want to display the PGP Startup Guide?");

QString fatalBox(const QString &what, const QString &answer)
{
    return "box Vellora|ERROR : Can't find " + what + kGuide + "|stop|YesNo -> " + answer;
}

const QString kPathWarning = QStringLiteral(
    "box Vellora|Warning : Your PGP command line ('PGP.EXE' + complete path) is too long. "
    "You may experience problems with Vellora. Try to move 'pgp.exe' to a directory located "
    "in the root of your drive. (See the Trouble Shooting & Tips section of the Online Help)."
    "|exclamation|OK -> OK");

QString vellora() { return Sandbox::program("vellora"); }

QStringList boxes(const QStringList &log)
{
    return log.filter(QRegularExpression("^box "));
}

} // namespace

struct RefusedStart {
    const char *name;
    const char *pgpPath; // nullptr: unset
    const char *tz;      // nullptr: unset
    bool pgpExe;         // the placeholder pgp.exe exists
    const char *reported;
};

class RefusedStartTest : public ::testing::TestWithParam<RefusedStart> {};

// Each refused start reports its first failure only, and ends without a window.
TEST_P(RefusedStartTest, ReportsOnlyTheFirstFailure)
{
    const RefusedStart &c = GetParam();
    Sandbox box;
    if (c.pgpPath)
        box.setEnv("PGPPATH", c.pgpPath);
    else
        box.unsetEnv("PGPPATH");
    if (c.tz)
        box.setEnv("TZ", c.tz);
    else
        box.unsetEnv("TZ");
    if (!c.pgpExe)
        QFile::remove(box.pgpDir() + "/pgp.exe");
    // A window would take the idle line "list" and log it.
    box.writeScript({"box No", "list", "quit"});

    const Sandbox::Result r = box.run(vellora());
    ASSERT_TRUE(r.finished);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(box.log(), QStringList{fatalBox(c.reported, "No")});
}

INSTANTIATE_TEST_SUITE_P(
    Checks, RefusedStartTest,
    ::testing::Values(
        RefusedStart{"NoPgpPathNoTzNoExe", nullptr, nullptr, false, "PGPPATH environment string !"},
        RefusedStart{"EmptyPgpPath", "", "UTC", true, "PGPPATH environment string !"},
        RefusedStart{"NoTzNoExe", "c:\\pgp", nullptr, false, "TZ environment string !"},
        RefusedStart{"NoExe", "c:\\pgp", "UTC", false, "pgp.exe !"},
        RefusedStart{"ExeInOtherDirectory", "c:\\elsewhere", "UTC", true, "pgp.exe !"},
        RefusedStart{"UnmappedDrive", "q:\\pgp", "UTC", true, "pgp.exe !"}),
    [](const auto &info) { return std::string(info.param.name); });

// Yes opens the PGP Startup Guide at context 302 before the program ends.
TEST(VelloraStart, YesOpensTheStartupGuide)
{
    Sandbox box;
    box.unsetEnv("PGPPATH");
    const QString program = box.isolatedVellora(); // no viewer beside it: nothing stays open
    box.writeScript({"box Yes"});
    const Sandbox::Result r = box.run(program);
    ASSERT_TRUE(r.finished);
    const QStringList log = box.log();
    ASSERT_EQ(log.size(), 2) << log.join('\n').toStdString();
    EXPECT_EQ(log[0], fatalBox("PGPPATH environment string !", "Yes"));
    EXPECT_TRUE(log[1].startsWith("exec winhelp")) << log[1].toStdString();
    EXPECT_TRUE(log[1].contains("302")) << log[1].toStdString();
}

struct PathCase {
    const char *name;
    int dirLength;          // c:\<dir>\pgp.exe is dirLength + 11 characters
    bool trailingBackslash; // PGPPATH written with a trailing backslash
    const char *disableWarning; // DisablePathWarning in vellora.ini, nullptr: absent
    bool warned;
};

class PathWarningTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathWarningTest, WarnsAboveTwentySixCharacters)
{
    const PathCase &c = GetParam();
    Sandbox box;
    const QString dir = QString(c.dirLength, 'p');
    box.writeFile(box.home() + "/" + dir + "/pgp.exe", QByteArray());
    box.setEnv("PGPPATH", "c:\\" + dir + (c.trailingBackslash ? "\\" : ""));
    if (c.disableWarning)
        box.writeIni(QByteArray("[Settings]\r\nDisablePathWarning=") + c.disableWarning + "\r\n");
    // A box that should not come would take "quit" as its answer and the run would fail.
    box.writeScript(c.warned ? QStringList{"box OK", "quit"} : QStringList{"quit"});

    const Sandbox::Result r = box.run(vellora());
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(boxes(box.log()), c.warned ? QStringList{kPathWarning} : QStringList{});
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PathWarningTest,
    ::testing::Values(PathCase{"Exactly26", 15, false, nullptr, false},
                      PathCase{"Exactly26WithBackslash", 15, true, nullptr, false},
                      PathCase{"Length27", 16, false, nullptr, true},
                      PathCase{"Length27WithBackslash", 16, true, nullptr, true},
                      PathCase{"Length27Disabled", 16, false, "1", false},
                      PathCase{"Length27DisabledOtherValue", 16, false, "7", false}),
    [](const auto &info) { return std::string(info.param.name); });

// A native PGPPATH is accepted as well as a DOS one.
TEST(VelloraStart, NativePgpPath)
{
    Sandbox box;
    box.setEnv("PGPPATH", box.pgpDir());
    box.writeScript({"quit"});
    const Sandbox::Result r = box.run(vellora());
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(boxes(box.log()).isEmpty()) << box.log().join('\n').toStdString();
}

// Nothing changed: Exit asks nothing and writes nothing.
TEST(VelloraStart, ExitWithoutChangesAsksNothing)
{
    Sandbox box;
    box.writeIni("[Settings]\r\nSound=0\r\nActOn=5\r\nDisableTips=3\r\n");
    box.writeScript({"list", "command 117"});
    const Sandbox::Result r = box.run(vellora());
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(box.log(), QStringList{"list 0"});
    EXPECT_EQ(box.ini(), QByteArray("[Settings]\r\nSound=0\r\nActOn=5\r\nDisableTips=3\r\n"));
}

// The system menu's close, as Alt+F4, runs the Exit procedure too.
TEST(VelloraStart, SystemCloseEndsTheProgram)
{
    Sandbox box;
    box.writeScript({"command 61536"});
    const Sandbox::Result r = box.run(vellora());
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(box.log().isEmpty());
}

static QByteArray settingsLine(const QByteArray &ini, const QByteArray &key)
{
    for (const QByteArray &line : ini.split('\n'))
        if (line.startsWith(key + "="))
            return line.trimmed();
    return {};
}

// 197 writes AlwaysOnTop at once, as one digit, in both directions; no exit question.
TEST(VelloraStart, AlwaysOnTopIsWrittenAtOnce)
{
    Sandbox box;
    box.writeIni("[Settings]\r\nKeepList=0\r\nLastBackup=32000\r\n");
    QProcess *p = box.start(vellora());
    box.appendScript("command 197");
    ASSERT_TRUE(e2e::waitUntil([&] { return settingsLine(box.ini(), "AlwaysOnTop") == "AlwaysOnTop=1"; }))
        << box.ini().toStdString();
    ASSERT_EQ(p->state(), QProcess::Running);
    box.appendScript("command 197");
    ASSERT_TRUE(e2e::waitUntil([&] { return settingsLine(box.ini(), "AlwaysOnTop") == "AlwaysOnTop=0"; }))
        << box.ini().toStdString();
    box.appendScript("quit");
    const Sandbox::Result r = Sandbox::finish(p);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(boxes(box.log()).isEmpty());
    EXPECT_EQ(box.ini(), QByteArray("[Settings]\r\nKeepList=0\r\nLastBackup=32000\r\nAlwaysOnTop=0\r\n"));

    // Set by hand, it is honoured at the next start: the first toggle turns it off.
    box.writeIni("[Settings]\r\nAlwaysOnTop=1\r\n");
    box.writeScript({"command 197", "quit"});
    ASSERT_TRUE(box.run(vellora()).finished);
    EXPECT_EQ(box.ini(), QByteArray("[Settings]\r\nAlwaysOnTop=0\r\n"));
}

// A second start without switch activates the first and opens nothing; a start with a
// switch beside it opens its own window, runs its command and ends.
TEST(VelloraStart, SecondStartActivatesTheFirst)
{
    Sandbox box;
    box.enterRuntime();
    QProcess *first = box.start(vellora());
    ASSERT_TRUE(e2e::waitUntil([] { return platform::windows::findWindow("Vellora 1.4d") != 0; }));
    const platform::windows::Hwnd firstWindow = platform::windows::findWindow("Vellora 1.4d");
    EXPECT_EQ(platform::windows::windowProcess(firstWindow), first->processId());

    const Sandbox::Result second = box.run(vellora());
    ASSERT_TRUE(second.finished);
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_TRUE(box.log().isEmpty()) << box.log().join('\n').toStdString();

    const Sandbox::Result withSwitch = box.run(vellora(), {"/sc"});
    ASSERT_TRUE(withSwitch.finished);
    EXPECT_EQ(withSwitch.exitCode, 0);

    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_EQ(platform::windows::findWindow("Vellora 1.4d"), firstWindow);
    box.appendScript("list");
    box.appendScript("quit");
    const Sandbox::Result r = Sandbox::finish(first);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0);
    // The switch's own run found no text on its (empty) clipboard.
    EXPECT_EQ(box.log(), (QStringList{"script ended",
                                      "box Sign Clipboard|There is no text in the clipboard !|exclamation|OK -> OK",
                                      "list 0"}));
}

// The window waits for its next line without polling: a line that another process
// takes (here: this test) wakes it for the line after.
TEST(VelloraStart, ALineTakenElsewhereWakesTheIdleWindow)
{
    Sandbox box;
    box.enterRuntime();
    box.writeScript({"type hello", "list", "quit"});
    QProcess *p = box.start(vellora());
    ASSERT_TRUE(e2e::waitUntil([] { return platform::windows::findWindow("Vellora 1.4d") != 0; }));
    EXPECT_EQ(p->state(), QProcess::Running);
    ::setenv("VELLORA_SCRIPT", QFile::encodeName(box.scriptPath()).constData(), 1);
    EXPECT_EQ(platform::script::takeLine(), std::optional<std::string>("type hello"));
    ::unsetenv("VELLORA_SCRIPT");
    const Sandbox::Result r = Sandbox::finish(p, 20000);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(box.log(), QStringList{"list 0"});
}

struct SwitchCase {
    const char *name;
    QStringList args;
    bool normal; // a normal start that takes the idle lines; else it ends by itself
    const char *noText = ""; // the switch's command finds no text on the empty clipboard
};

class SwitchTest : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchTest, OnlyTheExactSwitchEndsTheProgram)
{
    const SwitchCase &c = GetParam();
    Sandbox box;
    box.writeScript(c.normal ? QStringList{"list", "quit"} : QStringList{"box OK"});
    const Sandbox::Result r = box.run(vellora(), c.args);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(box.log(), c.normal ? QStringList{"list 0"}
                                  : QStringList{QString("box %1|exclamation|OK -> OK").arg(c.noText)});
}

INSTANTIATE_TEST_SUITE_P(
    Switches, SwitchTest,
    ::testing::Values(SwitchCase{"ec", {"/ec"}, false, "Encrypt Clipboard|There is no text in the clipboard !"},
                      SwitchCase{"dc", {"/dc"}, false, "Decrypt Clipboard|There is no PGP text in the clipboard !"},
                      SwitchCase{"sc", {"/sc"}, false, "Sign Clipboard|There is no text in the clipboard !"},
                      SwitchCase{"Capitals", {"/EC"}, true},
                      SwitchCase{"SecondWord", {"/ec", "x"}, true},
                      SwitchCase{"LeadingBlank", {" /ec"}, true}),
    [](const auto &info) { return std::string(info.param.name); });

// A pgp.pif left in the PGP directory by an interrupted run comes back to the program
// directory at the start; one already at home stays where it is.
TEST(VelloraStart, RecoversALeftBehindPif)
{
    Sandbox box;
    const QString program = box.isolatedVellora();
    const QString home = QFileInfo(program).absolutePath() + "/pgp.pif";
    box.writeFile(box.pgpDir() + "/pgp.pif", "left behind");
    box.writeScript({"quit"});
    ASSERT_TRUE(box.run(program).finished);
    EXPECT_EQ(box.readFile(home), QByteArray("left behind"));
    EXPECT_FALSE(QFile::exists(box.pgpDir() + "/pgp.pif"));

    box.writeFile(box.pgpDir() + "/pgp.pif", "a second one");
    box.writeScript({"quit"});
    ASSERT_TRUE(box.run(program).finished);
    EXPECT_EQ(box.readFile(home), QByteArray("left behind"));
    EXPECT_EQ(box.readFile(box.pgpDir() + "/pgp.pif"), QByteArray("a second one"));
    EXPECT_TRUE(boxes(box.log()).isEmpty()) << box.log().join('\n').toStdString();
}

// A click that plays the button's sound, with no audio device: nothing on stderr.
TEST(VelloraStart, QuietWithoutAudioDevice)
{
    Sandbox box;
    box.writeIni("[Settings]\r\nSound=1\r\n");
    box.writeScript({"click 60 268", "file cancel", "quit"});
    QProcess p;
    p.setProcessEnvironment(box.environment());
    p.start(vellora());
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(p.readAllStandardError(), QByteArray());
    EXPECT_TRUE(box.log().contains("file Add File(s) -> cancel")) << box.log().join('\n').toStdString();
}

// A dialog line while nothing but the idle window runs is never taken: the program
// ends with an error naming it instead of waiting for ever.
TEST(VelloraStart, UntakeableScriptLineEndsTheProgram)
{
    Sandbox box;
    box.writeScript({"command 153", "SIGN_DIALOG press 200", "quit"});
    QProcess p;
    p.setProcessEnvironment(box.environment());
    p.start(vellora());
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 3);
    EXPECT_TRUE(p.readAllStandardError().contains(
        "nothing can take the line \"SIGN_DIALOG press 200\""));
}

// The script / log contract, seen from outside: each case runs the probe program as
// a real process under VELLORA_SCRIPT and VELLORA_LOG in a private home.
#include "platform/dialogs/dialogs.h"
#include "platform/script/script.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <fstream>
#include <set>
#include <sys/stat.h>

namespace {

// A status of -1 covers both a crash and a timeout, so a comparison with 0 or 3 fails for either;
// err then tells what happened.
struct Outcome {
    int status = -1;
    std::vector<std::string> out; // stdout lines
    std::string err;
};

// Only the empty piece that split leaves after the last newline is dropped: "a\n\n" gives "a" and
// "", and empty output gives no lines at all.
std::vector<std::string> splitLines(const QByteArray &bytes)
{
    std::vector<std::string> lines;
    for (const QByteArray &line : bytes.split('\n'))
        lines.push_back(line.toStdString());
    if (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

// GoogleTest builds a new fixture for each test, so the script, its read position and the log
// start fresh there, while the runs inside one test share all three.
class Desk1 : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no probe starts without its
        // private directories.
        ASSERT_TRUE(home.isValid());
        // The XDG specification wants the runtime directory open to its owner alone, hence the
        // chmod afterwards, which does not depend on the umask.
        for (const char *d : {"config", "data", "runtime", "c", "c/docs"})
            ASSERT_TRUE(QDir().mkpath(path(d)));
        ::chmod(path("runtime").toLocal8Bit().constData(), 0700);
    }

    QString path(const QString &name) const { return home.path() + "/" + name; }
    std::string scriptFile() const { return path("script.txt").toStdString(); }
    std::string logFile() const { return path("log.txt").toStdString(); }

    // The file is truncated and filled again in place, and the stored read position is left alone;
    // the test of rewritten scripts relies on both. An empty list still creates a file, which
    // means a script with no lines rather than no script.
    void writeScript(const std::vector<std::string> &lines) const
    {
        std::ofstream f(scriptFile(), std::ios::trunc);
        for (const auto &l : lines)
            f << l << "\n";
    }

    // A log that cannot be opened reads as no lines. Nothing empties the log between runs, so a
    // test sees the lines of all its runs so far, in order.
    std::vector<std::string> logLines() const
    {
        QFile f(QString::fromStdString(logFile()));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return splitLines(f.readAll());
    }

    // The caller's environment is the base, so variables that would change the outcome must be
    // removed as well as set: a VELLORA_SCRIPT or VELLORA_NO_OPEN inherited from the shell would
    // otherwise reach the probe. The offscreen platform lets the Qt widgets run without a display.
    QProcessEnvironment environment(bool scripted = true) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", path("config"));
        env.insert("XDG_DATA_HOME", path("data"));
        env.insert("XDG_RUNTIME_DIR", path("runtime"));
        // This makes the directory c of the private home the C: drive, so c:\docs\key.asc in a
        // test is c/docs/key.asc on disk.
        env.insert("VELLORA_DRIVES", "C=" + path("c"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("VELLORA_LOG", QString::fromStdString(logFile()));
        env.remove("VELLORA_NO_OPEN");
        if (scripted)
            env.insert("VELLORA_SCRIPT", QString::fromStdString(scriptFile()));
        else
            env.remove("VELLORA_SCRIPT");
        return env;
    }

    // Returns without waiting, so several probes can run at once; p must stay alive until finish
    // has collected it. The null device gives the probe an immediate end of input.
    void start(QProcess &p, const QStringList &args, const QProcessEnvironment &env) const
    {
        p.setProcessEnvironment(env);
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(PROBE_PATH, args);
    }

    // Waits up to 60 seconds. After a kill the second wait collects the process, so the output
    // read next is complete and p is not destroyed while its child still runs.
    static Outcome finish(QProcess &p)
    {
        Outcome r;
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            r.out = splitLines(p.readAllStandardOutput());
            r.err = "timed out; " + p.readAllStandardError().toStdString();
            return r;
        }
        // The exit code has a meaning only after a normal exit, so a crash is turned into -1.
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = splitLines(p.readAllStandardOutput());
        r.err = p.readAllStandardError().toStdString();
        return r;
    }

    Outcome run(const QStringList &args, bool scripted = true) const
    {
        return run(args, environment(scripted));
    }
    // Takes a ready environment, for tests that add or change variables beyond the choice of
    // scripted or not.
    Outcome run(const QStringList &args, const QProcessEnvironment &env) const
    {
        QProcess p;
        start(p, args, env);
        return finish(p);
    }

    // Removes the whole tree when the fixture is destroyed, which is after the test body and its
    // local QProcess objects are gone.
    QTemporaryDir home;
};

using Lines = std::vector<std::string>;

// --- message boxes ---------------------------------------------------------

TEST_F(Desk1, BoxesTakeTheirAnswersInOrderAndLogExactly)
{
    // Eight lines hold five answers: the comment, the empty line and the line of blanks are passed
    // over, and "cancel" matches the Cancel button whatever its case.
    writeScript({"# answers for the probe", "", "box Yes", "   ", "box OK", "box cancel", "box No", "box OK"});
    // After the word box come the icon, the buttons, a number that selects the default button, the
    // title and the text.
    Outcome r = run({"box", "stop", "YesNo", "0", "Vellora", "PGPPATH is not set.\nShall I show the guide?",
                 "box", "exclamation", "OK", "0", "Encrypt Clipboard", "The clipboard is empty.",
                 "box", "information", "OKCancel", "0", "Move File(s)", "a|b",
                 "box", "question", "YesNoCancel", "0", "Confirmation", "Save the settings?",
                 "box", "none", "OK", "0", "", "Trailing line\n"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, (Lines{"Yes", "OK", "Cancel", "No", "OK"}));
    // A newline in the text is written as a backslash and an n, so one box stays one log line. A
    // bar in the text is left as it is, so a reader cannot split the fields by counting bars from
    // the left.
    EXPECT_EQ(logLines(), (Lines{
        "box Vellora|PGPPATH is not set.\\nShall I show the guide?|stop|YesNo -> Yes",
        "box Encrypt Clipboard|The clipboard is empty.|exclamation|OK -> OK",
        "box Move File(s)|a|b|information|OKCancel -> Cancel",
        "box Confirmation|Save the settings?|question|YesNoCancel -> No",
        "box |Trailing line\\n|none|OK -> OK",
    }));
}

// The single line answers the first box. The others fall back to their default button: 0 gives the
// first (Yes), while 1 and 0x100 both give the second (No of YesNoCancel, Cancel of OKCancel).
TEST_F(Desk1, ScriptEndedTakesTheDefaultButtonAndSaysSoOnce)
{
    writeScript({"box No"});
    Outcome r = run({"box", "question", "YesNo", "0", "Confirmation", "first",
                 "box", "question", "YesNo", "0", "Confirmation", "second",
                 "box", "question", "YesNoCancel", "1", "Confirmation", "third",
                 "box", "stop", "OKCancel", "0x100", "Vellora", "fourth"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, (Lines{"No", "Yes", "No", "Cancel"}));
    // The end of the script is noted when a box first finds no line, so it stands before that
    // box's own entry and is not repeated for the third and fourth.
    EXPECT_EQ(logLines(), (Lines{
        "box Confirmation|first|question|YesNo -> No",
        "script ended",
        "box Confirmation|second|question|YesNo -> Yes",
        "box Confirmation|third|question|YesNoCancel -> No",
        "box Vellora|fourth|stop|OKCancel -> Cancel",
    }));
}

TEST_F(Desk1, ARealBoxIsLoggedWithoutAScript)
{
    // No script: the real QMessageBox; the probe's timer finds it and presses No.
    Outcome r = run({"realbox"}, false);
    ASSERT_EQ(r.status, 0) << r.err;
    // The first line is what the probe read from the live box, the second is the answer the call
    // returned; together they check the display and the result separately.
    EXPECT_EQ(r.out, (Lines{"title=Confirmation icon=question buttons=Yes,No default=No", "No"}));
    EXPECT_EQ(logLines(), (Lines{"box Confirmation|Overwrite it?|question|YesNo -> No"}));
}

// --- lines that cannot be followed stop the program --------------------------

struct BadCase {
    const char *name;
    Lines script;
    QStringList args;
    std::vector<std::string> errorNames; // what stderr must mention
};

TEST_F(Desk1, LinesThatCannotBeFollowedStopWithStatus3)
{
    // The expected words usually name both sides of the mismatch, so that stderr alone explains
    // it: "box Cancel" against a YesNo box must mention Cancel and also Yes|No.
    const std::vector<BadCase> cases = {
        {"answer not a button", {"box Cancel"}, {"box", "stop", "YesNo", "0", "Vellora", "x"}, {"Cancel", "Yes|No"}},
        {"not a box line", {"file c:\\a.txt"}, {"box", "none", "OK", "0", "Vellora", "x"}, {"file c:\\a.txt"}},
        {"box line for a file dialog", {"box OK"}, {"open", "0", "Open"}, {"box OK", "Open"}},
        {"other template", {"OTHER_DIALOG press 1"}, {"dialog", "PROBE_DIALOG"}, {"OTHER_DIALOG", "PROBE_DIALOG"}},
        {"box line for a dialog", {"box OK"}, {"dialog", "PROBE_DIALOG"}, {"PROBE_DIALOG", "box OK"}},
        {"no such button", {"PROBE_DIALOG press 77"}, {"dialog", "PROBE_DIALOG"}, {"77"}},
        {"disabled button", {"PROBE_DIALOG press 4"}, {"dialog", "PROBE_DIALOG"}, {"4"}},
        {"no press", {"PROBE_DIALOG 101=x"}, {"dialog", "PROBE_DIALOG"}, {"press"}},
        {"no such control", {"PROBE_DIALOG 555=x press 1"}, {"dialog", "PROBE_DIALOG"}, {"555"}},
        {"no such item", {"PROBE_DIALOG 103=delta press 1"}, {"dialog", "PROBE_DIALOG"}, {"delta"}},
        {"check box takes 1 or 0", {"PROBE_DIALOG 102=yes press 1"}, {"dialog", "PROBE_DIALOG"}, {"1 or 0"}},
        {"idle verb needs a number", {"command five"}, {"idle"}, {"five"}},
    };
    for (const BadCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one home, and the read position is kept beside the script under its name
        // plus ".pos". Removing it makes each case begin at its first line without leaning on the
        // detection of rewritten scripts.
        QFile::remove(QString::fromStdString(scriptFile()) + ".pos");
        writeScript(c.script);
        Outcome r = run(c.args);
        // A crash or a timeout gives -1, so neither can pass for the deliberate stop with 3.
        EXPECT_EQ(r.status, 3) << r.err;
        EXPECT_NE(r.err.find("script"), std::string::npos) << r.err;
        for (const auto &name : c.errorNames)
            EXPECT_NE(r.err.find(name), std::string::npos) << "stderr lacks " << name << ": " << r.err;
    }
}

// --- one read position for every process -------------------------------------

TEST_F(Desk1, ProcessesStartedInTurnContinueWhereTheLastStopped)
{
    // The first process takes Yes and No, the second skips the comment and takes Cancel and Yes,
    // and the third finds nothing left and gets the default OK twice. The position must therefore
    // outlive the process that moved it.
    writeScript({"box Yes", "box No", "# for the second", "box Cancel", "box Yes"});
    const QStringList two = {"box", "question", "YesNoCancel", "0", "A", "1",
                             "box", "question", "YesNoCancel", "0", "A", "2"};
    Outcome first = run(two);
    Outcome second = run(two);
    Outcome third = run({"box", "none", "OK", "0", "B", "3", "box", "none", "OK", "0", "B", "4"});
    EXPECT_EQ(first.out, (Lines{"Yes", "No"})) << first.err;
    EXPECT_EQ(second.out, (Lines{"Cancel", "Yes"})) << second.err;
    EXPECT_EQ(third.out, (Lines{"OK", "OK"})) << third.err; // the script has ended
}

TEST_F(Desk1, AScriptRewrittenInPlaceStartsAgainAndAnAppendedOneGoesOn)
{
    // One box per run moves the position by one line. The second script keeps the line already
    // taken as its beginning, so the next run goes on with "box No".
    const QStringList one = {"box", "question", "YesNo", "0", "A", "1"};
    writeScript({"box Yes", "box No"});
    EXPECT_EQ(run(one).out, (Lines{"Yes"}));
    // Appended lines follow those not yet taken.
    writeScript({"box Yes", "box No", "box Yes"});
    EXPECT_EQ(run(one).out, (Lines{"No"}));
    // The same file written anew (same inode, other text): from the top again.
    writeScript({"box No", "box Yes"});
    // Two lines of 15 bytes have been taken, and the new text is also 15 bytes long, so comparing
    // the position with the file size would not reveal the change. Going on from there would find
    // the end and answer the default Yes instead of No.
    Outcome again = run(one);
    EXPECT_EQ(again.out, (Lines{"No"})) << again.err;
}

TEST_F(Desk1, ConcurrentProcessesTakeEachLineExactlyOnce)
{
    // Four processes times 25 dialogs use up exactly the 100 lines. Each line names a different
    // file, so one taken twice or lost can be told from the answers.
    constexpr int processes = 4, each = 25;
    Lines script;
    for (int i = 0; i < processes * each; ++i)
        script.push_back("file c:\\docs\\f" + std::to_string(i) + ".txt");
    writeScript(script);

    // QProcess can be neither copied nor moved, so the vector holds pointers and may grow while
    // earlier probes are running.
    std::vector<std::unique_ptr<QProcess>> procs;
    for (int k = 0; k < processes; ++k) {
        procs.push_back(std::make_unique<QProcess>());
        start(*procs.back(), {"open", "0", "Open " + QString::number(k), QString::number(each)}, environment());
    }
    // Which process gets which line is not fixed, so the answers are pooled without order; a
    // multiset keeps duplicates that a set would hide.
    std::multiset<std::string> answers;
    for (auto &p : procs) {
        Outcome r = finish(*p);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.size(), size_t(each));
        answers.insert(r.out.begin(), r.out.end());
    }
    std::multiset<std::string> expected;
    // Cutting five characters removes "file " and leaves the path the probe prints.
    for (const auto &line : script)
        expected.insert(line.substr(5));
    EXPECT_EQ(answers, expected);
    Lines log = logLines();
    EXPECT_EQ(log.size(), size_t(processes * each));
    // With rfind starting at 0 the prefix can match only at the beginning of the line. Together
    // with the count of 100 this shows entries of different processes mixed into each other.
    for (const auto &line : log)
        EXPECT_EQ(line.rfind("file Open ", 0), 0u) << line;
}

// --- template dialogs -----------------------------------------------------

TEST_F(Desk1, ADialogIsFilledAndItsButtonPressed)
{
    // Each number=value pair fills one control and the press at the end closes the line; quotes
    // keep a value with blanks together. The output shows where each went, for example 105=second
    // in the list and 107=1 as radio B.
    writeScript({"PROBE_DIALOG 101=\"hello world\" 102=1 103=beta 104=\"my own\" 105=second 107=1 press 1"});
    Outcome r = run({"dialog", "PROBE_DIALOG"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, (Lines{"result=1 edit=hello world check=1 clicks=1 combo=beta editable=my own list=second radio=B"}));
    // The entry names the template, the title and the button but not the values filled in, so
    // those are checked on stdout.
    EXPECT_EQ(logLines(), (Lines{"dialog PROBE_DIALOG \"Probe Options\" -> press 1"}));
}

TEST_F(Desk1, ADialogThatStaysOpenTakesTheNextLineAgain)
{
    // Button 3 shows a box and keeps the dialog open; showEvent has filled the edit.
    writeScript({"PROBE_DIALOG 102=1 press 3", "box OK", "PROBE_DIALOG 102=0 106=1 103=gamma press 2"});
    Outcome r = run({"dialog", "PROBE_DIALOG"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Each setting of 102 counts as a click, 1 and then 0, hence clicks=2. The edit keeps "shown"
    // because no line sets 101, and list=- means nothing is selected.
    EXPECT_EQ(r.out, (Lines{"result=2 edit=shown check=0 clicks=2 combo=gamma editable=one list=- radio=A"}));
    // Dialogs and boxes draw on the same script in turn. The press is logged before the box that
    // its handler opens, so the log has the order of the script.
    EXPECT_EQ(logLines(), (Lines{
        "dialog PROBE_DIALOG \"Probe Options\" -> press 3",
        "box Probe|Not yet.|exclamation|OK -> OK",
        "dialog PROBE_DIALOG \"Probe Options\" -> press 2",
    }));
}

TEST_F(Desk1, ADialogWithoutALineEndsAsCancelled)
{
    writeScript({});
    Outcome r = run({"dialog", "PROBE_DIALOG"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.out.size(), 1u);
    // Only the result is compared; the rest of the line shows the untouched contents of the
    // dialog, which do not matter here.
    EXPECT_EQ(r.out[0].rfind("result=2 ", 0), 0u) << r.out[0];
    EXPECT_EQ(logLines(), (Lines{"script ended", "dialog PROBE_DIALOG \"Probe Options\" -> press 2"}));
}

// --- file dialogs ------------------------------------------------------------

TEST_F(Desk1, FileDialogLines)
{
    // A single-file dialog takes the rest of the line as one name, so "a b.txt" needs no quotes.
    // Where several files are allowed the names are split into words, and one with a blank must be
    // quoted.
    writeScript({"file c:\\docs\\a b.txt", "file cancel", "file \"c:\\docs\\x y.txt\" c:\\z.txt", "file c:\\out.asc"});
    // The last argument is how many dialogs to show, so the three runs use two, one and one line
    // of the script.
    Outcome open = run({"open", "0x1000", "Open Key", "2"});
    Outcome multi = run({"open", "0x1200", "Add Files", "1"});
    Outcome save = run({"save", "0x2", "Save As", "2"}); // the second finds no line
    ASSERT_EQ(open.status, 0) << open.err;
    EXPECT_EQ(open.out, (Lines{"c:\\docs\\a b.txt", "cancel"}));
    EXPECT_EQ(multi.out, (Lines{"c:\\docs\\x y.txt c:\\z.txt"})) << multi.err;
    EXPECT_EQ(save.out, (Lines{"c:\\out.asc", "cancel"})) << save.err;
    EXPECT_EQ(logLines(), (Lines{
        "file Open Key -> c:\\docs\\a b.txt",
        "file Open Key -> cancel",
        "file Add Files -> c:\\docs\\x y.txt c:\\z.txt",
        "file Save As -> c:\\out.asc",
        "script ended",
        "file Save As -> cancel",
    }));
}

TEST_F(Desk1, TheRealFileDialogWorksInDriveMapDirectoriesAndDosPaths)
{
    for (const char *name : {"c/docs/key.asc", "c/docs/locked.asc"}) {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Without any write permission the file counts as write-protected, which the save with flags
    // 8000 below must refuse.
    QFile::setPermissions(path("c/docs/locked.asc"), QFileDevice::ReadOwner);
    // All four runs print this line first: the directory is the mapped one on disk, even when it
    // was asked for as c:\DOCS.
    const std::string dir = "dir=" + path("c/docs").toStdString()
                            + " filters=Keys (*.asc *.ASC);All files (*) selected=Keys (*.asc *.ASC)";

    Outcome open = run({"realfile", "open", "1000", "c:\\DOCS", "key.asc"}, false);
    ASSERT_EQ(open.status, 0) << open.err;
    EXPECT_EQ(open.out, (Lines{dir, "c:\\docs\\key.asc"}));

    // Overwriting asks first; a write-protected file is refused where it must not be returned.
    Outcome save = run({"realfile", "save", "2", "c:\\docs", "key.asc"}, false);
    // The question about overwriting names only the file, hence the last section of the path,
    // while the two refusals below name the whole path. That the name is returned shows the
    // question was accepted.
    EXPECT_EQ(save.out, (Lines{dir, "box " + path("c/docs/key.asc").section('/', -1).toStdString()
                                        + " already exists.", "c:\\docs\\key.asc"}));
    Outcome locked = run({"realfile", "save", "8000", "c:\\docs", "locked.asc"}, false);
    EXPECT_EQ(locked.out, (Lines{dir, "box " + path("c/docs/locked.asc").toStdString(), "cancel"}));
    // The directory gone does not exist, so with flags 800 the name is refused and the dialog ends
    // as cancelled.
    Outcome nowhere = run({"realfile", "save", "800", "c:\\docs", "gone/new.asc"}, false);
    EXPECT_EQ(nowhere.out, (Lines{dir, "box " + path("c/docs/gone/new.asc").toStdString(), "cancel"}));

    // The boxes that the file dialog itself shows are not logged; each run leaves just its result.
    EXPECT_EQ(logLines(), (Lines{"file Choose -> c:\\docs\\key.asc", "file Choose -> c:\\docs\\key.asc",
                                 "file Choose -> cancel", "file Choose -> cancel"}));
}

TEST_F(Desk1, AScriptedNameGetsTheDefaultExtensionAsATypedOneWould)
{
    // The dot in the directory v1.2 is no extension of the file, so key still gets .asc, whereas
    // key.txt keeps its own.
    writeScript({"file c:\\out", "file c:\\docs\\v1.2\\key", "file c:\\docs\\key.txt"});
    Outcome r = run({"save", "0", "Save As", "3", "asc"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, (Lines{"c:\\out.asc", "c:\\docs\\v1.2\\key.asc", "c:\\docs\\key.txt"}));
}

TEST_F(Desk1, SeveralFilesOnlyWhereTheDialogAllowsThem)
{
    writeScript({"file \"c:\\a.txt\" \"c:\\b.txt\""});
    // The flags lack the 0x200 that allows several files in FileDialogLines, so a line with two
    // names cannot be followed.
    Outcome r = run({"open", "0x1000", "Open Key"});
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("Open Key"), std::string::npos) << r.err;
}

TEST(FilterList, PairsOfDescriptionAndPattern)
{
    using platform::dialogs::parseFilterList;
    // The bars separate alternating descriptions and patterns, and the closing bar starts no third
    // pair. Patterns are kept as written, blank after the semicolon included.
    auto f = parseFilterList("All files (*.*)|*.*|PGP files (*.pgp; *.asc)|*.pgp; *.asc|");
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].description, "All files (*.*)");
    EXPECT_EQ(f[0].patterns, "*.*");
    EXPECT_EQ(f[1].description, "PGP files (*.pgp; *.asc)");
    EXPECT_EQ(f[1].patterns, "*.pgp; *.asc");
    EXPECT_TRUE(parseFilterList("").empty());
    // Without the closing bar, and a description left without its pattern.
    EXPECT_EQ(parseFilterList("Text|*.txt").size(), 1u);
    // "Lost" is followed by an empty pattern, so that pair is dropped and the one before it stays.
    EXPECT_EQ(parseFilterList("Text|*.txt|Lost|").size(), 1u);
}

TEST(ScriptWords, QuotesGroupAndVanish)
{
    using platform::script::words;
    // Quotes may open in the middle of a word, as in 210="a b", and an empty pair still leaves the
    // word 210=. Backslashes are ordinary characters, as DOS paths need.
    const std::vector<std::pair<std::string, Lines>> cases = {
        {"drop c:\\a.txt  c:\\b.txt", {"drop", "c:\\a.txt", "c:\\b.txt"}},
        {"drop \"c:\\my dir\\a.txt\"", {"drop", "c:\\my dir\\a.txt"}},
        {"X_DIALOG 210=\"a b\" press 1", {"X_DIALOG", "210=a b", "press", "1"}},
        {"X_DIALOG 210=\"\" press 1", {"X_DIALOG", "210=", "press", "1"}},
        {"\t select\t0 2 ", {"select", "0", "2"}},
        {"", {}},
    };
    for (const auto &[line, expected] : cases)
        EXPECT_EQ(words(line), expected) << line;
}

// --- the idle driver ---------------------------------------------------------

TEST_F(Desk1, IdleLinesReachTheWindowInOrder)
{
    // Commands 9 and 7 open a box and a dialog, which take the lines after them from the same
    // script; the idle driver goes on with the next line only when they are done. That is why "box
    // No" follows command 9.
    writeScript({"command 5", "select 0 2", "select", "drop \"c:\\my dir\\a.txt\" c:\\b.txt", "click 10 20",
                 "wait", "list", "command 9", "box No", "command 7", "PROBE_DIALOG 101=typed press 3", "box OK",
                 "PROBE_DIALOG press 1", "quit"});
    Outcome r = run({"idle"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, (Lines{"command 5", "select 0 2", "select", "drop [c:\\my dir\\a.txt] [c:\\b.txt]",
                            "click 10 20", "command 9", "No", "command 7",
                            "result=1 edit=typed check=0 clicks=0 combo=alpha editable=one list=- radio=A", "quit"}));
    // The list verb writes to the log and not to stdout, so its entries appear here, ahead of the
    // boxes opened later.
    EXPECT_EQ(logLines(), (Lines{"list 2", "entry a.txt", "entry* b.txt",
                                 "box Confirmation|Sure?|question|YesNo -> No",
                                 "dialog PROBE_DIALOG \"Probe Options\" -> press 3", "box Probe|Not yet.|exclamation|OK -> OK",
                                 "dialog PROBE_DIALOG \"Probe Options\" -> press 1"}));
}

// --- shell, sound and cursor ---------------------------------------------------

TEST_F(Desk1, ShellExecuteIsLoggedAndNotOpenedUnderAScript)
{
    QFile f(path("c/docs/read me.htm"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // environment() removes VELLORA_NO_OPEN, so it has to be put back here to keep the test from
    // opening a real program.
    QProcessEnvironment env = environment();
    env.insert("VELLORA_NO_OPEN", "1");
    writeScript({});
    Outcome r = run({"shell", "c:\\DOCS\\Read Me.htm"}, env);
    ASSERT_EQ(r.status, 0) << r.err;
    // By the ShellExecute convention a result above 32 means success. The file was found although
    // its name was given in other case, and the log shows its real name.
    EXPECT_EQ(r.out, (Lines{"33"}));
    EXPECT_EQ(logLines(), (Lines{"exec xdg-open " + path("c/docs/read me.htm").toStdString()}));

    Outcome missing = run({"shell", "c:\\docs\\none.htm"}, env);
    EXPECT_EQ(missing.out, (Lines{"2"}));
    // Not scripted, and a desktop that knows no application for it: 31, nothing opened.
    QProcessEnvironment bare = environment(false);
    // Pointing the system-wide directories at the private, empty data directory hides the
    // applications installed on the machine running the test.
    for (const char *v : {"XDG_DATA_DIRS", "XDG_CONFIG_DIRS"})
        bare.insert(v, path("data"));
    Outcome none = run({"shell", "c:\\docs\\read me.htm"}, bare);
    EXPECT_EQ(none.out, (Lines{"31"})) << none.err;
}

TEST_F(Desk1, DroppedLocalFilesBecomeDosPaths)
{
    // The web address is no local file and gives no line; the others keep their order. The files
    // are not created first, since only the names are converted.
    Outcome r = run({"drop", path("c/docs/a.txt"), "http://example.org/x.txt", path("c/b c.txt")}, false);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, (Lines{"c:\\docs\\a.txt", "c:\\b c.txt"}));
}

TEST_F(Desk1, SoundNeverBlocksAndCursorRestores)
{
    Outcome sound = run({"sound"}, false);
    ASSERT_EQ(sound.status, 0) << sound.err;
    // The size is checked before the third line is read, since a failed expectation would not stop
    // the test.
    ASSERT_EQ(sound.out.size(), 3u);
    EXPECT_EQ(sound.out[2], "refused"); // not a RIFF WAVE image
    Outcome cursor = run({"cursor"}, false);
    EXPECT_EQ(cursor.out, (Lines{"wait restored"})) << cursor.err;
}

} // namespace

// The extension as a user meets it: started from the main program, refused on
// its own, and its PGP Configuration and Password Generator driven by script.
#include "Sandbox.h"

#include "platform/windows/windows.h"

#include <gtest/gtest.h>

using e2e::Sandbox;

namespace {

// The log writes a message box as title, text, icon and buttons, parted by bars, then the button
// that was pressed. The tests compare such lines whole, so a changed icon or button fails them as
// surely as a changed text.
QString refusal() { return "box Vellora Extension version 1.4d|This extension can't be run directly.|stop|OK -> OK"; }

// Keeps the order and the duplicates of the log, so comparing the result with a list also checks
// the sequence and the number of the matching lines. The match is case-sensitive and holds only at
// the start of a line.
QStringList linesStartingWith(const QStringList &log, const QString &prefix)
{
    QStringList out;
    for (const QString &line : log)
        if (line.startsWith(prefix))
            out << line;
    return out;
}

} // namespace

TEST(Extension, RefusesEveryStartButAValidSwitchBesideTheMainWindow)
{
    // No main window at all, even with a valid switch; and bad switches.
    const QStringList cases[] = {{"/km"}, {"/pg"}, {"/pc"}, {"/KM"}, {}, {"/pc", "x"}, {"/pg "}};
    // Each case gets a sandbox of its own, so the log holds the lines of one start only and can be
    // compared whole.
    for (const QStringList &args : cases) {
        Sandbox box;
        // The refusal waits for its button; this one line presses OK so that the program can end
        // within the time limit.
        box.writeScript({"box OK"});
        const Sandbox::Result r = box.run(Sandbox::program("vellrx"), args, 30000);
        ASSERT_TRUE(r.finished) << args.join(' ').toStdString();
        // The log must consist of the refusal alone. Any further line, such as a second box, fails
        // the case.
        EXPECT_EQ(box.log(), QStringList{refusal()}) << args.join(' ').toStdString();
    }
}

// Goes through the main program, which starts the extension by its menu command. Three edits are
// made in the dialog: one on a parameter the file lacks, one on a parameter it has, and one that
// is refused.
TEST(Extension, PgpConfigurationShowsAndModifiesParameters)
{
    Sandbox box;
    // PubRing and TMP are left out on purpose: the first must be shown with its default value, the
    // second must be added to the file by the edit.
    box.writeFile(box.pgpDir() + "/config.txt", "Compress = on\r\nMyName = \"me\"\r\n");
    // The steps depend on their order. The selection stays on Compress for both of its edits: the
    // first sets it to off, the second empties the field and is refused, then the dialog is left
    // with button 2. The list after that must still show off.
    box.writeScript({
        "command 177",
        "in \"PGP Configuration\" select 12",  // PubRing, not set: the default
        "in \"PGP Configuration\" list",
        "in \"PGP Configuration\" select 16",  // TMP
        "in \"PGP Configuration\" command 302",
        "ZONE1_DIALOG 160=c:\\pgp\\tmp press 169",
        "in \"PGP Configuration\" list",
        "in \"PGP Configuration\" select 5",   // Compress
        "in \"PGP Configuration\" command 302",
        "ZONE1_DIALOG 160=off press 169",
        "in \"PGP Configuration\" command 302",
        "ZONE1_DIALOG 160= press 169",         // refused: the field is required
        "box OK",
        "ZONE1_DIALOG press 2",
        "in \"PGP Configuration\" list",
        "in \"PGP Configuration\" command 206",
        "in \"Vellora 1.4d\" quit",
    });
    const Sandbox::Result r = box.run(Sandbox::program("vellora"), {}, 60000);
    ASSERT_TRUE(r.finished);
    const QStringList log = box.log();
    EXPECT_TRUE(log.contains("exec vellrx.exe /pc")) << log.join('\n').toStdString();
    // Each of the three lists gives two pane lines, a description and the current value, hence six
    // lines. TMP appears with its new value and without the default mark.
    EXPECT_EQ(linesStartingWith(log, "pane "),
              (QStringList{"pane Filename for your public keyring.",
                           "pane PubRing = \"c:\\pgp\\pubring.pgp\" [Default setting]",
                           "pane Directory pathname for temporary files.",
                           "pane TMP = \"c:\\pgp\\tmp\"",
                           "pane Enable compression.",
                           "pane Compress = off"}))
        << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains("box Vellora|Please fill in all the required fields.|exclamation|OK -> OK"));
    // Read after the program has ended, so this checks what reached the disk and not only what the
    // window showed. The doubled backslashes are C++ escapes; the file holds c:\pgp\tmp.
    const QByteArray config = box.readFile(box.pgpDir() + "/config.txt");
    EXPECT_TRUE(config.contains("TMP = \"c:\\pgp\\tmp\"")) << config.toStdString();
    EXPECT_TRUE(config.contains("Compress = off")) << config.toStdString();
}

// Takes the generator through its refusals first, then a full collection, then the display of the
// result. Every box is answered by the script line that follows its cause, so a box too many or
// too few puts the rest of the script out of step.
TEST(Extension, PasswordGeneratorCollectsMovesAndShowsThePasswordMasked)
{
    Sandbox box;
    QStringList script = {
        "command 180",
        "in \"Password Generator\" command 205",   // before any collection
        "box OK",
        "in \"Password Generator\" set 202=1 \"203=a b\"",
        "in \"Password Generator\" command 204",   // refused alphabet
        "box OK",
        "in \"Password Generator\" set 202=1 203=Q",
        "in \"Password Generator\" command 204",
    };
    // Two readings a frame, each changing both coordinates; a horizontal move between
    // them does not count.
    for (int i = 0; i < 43 * 2; ++i) {
        // The loop gives 86 moves, from 100,50 for i = 0 to 355,220 for i = 85, and both
        // coordinates differ from one to the next. After i = 10, at 130,70, the extra move goes to
        // 500,70 and changes only the first coordinate; the next one, 133,72, changes both again.
        script << QString("in \"Password Generator\" move %1 %2").arg(100 + i * 3).arg(50 + i * 2);
        if (i == 10)
            script << QString("in \"Password Generator\" move %1 %2").arg(500).arg(50 + i * 2);
    }
    // The first OK closes the box that reports enough data. Command 205 then shows the password
    // once; given again, it asks for step 3 as it did at the start, so one collection serves one
    // display.
    script << "box OK"
           << "in \"Password Generator\" command 205"
           << "box OK"
           << "in \"Password Generator\" command 205"
           << "box OK"
           << "in \"Password Generator\" list"
           << "in \"Password Generator\" command 206"
           << "in \"Vellora 1.4d\" quit";
    box.writeScript(script);
    const Sandbox::Result r = box.run(Sandbox::program("vellora"), {}, 60000);
    ASSERT_TRUE(r.finished);
    const QStringList boxes = linesStartingWith(box.log(), "box ");
    // Compares all boxes in order. The two refusals come before the collection, and the request
    // for step 3 returns at the end.
    EXPECT_EQ(boxes, (QStringList{
                         "box Password Generator|Please, execute step 3.|information|OK -> OK",
                         "box Password Generator|Invalid characters in the alphabet !|exclamation|OK -> OK",
                         "box Password Generator|Enough data, thank you.|information|OK -> OK",
                         "box Password Generator|The password is   [  ******  ]|information|OK -> OK",
                         "box Password Generator|Please, execute step 3.|information|OK -> OK",
                     }))
        << box.log().join('\n').toStdString();
    EXPECT_TRUE(box.log().contains("pane 6"));
    // The password itself is nowhere in the log.
    EXPECT_FALSE(box.readFile(box.logPath()).contains("QQQQQQ"));
}

// Command 177 is given twice and 180 once, all while the main program runs.
TEST(Extension, ASecondStartOfTheSameModeOpensNoSecondWindow)
{
    Sandbox box;
    box.writeScript({
        "command 177",
        "in \"Vellora 1.4d\" command 177",
        "in \"Vellora 1.4d\" command 180",
        "in \"PGP Configuration\" list",
        "in \"Password Generator\" list",
        "in \"Vellora 1.4d\" quit",
    });
    const Sandbox::Result r = box.run(Sandbox::program("vellora"), {}, 60000);
    ASSERT_TRUE(r.finished);
    const QStringList log = box.log();
    // Both commands do start the extension, so it is the second process that must end without a
    // window of its own. The count takes whole lines equal to this text.
    EXPECT_EQ(log.count("exec vellrx.exe /pc"), 2);
    // One list from each tool, and the main program's exit closed both.
    EXPECT_EQ(linesStartingWith(log, "list ").size(), 2) << log.join('\n').toStdString();
}

TEST(Extension, ManualEditionOpensTheConfigurationInTheTextEditor)
{
    // Runs the same steps with and without an editor for plain text; only the stub's answer and
    // the expected outcome differ.
    for (const bool editor : {true, false}) {
        Sandbox box;
        box.isolatedProgramDirectory({"vellora", "vellrx", "libvellkit.so"});
        box.writeFile(box.pgpDir() + "/pgp.ini", "Compress = on\r\n");
        // The desktop names no application for the INI type, and one for text/plain or none.
        const QString stubs = box.root() + "/stubs";
        // The stub answers two kinds of query. With filetype as second argument it prints
        // text/x-ini. Asked for the default of text/plain it prints the desktop file's name or,
        // without an editor, nothing. Asked for the default of text/x-ini it prints nothing, so
        // the search has to fall back to text/plain.
        box.writeFile(stubs + "/xdg-mime",
                      QString("#!/bin/sh\n[ \"$2\" = filetype ] && echo text/x-ini\n[ \"$3\" = text/plain ] && %1\nexit 0\n")
                          .arg(editor ? "echo stub-editor.desktop" : "exit 0")
                          .toUtf8());
        // The shell's printf repeats its format for each argument, so the file shows every
        // argument followed by a bar and reveals how the command line was split.
        box.writeFile(stubs + "/editor", QString("#!/bin/sh\nprintf '%s|' \"$@\" > %1/opened\n").arg(box.root()).toUtf8());
        for (const char *f : {"/xdg-mime", "/editor"})
            QFile::setPermissions(stubs + f, QFile::permissions(stubs + f) | QFileDevice::ExeOwner);
        // The name matches what the xdg-mime stub prints. QString::arg replaces only %1; %f stays
        // as the desktop entry's place for the file. The extra --new checks that the entry's own
        // arguments are passed on.
        box.writeFile(box.root() + "/data/applications/stub-editor.desktop",
                      QString("[Desktop Entry]\nType=Application\nName=Editor\nExec=%1/editor --new %f\n").arg(stubs).toUtf8());
        // The stubs come first, so they hide an xdg-mime of the system, while the shell tools stay
        // within reach.
        box.setEnv("PATH", stubs + ":/usr/bin:/bin");
        QStringList script = {"command 177", "in \"PGP Configuration\" command 301"};
        if (!editor)
            script << "box OK";
        script << "in \"PGP Configuration\" command 206" << "in \"Vellora 1.4d\" quit";
        box.writeScript(script);
        const Sandbox::Result r = box.run(box.root() + "/isolated/vellora", {}, 60000);
        ASSERT_TRUE(r.finished);
        const QString config = box.pgpDir() + "/pgp.ini";
        if (editor) {
            // The editor is a process of its own and may write its file after vellora has ended,
            // so the test waits for it.
            ASSERT_TRUE(e2e::waitUntil([&] { return QFile::exists(box.root() + "/opened"); }, 10000));
            EXPECT_EQ(box.readFile(box.root() + "/opened"), ("--new|" + config + "|").toUtf8());
        } else {
            EXPECT_TRUE(box.log().contains("box PGP Configuration|Can't find a text editor on your system...\\nPlease, "
                                           "install at least the NotePad.|exclamation|OK -> OK"))
                << box.log().join('\n').toStdString();
        }
    }
}

TEST(Extension, KeyManagerWithoutPgpShowsTheMainProgramsBoxAndEnds)
{
    Sandbox box;
    // The main program started with pgp.exe; it has gone since.
    box.enterRuntime();
    // An empty script lets vellora start and wait. The commands are appended only once its window
    // exists and pgp.exe has been removed, which fixes the order of the two events.
    box.writeScript({});
    QProcess *vellora = box.start(Sandbox::program("vellora"));
    ASSERT_TRUE(e2e::waitUntil([&] { return platform::windows::findWindow("Vellora 1.4d") != 0; }, 30000));
    QFile::remove(box.pgpDir() + "/pgp.exe");
    for (const char *line : {"command 114", "box No", "in \"Vellora 1.4d\" list", "in \"Vellora 1.4d\" quit"})
        box.appendScript(line);
    EXPECT_TRUE(Sandbox::finish(vellora, 60000).finished);
    // The filter finds the text anywhere in a line; the checks below pin down the start and the
    // end of the one box and leave its middle open.
    const QStringList boxes = box.log().filter("box ");
    ASSERT_EQ(boxes.size(), 1) << box.log().join('\n').toStdString();
    EXPECT_TRUE(boxes[0].startsWith("box Vellora|ERROR : Can't find pgp.exe !")) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].endsWith("|stop|YesNo -> No")) << boxes[0].toStdString();
    EXPECT_TRUE(box.log().filter("pane").isEmpty());
}

// The Dictionary Manager end to end: the word commands on the program directory's
// dictionaries, the word history in [Words], and the active flags with the exit
// question; Settings' and the Dictionary Manager's Saves each keep only their part.
#include "ToolsSandbox.h"

#include <QProcess>
#include <gtest/gtest.h>

using e2e::ToolsSandbox;

namespace {

const QString kOpen = "command 113";
const QString kClose = "DICTMNGR_DIALOG press 127";

// One script line that fills in the dictionary and the word, then presses a button. The word goes
// in without quotes; an empty one gives "258= press 118".
QString word(const QString &dictionary, const QString &text, int button)
{
    return "DICTMNGR_DIALOG 257=" + dictionary + " 258=" + text + " press " + QString::number(button);
}
QString add(const QString &d, const QString &w) { return word(d, w, 118); }
QString search(const QString &d, const QString &w) { return word(d, w, 276); }
QString remove(const QString &d, const QString &w) { return word(d, w, 259); }

// The whole log line of a message box. The defaults end it with "|OK -> OK"; a question ends with
// "|YesNo -> Yes", where the last part is the answer the script gave in its own "box" line.
QString box(const QString &caption, const QString &text, const QString &icon, const QString &answer = "OK",
            const QString &buttons = "OK")
{
    return "box " + caption + "|" + text + "|" + icon + "|" + buttons + " -> " + answer;
}

// GoogleTest makes a new object for each test, so each starts with fresh copies of the
// dictionaries. Runs inside one test share the dictionaries and the ini, while runScript removes
// the log before each run.
class Dictionaries : public ::testing::Test {
protected:
    QString dct(const QString &name) const { return sandbox.programDir() + "/" + name; }
    QStringList run(QStringList lines) { return ToolsSandbox::boxes(sandbox.runScript(lines)); }
    ToolsSandbox sandbox;
};

TEST_F(Dictionaries, WordCommands)
{
    const QString added = box("Add a Word", "Word added with success.", "information");
    const QString sure = box("Add a Word", "Are you sure you want to add this word ?", "question", "Yes", "YesNo");
    struct Case {
        const char *name;
        QByteArray personal; // personal.dct before
        QStringList lines;
        QStringList boxes;
        QByteArray personalAfter;
    };
    // The lines go between opening and closing the dialog, and the boxes are expected in this
    // order. Words are stored in lower case and compared without regard to case, and lines end in
    // CR LF. The \n in the long texts is a backslash and an n, as a box takes one line of the log.
    const QList<Case> cases = {
        {"add in capitals", "", {add("Personal", "Secret"), "box Yes", "box OK"}, {sure, added}, "secret\r\n"},
        {"a last line without its end", "alpha", {add("Personal", "beta"), "box Yes", "box OK"}, {sure, added},
         "alpha\r\nbeta\r\n"},
        {"add, then No", "alpha\r\n", {add("Personal", "beta"), "box No"},
         {box("Add a Word", "Are you sure you want to add this word ?", "question", "No", "YesNo")}, "alpha\r\n"},
        {"already there in other letters", "#mine\r\nsecret\r\n", {add("Personal", "SeCrEt"), "box OK"},
         {box("Add a Word", "This word already exists in this dictionary !", "exclamation")},
         "#mine\r\nsecret\r\n"},
        {"search", "secret\r\n", {search("Personal", "Secret"), "box OK", search("Personal", "other"), "box OK"},
         {box("Search for a Word", "This word exists in this dictionary.", "information"),
          box("Search for a Word", "This word doesn't exist in this dictionary.", "information")},
         "secret\r\n"},
        {"delete", "one\r\nsecret\r\ntwo\r\n", {remove("Personal", "SECRET"), "box Yes", "box OK"},
         {box("Delete a Word", "Are you sure you want to delete this word ?", "question", "Yes", "YesNo"),
          box("Delete a Word", "Word deleted successfully.", "information")},
         "one\r\ntwo\r\n"},
        {"delete what is not there", "one\r\n", {remove("Personal", "secret"), "box OK"},
         {box("Delete a Word", "Can't find this word in the dictionary !", "exclamation")}, "one\r\n"},
        {"comment words", "#x\r\n", {search("Personal", "#x"), "box OK", add("Personal", "#y"), "box OK"},
         {box("Dictionary Manager",
              "Words beginning with a '#' are considered as comments\\nin the dictionaries.\\n\\n"
              "Please use something else...",
              "exclamation"),
          box("Dictionary Manager",
              "Words beginning with a '#' are considered as comments\\nin the dictionaries.\\n\\n"
              "Please use something else...",
              "exclamation")},
         "#x\r\n"},
        {"empty words", "",
         {add("Personal", ""), "box OK", search("Personal", ""), "box OK", remove("Personal", ""), "box OK"},
         {box("Dictionary Manager", "Please enter the word you want to add.", "exclamation"),
          box("Dictionary Manager", "Please enter the word you want to search.", "exclamation"),
          box("Dictionary Manager", "Please enter the word you want to delete.", "exclamation")},
         ""},
    };
    for (const Case &c : cases) {
        // The cases share one sandbox, so both files are set anew; a history left from the case
        // before would take #0 from this one's word.
        sandbox.writeIni("");
        sandbox.writeFile(dct("personal.dct"), c.personal);
        EXPECT_EQ(run(QStringList{kOpen} + c.lines + QStringList{kClose}), c.boxes) << c.name;
        EXPECT_EQ(sandbox.readFile(dct("personal.dct")), c.personalAfter) << c.name;
        // The history holds the words as typed; comment and empty words never enter it.
        const QString first = c.lines.front().section("258=", 1).section(" press", 0, 0);
        // Only the first word line of a case is looked at: "DICTMNGR_DIALOG 257=Personal
        // 258=Secret press 118" yields "Secret", which must be #0 with its capital. A word counts
        // even if the question was answered No or the word was not found.
        const bool recorded = !first.isEmpty() && !first.startsWith('#');
        if (recorded)
            EXPECT_TRUE(sandbox.ini().startsWith("[Words]\r\n#0=" + first.toUtf8() + "\r\n")) << c.name;
        else
            EXPECT_EQ(sandbox.ini(), QByteArray()) << c.name;
    }
}

TEST_F(Dictionaries, MissingDictionary)
{
    QFile::remove(dct("names.dct"));
    // Each command meets two boxes, hence the two "box OK" after each. Add shows the same error
    // twice and does not ask for confirmation; search and delete show it once, then answer as if
    // the word were absent.
    const QStringList boxes = run({kOpen, add("Names", "bob"), "box OK", "box OK", search("Names", "bob"), "box OK",
                                   "box OK", remove("Names", "bob"), "box OK", "box OK", kClose});
    EXPECT_EQ(boxes, (QStringList{
                         box("Error", "Error : can't open \"names.dct\" !", "stop"),
                         box("Error", "Error : can't open \"names.dct\" !", "stop"),
                         box("Error", "Error : can't open \"names.dct\" !", "stop"),
                         box("Search for a Word", "This word doesn't exist in this dictionary.", "information"),
                         box("Error", "Error : can't open \"names.dct\" !", "stop"),
                         box("Delete a Word", "Can't find this word in the dictionary !", "exclamation")}));
    EXPECT_FALSE(QFile::exists(dct("names.dct")));
}

// A word that does not fit on the disk: the dictionary is cut back to what it was and
// the failure is told.
TEST_F(Dictionaries, FailedAddLeavesTheDictionaryAsItWas)
{
    // Tries the same unshare options on a harmless command, since making a mount namespace needs
    // rights the test may not have.
    QProcess probe;
    probe.start("unshare", {"-m", "--propagation", "private", "true"});
    probe.waitForFinished();
    if (probe.exitCode() != 0)
        GTEST_SKIP() << "no mount namespace here";
    // One whole page of words: the new one needs another page, and there is none.
    QByteArray words;
    // "word1000" to "word1408" with CR LF take 10 bytes each, 4090 in all; "abcd" with its line
    // end adds 6, which makes the 4096 asserted below.
    for (int i = 0; i < 409; ++i)
        words += "word" + QByteArray::number(1000 + i) + "\r\n";
    words += "abcd\r\n";
    ASSERT_EQ(words.size(), 4096);
    sandbox.writeFile(dct("personal.dct"), words);
    // personal.dct lives on a small full disk, bound over its name in the program directory.
    const QString disk = sandbox.root() + "/disk";
    QDir().mkpath(disk);
    const QString personal = dct("personal.dct");
    // The dictionary is copied before dd fills the disk, as there would be no room afterwards; dd
    // is meant to run out of space, so true hides its error. "$0" is the vellora path given after
    // the sh -c text. The last cp follows a semicolon, so it runs whatever vellora returned, and
    // it runs inside the namespace because the small disk is gone once that ends.
    const QString setUp = "mount -t tmpfs -o size=64k tmpfs '" + disk + "' && cp '" + personal + "' '" + disk +
                          "/' && (dd if=/dev/zero of='" + disk + "/fill' bs=4k 2>/dev/null; true) && mount --bind '" +
                          disk + "/personal.dct' '" + personal + "' && \"$0\"; cp '" + disk + "/personal.dct' '" +
                          sandbox.root() + "/after.dct'";
    sandbox.writeScript({kOpen, add("Personal", "beta"), "box Yes", "box OK", kClose, "quit"});
    const auto r = sandbox.run("unshare", {"-m", "--propagation", "private", "sh", "-c", setUp, sandbox.vellora()});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(ToolsSandbox::boxes(sandbox.log()),
              (QStringList{box("Add a Word", "Are you sure you want to add this word ?", "question", "Yes", "YesNo"),
                           box("Error", "Error : can't write \"personal.dct\" !", "stop")}));
    // personal.dct read from here would be the file beneath the mount, which the run did not
    // touch; only the copy shows what happened on the full disk.
    EXPECT_EQ(sandbox.readFile(sandbox.root() + "/after.dct"), words);
}

TEST_F(Dictionaries, HistoryOfTenWords)
{
    QStringList lines{kOpen};
    for (int i = 1; i <= 11; ++i)
        lines << search("Computer", "w" + QString::number(i)) << "box OK";
    lines << search("Computer", "w5") << "box OK" << kClose; // already there: stays where it is
    run(lines);
    QByteArray expected = "[Words]\r\n";
    // Eleven words for ten places: w1, the oldest, drops out and #0=w2 to #9=w11 remain. The
    // repeated w5 is still at #3; had it moved to the end, it would be #9.
    for (int i = 0; i < 10; ++i)
        expected += "#" + QByteArray::number(i) + "=w" + QByteArray::number(i + 2) + "\r\n";
    EXPECT_EQ(sandbox.ini(), expected);
}

// Close keeps the ticks in memory (the exit question then asks), Previous undoes them,
// Save writes them; each dialog's Save leaves the other's unsaved changes to the question.
TEST_F(Dictionaries, ActiveFlagsAndTheExitQuestion)
{
    // The runs below build on one another, as the ini is emptied only once. Each check appends the
    // answer it expects.
    const QString question = "box Vellora|Save settings before exiting ?|question|YesNoCancel -> ";
    sandbox.writeIni("");
    // No question at exit: button 256 has taken the change back before the dialog closes.
    EXPECT_EQ(run({kOpen, "DICTMNGR_DIALOG 255=0 press 256", kClose}), QStringList{});
    EXPECT_EQ(sandbox.ini(), "");

    // quit stands in the list so that the answer to its question can follow; runScript would
    // otherwise add it after "box No".
    EXPECT_EQ(run({kOpen, "DICTMNGR_DIALOG 255=0 press 127", "quit", "box No"}), QStringList{question + "No"});
    EXPECT_EQ(sandbox.ini(), "");

    EXPECT_EQ(run({kOpen, "DICTMNGR_DIALOG 255=0 press 142", kClose}), QStringList{});
    EXPECT_EQ(sandbox.iniValue("Places"), "0");
    EXPECT_EQ(sandbox.iniValue("Computer"), "1");

    // The Dictionary Manager's change, then Settings' Save: the question still comes.
    EXPECT_EQ(run({kOpen, "DICTMNGR_DIALOG 250=0 press 127", "command 115", "SETTINGS_DIALOG 133=1 press 142",
                   "quit", "box Yes"}),
              QStringList{question + "Yes"});
    // Settings' Save left this change pending, so it is the Yes at exit that writes it.
    EXPECT_EQ(sandbox.iniValue("Computer"), "0");
    EXPECT_EQ(sandbox.iniValue("ProcessMode"), "1");

    // And the other way round.
    EXPECT_EQ(run({"command 115", "SETTINGS_DIALOG 144=1 press 141", kOpen, "DICTMNGR_DIALOG press 142", kClose,
                   "quit", "box No"}),
              QStringList{question + "No"});
    // After No the ini must still hold the earlier value: the Dictionary Manager's Save may not
    // write what Settings keeps in memory.
    EXPECT_EQ(sandbox.iniValue("Sound"), "1");
}

} // namespace

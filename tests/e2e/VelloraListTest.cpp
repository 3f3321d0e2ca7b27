// The List of vellora end to end: adding, dropping, removing, clearing and Sets,
// observed through the script's "list" lines and the logged boxes.
#include "Sandbox.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using e2e::Sandbox;

namespace {

QString vellora() { return Sandbox::program("vellora"); }

// The List as logged: "list <n>" and the paths back from the entries (from column 64
// the directory; the name is the first word).
struct Listed {
    // Stays -1 when the log holds no "list" line, which tells "nothing listed yet" from an empty
    // List, logged as "list 0".
    int count = -1;
    QStringList names;    // file names in List order, "*" appended when selected
};

// Every "list" of the log, in order.
QList<Listed> listings(const QStringList &log)
{
    QList<Listed> out;
    for (int i = 0; i < log.size(); ++i) {
        if (!log[i].startsWith("list "))
            continue;
        Listed l;
        // Skips the five characters of "list ", so "list 12" gives 12.
        l.count = log[i].mid(5).toInt();
        for (int j = i + 1; j < log.size() && j <= i + l.count; ++j) {
            const bool selected = log[j].startsWith("entry* ");
            // "entry* " is seven characters long and "entry " six; what is left starts with the
            // name column.
            const QString entry = log[j].mid(selected ? 7 : 6);
            // Only the first word is kept, so a name with a blank is cut: "my file.txt" is listed
            // as "my".
            l.names << entry.section(' ', 0, 0, QString::SectionSkipEmpty) + (selected ? "*" : "");
        }
        out << l;
    }
    return out;
}

// Without a listing this returns a default Listed with count -1, which lets a caller poll a
// running program's log for its first "list".
Listed lastList(const QStringList &log)
{
    const QList<Listed> all = listings(log);
    return all.isEmpty() ? Listed{} : all.back();
}

// The anchor keeps out lines that merely contain "box " further along.
QStringList boxes(const QStringList &log)
{
    return log.filter(QRegularExpression("^box "));
}

// Builds the log line of an information box that was answered with OK. A line break inside the
// text is logged as a backslash and an n, so callers write "\\n" to keep the box on one line.
QString infoBox(const QString &text, const QString &caption = "Vellora")
{
    return "box " + caption + "|" + text + "|information|OK -> OK";
}

// GoogleTest constructs a new fixture for each test, so each one has its own Sandbox and no List,
// settings or files carry over.
class ListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each file holds its own name, which makes it 5 bytes long; the test that lets a.txt grow
        // relies on the size changing.
        for (const char *name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"})
            box.writeFile(box.home() + "/" + name, QByteArray(name));
    }
    // Runs vellora over the script (a final quit added) and returns the log.
    QStringList runScript(QStringList lines, const QByteArray &ini = "[Settings]\r\nDropPrompt=0\r\n")
    {
        // Settings and script are both in place before vellora starts. The default settings turn
        // the drop prompt off, so a "drop" line needs no DROP_DIALOG answer after it.
        box.writeIni(ini);
        lines << "quit";
        box.writeScript(lines);
        const Sandbox::Result r = box.run(vellora());
        // GoogleTest's ASSERT macros need a function returning void, so these are EXPECTs, and the
        // log is returned even after a failed run.
        EXPECT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0);
        return box.log();
    }
    Sandbox box;
};

} // namespace

// With DropPrompt=1 each dropped file opens a dialog of its own. Button 118 adds the file and
// button 2 leaves out only that file, so the answers 118, 2, 118 keep a.txt and c.txt and drop
// b.txt.
TEST_F(ListTest, DropAsksOncePerFileInOrder)
{
    const QStringList log = runScript(
        {"drop c:\\a.txt c:\\b.txt c:\\c.txt", "DROP_DIALOG press 118", "DROP_DIALOG press 2",
         "DROP_DIALOG press 118", "list"},
        "[Settings]\r\nDropPrompt=1\r\n");
    EXPECT_EQ(log.filter("dialog DROP_DIALOG"),
              (QStringList{"dialog DROP_DIALOG \"Drag'n Drop...\" -> press 118",
                           "dialog DROP_DIALOG \"Drag'n Drop...\" -> press 2",
                           "dialog DROP_DIALOG \"Drag'n Drop...\" -> press 118"}));
    EXPECT_EQ(lastList(log).names, (QStringList{"a.txt", "c.txt"}));
}

TEST_F(ListTest, DropRefusesKnownProtectedAndBusyFiles)
{
    box.writeFile(box.home() + "/Upper.TXT", "u");
    box.writeFile(box.home() + "/ro.txt", "r");
    // Taking away write permission is what vellora reports as the read only attribute; for .hidden
    // the leading dot is enough to get the same message.
    QFile::setPermissions(box.home() + "/ro.txt", QFileDevice::ReadOwner);
    box.writeFile(box.home() + "/.hidden", "h");
    box.writeFile(box.home() + "/busy.txt", "b");
    // Held open for writing by this process while vellora runs.
    const int writer = ::open(QFile::encodeName(box.home() + "/busy.txt").constData(), O_WRONLY);
    ASSERT_GE(writer, 0);

    // The first drop is accepted silently. Each of the next two drops holds two refused files, and
    // each refusal opens a box of its own, so two "box OK" lines follow each of them.
    const QStringList log =
        runScript({"drop C:\\UPPER.TXT", "drop c:\\upper.txt c:\\ro.txt", "box OK", "box OK",
                   "drop c:\\.hidden c:\\busy.txt", "box OK", "box OK", "list"});
    ::close(writer);
    // The refusals come in the order of the dropped files and show the lower-case path. A drop
    // writes two blanks after "Can't add" and puts the path in quotes; the Add dialog's message
    // for a busy file has one blank and no quotes.
    EXPECT_EQ(boxes(log),
              (QStringList{
                  infoBox("\"c:\\upper.txt\" is already in the List."),
                  infoBox("Can't add  \"c:\\ro.txt\"\\nThis file has read only/system/hidden "
                          "attribute."),
                  infoBox("Can't add  \"c:\\.hidden\"\\nThis file has read only/system/hidden "
                          "attribute."),
                  infoBox("Can't add  \"c:\\busy.txt\"\\nThis file is used by another "
                          "application.")}));
    EXPECT_EQ(lastList(log).names, QStringList{"upper.txt"});
}

TEST_F(ListTest, AddSkipsAnUnchangedEntryAndRefusesABusyFile)
{
    // This test drives a running vellora step by step instead of using runScript, because a.txt
    // has to change on the disk between two additions within the same run.
    box.writeIni("[Settings]\r\nDropPrompt=0\r\n");
    box.writeFile(box.home() + "/busy.txt", "b");
    QProcess *p = box.start(vellora());
    // Commands 118 and 150 both open the Add File(s) dialog; the second pick names the same file
    // in another case and must add nothing.
    box.appendScript("command 118");
    box.appendScript("file c:\\A.TXT");
    box.appendScript("command 150");
    box.appendScript("file c:\\a.txt");
    box.appendScript("list");
    // Waits until the "list" has been carried out. Growing a.txt before that could change the size
    // the first two picks see, and the duplicate check would no longer be tested.
    ASSERT_TRUE(e2e::waitUntil([&] { return lastList(box.log()).count >= 0; }));
    EXPECT_EQ(lastList(box.log()).names, QStringList{"a.txt"});

    // Grown since it was added: a second entry for the same file.
    box.writeFile(box.home() + "/a.txt", "grown by some bytes");
    const int writer = ::open(QFile::encodeName(box.home() + "/busy.txt").constData(), O_WRONLY);
    ASSERT_GE(writer, 0);
    box.appendScript("command 118");
    box.appendScript("file c:\\a.txt");
    box.appendScript("command 118");
    box.appendScript("file c:\\busy.txt");
    box.appendScript("box OK");
    box.appendScript("list");
    box.appendScript("quit");
    const Sandbox::Result r = Sandbox::finish(p);
    ::close(writer);
    ASSERT_TRUE(r.finished);
    const QStringList log = box.log();
    // a.txt went from 5 to 19 bytes, so the third pick is no longer an unchanged entry and is
    // added beside the old one, under the same path.
    EXPECT_EQ(lastList(log).names, (QStringList{"a.txt", "a.txt"}));
    // One line per pick, including the skipped duplicate and the refused busy file, so all four
    // dialogs did open.
    EXPECT_EQ(log.filter("file Add File(s)").size(), 4);
    EXPECT_EQ(boxes(log), QStringList{infoBox(
                              "Can't add c:\\busy.txt\\nThis file is used by another application.")});
}

// The entry line is the kit's fixed columns, made from the lower-case path: name,
// size, date and time of the last change, the shortened and the full directory.
TEST_F(ListTest, AddFileAddsItsExactEntryLine)
{
    // The time is set in UTC and expected back unshifted as 14:07, without its 31 seconds. The
    // date reads month/day/year, so 03/05/96 is the 5th of March.
    const QDateTime changed(QDate(1996, 3, 5), QTime(14, 7, 31), Qt::UTC);
    const QString letter = box.pgpDir() + "/Docs/LETTER.TXT";
    const QString deep = box.home() + "/projects/letters/private/To-Bank.txt";
    box.writeFile(letter, QByteArray(1234, 'x'));
    box.writeFile(deep, QByteArray(98765, 'y'));
    // The time is set after the contents are written, since writing would move it again, and QFile
    // needs the file open for setFileTime.
    for (const QString &path : {letter, deep}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(changed, QFileDevice::FileModificationTime));
    }
    const QStringList log = runScript({"command 150", "file c:\\PGP\\Docs\\LETTER.TXT",
                                       "command 118", "file c:\\projects\\letters\\private\\To-Bank.txt",
                                       "list"});
    EXPECT_TRUE(boxes(log).isEmpty()) << log.join('\n').toStdString();
    // Name and size share 22 characters with the size flush right: "letter.txt", 8 blanks and
    // "1234", or "to-bank.txt", 6 blanks and "98765". Date and time, with two blanks before and
    // after each, bring the line to 41, and the shortened directory is padded to 23, so the full
    // directory starts after 64 characters. Any change of a blank breaks this comparison.
    EXPECT_EQ(log.filter(QRegularExpression("^(list|entry)")),
              (QStringList{
                  "list 2",
                  "entry letter.txt        1234  03/05/96  14:07  c:\\pgp\\docs            c:\\pgp\\docs",
                  "entry to-bank.txt      98765  03/05/96  14:07  c:\\...\\private         "
                  "c:\\projects\\letters\\private"}));
}

TEST_F(ListTest, RemoveTakesExactlyTheSelectedEntries)
{
    // Indices count from zero, so "select 1 3" marks b.txt and d.txt. Answering No leaves both the
    // entries and their selection alone, which is why the next "command 120" needs no new
    // "select".
    const QStringList log = runScript(
        {"command 120", // empty List: nothing said
         "drop c:\\a.txt c:\\b.txt c:\\c.txt c:\\d.txt c:\\e.txt", "command 120", "box OK",
         "select 1 3", "command 120", "box No", "list", "command 120", "box Yes", "list",
         "select 0", "command 120", "box Yes", "list"});
    const QString none = infoBox("There is no file(s) selected in the List !", "Remove File(s)");
    // The question has a plural form for two selected files and a singular one for a single file;
    // both occur in this run.
    const QString many = "box Confirmation|Do you really want to remove these files ?|question|YesNo";
    const QString one = "box Confirmation|Do you really want to remove this file ?|question|YesNo";
    EXPECT_EQ(boxes(log), (QStringList{none, many + " -> No", many + " -> Yes", one + " -> Yes"}));
    const QList<Listed> lists = listings(log);
    // Must be an ASSERT, because the three listings are indexed below.
    ASSERT_EQ(lists.size(), 3);
    EXPECT_EQ(lists[0].names, (QStringList{"a.txt", "b.txt*", "c.txt", "d.txt*", "e.txt"}));
    EXPECT_EQ(lists[1].names, (QStringList{"a.txt", "c.txt", "e.txt"}));
    EXPECT_EQ(lists[2].names, (QStringList{"c.txt", "e.txt"}));
}

TEST_F(ListTest, RemoveAndClearWithoutPrompts)
{
    const QStringList log = runScript(
        {"drop c:\\a.txt c:\\b.txt c:\\c.txt", "select 0 2", "command 120", "list",
         "command 121", "list"},
        "[Settings]\r\nDropPrompt=0\r\nRemovePrompt=0\r\nClearPrompt=0\r\n");
    EXPECT_TRUE(boxes(log).isEmpty()) << log.join('\n').toStdString();
    // The entry line is taken from the log itself, so this checks only the order: one entry, then
    // an empty List. The next check tells which entry was left.
    EXPECT_EQ(log.filter(QRegularExpression("^(list|entry)")),
              (QStringList{"list 1", log.filter("entry ").value(0), "list 0"}));
    EXPECT_TRUE(log.filter("entry ").value(0).startsWith("entry b.txt"));
}

TEST_F(ListTest, ClearAsksFirst)
{
    // The first "command 121" meets an empty List and asks nothing; an answer is therefore
    // scripted only for the two later ones.
    const QStringList log = runScript({"command 121", "drop c:\\a.txt c:\\b.txt",
                                       "command 121", "box No", "list", "command 121",
                                       "box Yes", "list"});
    const QString ask = "box Confirmation|Do you really want to clear the List ?|question|YesNo";
    EXPECT_EQ(boxes(log), (QStringList{ask + " -> No", ask + " -> Yes"}));
    EXPECT_EQ(log.filter(QRegularExpression("^list ")), (QStringList{"list 2", "list 0"}));
}

TEST_F(ListTest, SelectAllAndUnselectAll)
{
    // Command 154 on the empty List must do no harm; afterwards it marks both entries and 155
    // unmarks them. Two listings of two entries make the four lines expected below.
    const QStringList log = runScript({"command 154", "drop c:\\a.txt c:\\b.txt", "command 154",
                                       "list", "command 155", "list"});
    const QStringList entries = log.filter(QRegularExpression("^entry"));
    ASSERT_EQ(entries.size(), 4);
    EXPECT_TRUE(entries[0].startsWith("entry* ") && entries[1].startsWith("entry* "));
    EXPECT_TRUE(entries[2].startsWith("entry ") && entries[3].startsWith("entry "));
}

TEST_F(ListTest, SavedSetComesBackReversed)
{
    box.writeFile(box.home() + "/my file.txt", "m");
    // The reversal happens on saving: the List a, my file, c is written as c, my file, a. Loading
    // then keeps the order of the Set, as the cases of SetReadTest show, so the List ends up
    // reversed.
    const QStringList log = runScript(
        {"command 153", // empty List: no dialog
         "drop c:\\a.txt \"c:\\my file.txt\" c:\\c.txt", "command 153", "file c:\\abc.set",
         "box OK", "command 121", "box Yes", "command 152", "file c:\\abc.set", "box OK", "list"});
    // A path with a blank is written in quotes, so that it reads back as one word.
    EXPECT_EQ(box.readFile(box.home() + "/abc.set"),
              QByteArray("#VelloraSetTag\r\nc:\\c.txt\r\n\"c:\\my file.txt\"\r\nc:\\a.txt\r\n"));
    EXPECT_EQ(log.filter(QRegularExpression("^file ")),
              (QStringList{"file Save a Set -> c:\\abc.set", "file Load a Set -> c:\\abc.set"}));
    // The filter leaves out the question asked when the List was cleared between saving and
    // loading.
    EXPECT_EQ(boxes(log).filter("Set "),
              (QStringList{infoBox("Set saved with success !", "Save a Set"),
                           infoBox("Set loaded with success !", "Load a Set")}));
    EXPECT_EQ(log.filter(QRegularExpression("^status ")),
              (QStringList{"status Saving in progress...", "status Ready.",
                           "status Loading in progress...", "status Ready."}));
    EXPECT_EQ(lastList(log).names, (QStringList{"c.txt", "my", "a.txt"}));
}

struct SetCase {
    const char *name;
    QByteArray content;
    // Chooses which of the two boxes is expected. A Set counts as loaded when the tag is right and
    // at least one word follows it, even if no file by that name exists.
    bool loaded;
    QStringList names; // the List afterwards (it holds d.txt before)
};

class SetReadTest : public ListTest, public ::testing::WithParamInterface<SetCase> {};

// Both outcomes open exactly one box, so the same script with a single "box OK" serves all cases.
TEST_P(SetReadTest, LoadsWordsNotLines)
{
    const SetCase &c = GetParam();
    box.writeFile(box.home() + "/in.set", c.content);
    const QStringList log = runScript({"drop c:\\d.txt", "command 152", "file c:\\in.set", "box OK", "list"});
    const QString expected =
        c.loaded ? infoBox("Set loaded with success !", "Load a Set")
                 : "box Load a Set|The file \"c:\\in.set\" is not a Vellora Set file !|"
                   "exclamation|OK -> OK";
    EXPECT_EQ(boxes(log), QStringList{expected});
    EXPECT_EQ(lastList(log).names, c.names);
}

// Any blank, tab or line end separates words. The word of 303 characters is skipped and reading
// goes on with c:\c.txt behind it. A closing quote ends its word even without a blank after it,
// and an unclosed quote runs to the end of the content. The tag must match in full and in case,
// otherwise d.txt stays. TagOnly is refused too, yet leaves the List empty: the old entries are
// gone once the tag is accepted.
INSTANTIATE_TEST_SUITE_P(
    Sets, SetReadTest,
    ::testing::Values(
        SetCase{"OneLine", "#VelloraSetTag c:\\a.txt\tc:\\b.txt\n", true, {"a.txt", "b.txt"}},
        SetCase{"UnixLines", "#VelloraSetTag\nc:\\e.txt\n\n  c:\\a.txt", true, {"e.txt", "a.txt"}},
        SetCase{"MissingFilesSkipped", "#VelloraSetTag\r\nc:\\gone.txt\r\nc:\\b.txt\r\n", true, {"b.txt"}},
        SetCase{"AllVanished", "#VelloraSetTag\r\nc:\\gone.txt\r\n", true, {}},
        SetCase{"OverlongWord", "#VelloraSetTag\r\nc:\\" + QByteArray(300, 'x') + " c:\\c.txt\r\n",
                true, {"c.txt"}},
        SetCase{"QuotedPaths", "#VelloraSetTag \"c:\\a.txt\"\r\n\"c:\\b.txt\"c:\\c.txt \"c:\\e.txt",
                true, {"a.txt", "b.txt", "c.txt", "e.txt"}},
        SetCase{"TagOnly", "#VelloraSetTag\r\n", false, {}},
        SetCase{"WrongTag", "#VelloraSet\r\nc:\\a.txt\r\n", false, {"d.txt"}},
        SetCase{"TagInCapitals", "#VELLORASETTAG\r\nc:\\a.txt\r\n", false, {"d.txt"}},
        SetCase{"Empty", "", false, {"d.txt"}}),
    [](const auto &info) { return std::string(info.param.name); });

// Lower case is how the List keeps a path, unless here, where case counts, the
// lower-case spelling is another file: then the file dropped is the file taken.
TEST_F(ListTest, LowerCaseNeverSwitchesToAnotherFile)
{
    // The two twins differ in length, 15 bytes against 7, so the size column shows which of them
    // was taken. Single.TXT has no lower-case neighbour and is therefore listed in lower case.
    box.writeFile(box.home() + "/Twin.TXT", "the one dropped");
    box.writeFile(box.home() + "/twin.txt", "another");
    box.writeFile(box.home() + "/Single.TXT", "alone");
    const QStringList log = runScript({"drop c:\\Twin.TXT c:\\Single.TXT", "list"});
    EXPECT_EQ(lastList(log).names, (QStringList{"Twin.TXT", "single.txt"}));
    EXPECT_TRUE(log.filter("entry Twin.TXT").value(0).contains(" 15 ")) << log.join('\n').toStdString();
}

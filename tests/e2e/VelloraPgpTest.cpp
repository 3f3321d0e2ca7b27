// Encrypt, Decrypt and Sign / Check of the List's files end to end: vellora runs the
// real pgp.exe in its DOS window, driven by the script; GnuPG reads what came out.
#include "PgpFixture.h"

#include "platform/windows/windows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <functional>

using namespace e2e;

namespace {

// Tests append further settings to this text. That works because it ends with a line end and
// [Settings] is its last section.
const QByteArray kIni = "[Settings]\r\nDropPrompt=0\r\nCheckPassword=0\r\n";
const QString kPgp = "exec c:\\pgp\\pgp.exe";
// Answers the pass phrase dialog for the key: types into control 125 and presses 141.
const QString kKeyPassLine = QString("PASSWORD1_DIALOG 125=%1 press 141").arg(kKeyPass);

// The caption comes first here and has no default; swapped arguments would still compile, and the
// comparison would fail.
QString infoBox(const QString &caption, const QString &text)
{
    return "box " + caption + "|" + text + "|information|OK -> OK";
}

// The prepare and check functions of the cases take this type by reference and reach the box
// through it from outside the class.
class PgpTest : public PgpFixture {};

} // namespace

// Three of five files encrypted to the key and signed, in Batch mode: one dialog for
// all, each file's command line in its documented shape, GnuPG decrypts and verifies
// each, and only their entries leave the List.
TEST_F(PgpTest, BatchSignedEncryptionOfThreeFiles)
{
    // Each text names its file, so the decrypted output also shows that no file was taken for
    // another.
    for (const char *name : {"a", "b", "c", "d", "e"})
        write(QString("%1.txt").arg(name), QByteArray("text of ") + name + "\n");
    // The indices 0, 2 and 4 pick a, c and e. One options dialog, one recipient dialog and one
    // pass phrase are scripted for all three files, so a second prompt would find no answer.
    const QStringList log = runVellora(
        {dropLine({"c:\\a.txt", "c:\\b.txt", "c:\\c.txt", "c:\\d.txt", "c:\\e.txt"}), "select 0 2 4",
         "command 110", "ENCRYPT_DIALOG 203=1 press 232",
         "FILEENCS_DIALOG 285=kh \"286=Key Holder <kh@example.org>\" press 141", kKeyPassLine,
         "box OK", "list", "quit"},
        kIni);
    EXPECT_EQ(log.filter("dialog ENCRYPT_DIALOG"),
              QStringList{"dialog ENCRYPT_DIALOG \"Encryption of the highlighted files.\" -> press 232"});
    QStringList expected;
    // Of the typed recipient only the part from "<" on reaches the command line. In -esa the e
    // encrypts, the s signs and the a, set through 203, asks for ASCII armor. The pass phrase
    // after -z is logged as "***", so the log never shows it.
    for (const char *name : {"a", "c", "e"})
        expected << kPgp + QString(" -esa c:\\%1.txt \"<kh@example.org>\" -u \"kh\" -z \"***\"").arg(name);
    EXPECT_EQ(pgpExecs(log), expected);
    EXPECT_EQ(boxes(log), QStringList{infoBox("Encryption", "Encryption completed !")});
    // Armored output has the extension .asc. Each file is decrypted and its signature verified
    // separately, since one good file would say nothing about the other two.
    for (const char *name : {"a", "c", "e"}) {
        const GpgResult r = gpg({"-d", home() + QString("/%1.asc").arg(name)});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, QByteArray("text of ") + name + "\n");
        EXPECT_TRUE(r.err.contains("Good signature from \"Key Holder")) << r.err.toStdString();
    }
    // No "*" follows the names: the entries left behind were not selected before and must not
    // become so.
    EXPECT_EQ(lastList(log), (QStringList{"b.txt", "d.txt"}));
    EXPECT_TRUE(log.contains("status Encryption of c:\\e.txt in progress..."));
    // pgp.pif lay beside pgp.exe only while PGP ran.
    EXPECT_TRUE(QFile::exists(programDir + "/pgp.pif"));
    EXPECT_FALSE(QFile::exists(box.pgpDir() + "/pgp.pif"));
}

struct Shape {
    // Becomes part of the test's name, so it has to be unique among the cases and made of letters
    // and digits.
    const char *name;
    // Runs before vellora starts, so the file exists by the time the script drops it.
    std::function<void(PgpTest &)> prepare; // writes the input file(s)
    QStringList script;                      // after the drop, before the completion box
    // Starts with a blank, because it is appended directly to the program's path.
    QString exec;                            // the one pgp.exe command line, after "exec "
    // Split at the "|", so neither the caption nor the text may contain one.
    const char *completion;                  // caption|text
    // Runs after vellora has ended, when the output files are complete.
    std::function<void(PgpTest &)> check;    // what came out, read by GnuPG
};
// The cases start their operation by the button, the menu item or the system-menu
// item: 110/156/190, 111/157/191 and 232/158/192 are the same commands.

void PrintTo(const Shape &shape, std::ostream *os) { *os << shape.name; }

// The fixture of the PGP tests with a Shape as its parameter; each case gets a new box and its own
// run of vellora.
class ShapeTest : public PgpTest, public ::testing::WithParamInterface<Shape> {};

TEST_P(ShapeTest, CommandLineAndOutput)
{
    const Shape &c = GetParam();
    c.prepare(*this);
    QStringList script = c.script;
    script << "box OK" << "list" << "quit";
    // A script that begins with "drop" runs without the drop prompt. One that begins otherwise, as
    // the DROP_DIALOG case does with its bare "select", runs with DropPrompt=1, so that the dialog
    // it answers appears.
    const bool dropDialog = !c.script.front().startsWith("drop");
    const QStringList log = runVellora(
        script, dropDialog ? QByteArray("[Settings]\r\nDropPrompt=1\r\nCheckPassword=0\r\n") : kIni);
    EXPECT_EQ(pgpExecs(log), QStringList{"exec c:\\pgp\\pgp.exe" + c.exec});
    const QStringList completion = QString(c.completion).split('|');
    EXPECT_EQ(boxes(log), QStringList{infoBox(completion[0], completion[1])});
    // The case's only file was processed, so its entry has left the List.
    EXPECT_EQ(lastList(log), QStringList{});
    c.check(*this);
}

namespace {

// The CR LF line ends are deliberate test data: a binary round trip returns them byte for byte,
// while text mode does not.
const QByteArray kPlain = "first line\r\nsecond line\r\n";

void plainFile(PgpTest &t) { t.box.writeFile(t.box.home() + "/p.txt", kPlain); }

// GnuPG makes the inputs of the decryptions: the peer's messages, read by vellora.
void gpgMessage(PgpTest &t, const QString &nativeOut, const QStringList &how)
{
    // The plaintext is written to root() and not home(), so it does not stand among the files that
    // vellora reads and writes on drive c:.
    t.box.writeFile(t.box.root() + "/in.txt", kPlain);
    // One case puts its message in a subdirectory, which gpg would not create for its output file.
    QDir().mkpath(QFileInfo(nativeOut).absolutePath());
    const GpgResult r = gpg(how + QStringList{"-o", nativeOut, t.box.root() + "/in.txt"});
    // A failed ASSERT returns only from this helper; the test itself goes on and fails again later
    // for want of its input.
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
}

} // namespace

// The exec strings show how options become letters: 203 gives a, 204 gives t, 233 gives w and 234
// gives m. The button gives the start: 230 conventional -c, 231 unsigned -e. So 204 and 234 with
// button 231 make -etm. With conventional encryption 234 adds nothing: 233, 203 and 234 make only
// -cwa. A recipient field with two words, "kh Holder", becomes two quoted arguments.
INSTANTIATE_TEST_SUITE_P(
    Pgp, ShapeTest,
    ::testing::Values(
        Shape{"ConventionalWipeArmor", plainFile,
              {"drop c:\\p.txt", "command 190", "ENCRYPT_DIALOG 233=1 203=1 234=1 press 230",
               QString("PASSWORD2_DIALOG 125=%1 126=%1 press 141").arg(kConventionalPass)},
              " -cwa c:\\p.txt -z \"***\"", "Encryption|Encryption completed !",
              [](PgpTest &t) {
                  EXPECT_FALSE(QFile::exists(t.box.home() + "/p.txt")) << "w wipes the plaintext";
                  // The armored output is p.asc; without the a it would be p.pgp, as in the next
                  // case.
                  const GpgResult r = gpg({"-d", t.box.home() + "/p.asc"}, kConventionalPass);
                  EXPECT_EQ(r.out, kPlain) << r.err.toStdString();
              }},
        Shape{"UnsignedTextEyesOnlyTwoWords", plainFile,
              {"drop c:\\p.txt", "command 156", "ENCRYPT_DIALOG 204=1 234=1 press 231",
               "FILEENCU_DIALOG \"286=kh Holder\" press 141"},
              " -etm c:\\p.txt \"kh\" \"Holder\"", "Encryption|Encryption completed !",
              [](PgpTest &t) {
                  const GpgResult r = gpg({"-d", t.box.home() + "/p.pgp"});
                  // Canonical text comes back in the reader's own line ends.
                  EXPECT_EQ(r.out, QByteArray(kPlain).replace("\r", "")) << r.err.toStdString();
                  // GnuPG prints this notice for a message marked for viewing only, which is what
                  // the m asked for.
                  EXPECT_TRUE(r.err.contains("for-your-eyes-only")) << r.err.toStdString();
              }},
        // Picked from recip.lst, which the dialog has PGP list first, into the List box:
        // each item gives the part after its "<".
        Shape{"UnsignedToARecipientPickedFromTheList", plainFile,
              {"drop c:\\p.txt", "command 110", "ENCRYPT_DIALOG press 231",
               "FILEENCU_DIALOG \"284=Key Holder <kh@example.org>\" press 118",
               "FILEENCU_DIALOG press 141"},
              " -e c:\\p.txt \"kh@example.org>\"", "Encryption|Encryption completed !",
              [](PgpTest &t) {
                  const GpgResult r = gpg({"-d", t.box.home() + "/p.pgp"});
                  EXPECT_EQ(r.out, kPlain) << r.err.toStdString();
              }},
        Shape{"DecryptRecoversTheName",
              [](PgpTest &t) {
                  // The name orig.txt is stored inside the message. The -p of the command line
                  // restores it, so the output is sub/orig.txt and not sub/m, in the directory of
                  // the message.
                  gpgMessage(t, t.box.home() + "/sub/m.pgp",
                             {"-e", "-r", "kh@example.org", "--set-filename", "orig.txt"});
              },
              {"drop c:\\sub\\m.pgp", "command 111", "DECRYPT_DIALOG 243=1 press 240", kKeyPassLine},
              " -p c:\\sub\\m.pgp -z \"***\"", "Decryption|Decryption completed !",
              [](PgpTest &t) { EXPECT_EQ(t.box.readFile(t.box.home() + "/sub/orig.txt"), kPlain); }},
        Shape{"DecryptLeavesTheSignature",
              [](PgpTest &t) {
                  // Signed as well as encrypted: -d removes only the encryption, and the file s
                  // that remains must still be a signed message GnuPG can verify.
                  gpgMessage(t, t.box.home() + "/s.pgp", {"-s", "-e", "-r", "kh@example.org"});
              },
              {"drop c:\\s.pgp", "command 191", "DECRYPT_DIALOG 243=1 press 241", kKeyPassLine},
              " -d c:\\s.pgp -z \"***\"", "Decryption|Decryption completed !",
              [](PgpTest &t) {
                  const GpgResult r = gpg({"--verify", t.box.home() + "/s"});
                  EXPECT_TRUE(r.err.contains("Good signature")) << r.err.toStdString();
              }},
        Shape{"DecryptDisplaysOnly",
              [](PgpTest &t) { gpgMessage(t, t.box.home() + "/v.pgp", {"-e", "-r", "kh@example.org"}); },
              {"drop c:\\v.pgp", "command 157", "DECRYPT_DIALOG 243=1 press 242", kKeyPassLine},
              " -m c:\\v.pgp -z \"***\"", "Decryption|Decryption completed !",
              [](PgpTest &t) { EXPECT_FALSE(QFile::exists(t.box.home() + "/v")); }},
        Shape{"SignArmorTextWithoutUserId", plainFile,
              {"drop c:\\p.txt", "command 158", "SIGN_DIALOG 203=1 204=1 press 232",
               "FMSIMPLE_DIALOG press 141", kKeyPassLine},
              " -sat c:\\p.txt -z \"***\"", "Sign / Check|Action completed !",
              [](PgpTest &t) {
                  // Signing with armor gives p.asc with the text inside, so one file is enough to
                  // verify.
                  const GpgResult r = gpg({"--verify", t.box.home() + "/p.asc"});
                  EXPECT_TRUE(r.err.contains("Good signature")) << r.err.toStdString();
              }},
        Shape{"CreateCertIgnoresTheBoxes", plainFile,
              {"drop c:\\p.txt", "command 192", "SIGN_DIALOG 203=1 204=1 press 201", kKeyPassLine},
              " -sb c:\\p.txt -z \"***\"", "Sign / Check|Action completed !",
              [](PgpTest &t) {
                  // The certificate is detached, so GnuPG needs both p.sig and p.txt. The script
                  // sets 203 and 204, yet the command line has neither a nor t.
                  const GpgResult r = gpg(
                      {"--verify", t.box.home() + "/p.sig", t.box.home() + "/p.txt"});
                  EXPECT_TRUE(r.err.contains("Good signature")) << r.err.toStdString();
              }},
        Shape{"DetachCertAsksNoPassPhrase",
              [](PgpTest &t) { gpgMessage(t, t.box.home() + "/s.pgp", {"-s"}); },
              {"drop c:\\s.pgp", "command 232", "SIGN_DIALOG press 202"}, " -b c:\\s.pgp",
              "Sign / Check|Action completed !",
              [](PgpTest &t) {
                  // -b splits the signed message into the certificate s.sig and the contents s.
                  // Nothing is signed anew, so no pass phrase dialog is scripted and no -z is
                  // expected.
                  const GpgResult r = gpg(
                      {"--verify", t.box.home() + "/s.sig", t.box.home() + "/s"});
                  EXPECT_TRUE(r.err.contains("Good signature")) << r.err.toStdString();
              }},
        Shape{"DroppedFileSignsWithTheTypedUserId", plainFile,
              {"select", "drop c:\\p.txt", "DROP_DIALOG press 232", "SIGN_DIALOG press 232",
               "FMSIMPLE_DIALOG 220=kh press 141", kKeyPassLine},
              " -s c:\\p.txt -z \"***\" -u \"kh\"", "Sign / Check|Action completed !",
              [](PgpTest &t) {
                  const GpgResult r = gpg({"--verify", t.box.home() + "/p.pgp"});
                  EXPECT_TRUE(r.err.contains("Good signature")) << r.err.toStdString();
              }}),
    [](const auto &info) { return std::string(info.param.name); });

struct RunCase {
    const char *name;
    // Written as ProcessMode=1, where each file gets its own dialogs; false writes ProcessMode=0,
    // where one set of dialogs serves all files.
    bool oneByOne;
    const char *select;    // the script's select line, or "" for none
    QStringList dialogs;   // the lines after "command 232"
    // Names without extension, in the order in which PGP is run for them.
    QStringList signedFiles;
    // Whether the completion box is expected, and so whether the script answers one. In the cases
    // below it is true where at least one file was signed.
    bool completion;
    // Names with "*" appended to the entries that are still selected.
    QStringList listAfter;
};

void PrintTo(const RunCase &c, std::ostream *os) { *os << c.name; }

class RunTest : public PgpTest, public ::testing::WithParamInterface<RunCase> {};

// Create Cert. over a, b and c: which files get a certificate, which entries stay
// and which stay selected, when a dialog is cancelled or stopped.
TEST_P(RunTest, CancelAndStop)
{
    const RunCase &c = GetParam();
    for (const char *name : {"a", "b", "c"})
        write(QString("%1.txt").arg(name), name);
    QStringList script{dropLine({"c:\\a.txt", "c:\\b.txt", "c:\\c.txt"})};
    // Tests the first character, so the empty string adds no "select" line and the run starts with
    // nothing selected.
    if (*c.select)
        script << c.select;
    script << "command 232" << c.dialogs;
    if (c.completion)
        script << "box OK";
    script << "list" << "quit";
    const QStringList log = runVellora(
        script, kIni + (c.oneByOne ? "ProcessMode=1\r\n" : "ProcessMode=0\r\n"));
    QStringList execs;
    for (const QString &name : c.signedFiles)
        execs << kPgp + " -sb c:\\" + name + ".txt -z \"***\"";
    EXPECT_EQ(pgpExecs(log), execs);
    // Checks both directions: a signed file must have its certificate, and a cancelled or never
    // reached file must have none.
    for (const char *name : {"a", "b", "c"})
        EXPECT_EQ(QFile::exists(home() + QString("/%1.sig").arg(name)),
                  c.signedFiles.contains(QString(name)))
            << name;
    EXPECT_EQ(boxes(log), c.completion ? QStringList{infoBox("Sign / Check", "Action completed !")}
                                       : QStringList{});
    EXPECT_EQ(lastList(log), c.listAfter);
}

// Creates a certificate with 201, which then needs the pass phrase; kCancel presses 127 in the
// same dialog.
const QString kCreate = "SIGN_DIALOG press 201";
const QString kCancel = "SIGN_DIALOG press 127";

// Cancelling the options or the pass phrase of the second file skips only that file: a and c are
// signed, and b stays with its selection as it was. Button 280 stops the run, so c is never asked
// about and stays too. Button 2 in the user ID prompt on the first file also ends the run, with
// nothing signed and no completion box. With nothing selected all three files are processed. In
// Batch mode one cancel covers the whole run.
INSTANTIATE_TEST_SUITE_P(
    Pgp, RunTest,
    ::testing::Values(
        RunCase{"CancelOnTheSecond", true, "select 0 1 2",
                {kCreate, kKeyPassLine, kCancel, kCreate, kKeyPassLine}, {"a", "c"}, true, {"b.txt*"}},
        RunCase{"NothingSelectedCancelOnTheSecond", true, "",
                {kCreate, kKeyPassLine, kCancel, kCreate, kKeyPassLine}, {"a", "c"}, true, {"b.txt"}},
        RunCase{"StopOnTheSecond", true, "select 0 1 2",
                {kCreate, kKeyPassLine, "SIGN_DIALOG press 280"}, {"a"}, true, {"b.txt*", "c.txt*"}},
        RunCase{"PassPhraseCancelledOnTheSecond", true, "select 0 1 2",
                {kCreate, kKeyPassLine, kCreate, "PASSWORD1_DIALOG press 127", kCreate, kKeyPassLine},
                {"a", "c"}, true, {"b.txt*"}},
        RunCase{"UserIdPromptCancelledOnTheFirst", true, "select 0 1 2",
                {"SIGN_DIALOG press 232", "FMSIMPLE_DIALOG press 2"}, {}, false,
                {"a.txt*", "b.txt*", "c.txt*"}},
        RunCase{"BatchTwoOfThree", false, "select 0 2", {kCreate, kKeyPassLine}, {"a", "c"}, true,
                {"b.txt"}},
        RunCase{"BatchCancelled", false, "", {kCancel}, {}, false, {"a.txt", "b.txt", "c.txt"}}),
    [](const auto &info) { return std::string(info.param.name); });

// Cancel in the recipient dialog comes back to the options; Cancel there ends it.
TEST_F(PgpTest, RecipientCancelReturnsToTheOptions)
{
    write("a.txt", "a");
    // The answers follow the way back: 231 opens the recipient dialog, 2 leaves it, and the
    // options dialog must appear a second time to take the 127.
    const QStringList log = runVellora({"drop c:\\a.txt", "command 110", "ENCRYPT_DIALOG press 231",
                                        "FILEENCU_DIALOG press 2", "ENCRYPT_DIALOG press 127", "list",
                                        "quit"},
                                       kIni);
    EXPECT_EQ(log.filter(QRegularExpression("^dialog ")),
              (QStringList{"dialog ENCRYPT_DIALOG \"Encryption of the highlighted file.\" -> press 231",
                           "dialog FILEENCU_DIALOG \"Unsigned Encryption\" -> press 2",
                           "dialog ENCRYPT_DIALOG \"Encryption of the highlighted file.\" -> press 127"}));
    EXPECT_EQ(pgpExecs(log), QStringList{});
    EXPECT_EQ(lastList(log), QStringList{"a.txt"});
}

// With KeepList the List is saved before and read back after: files that are still
// there come back (as a Set reads back, in reverse order), a wiped plaintext does not.
TEST_F(PgpTest, KeepListDropsOnlyVanishedFiles)
{
    for (const char *name : {"a", "b", "c"})
        write(QString("%1.txt").arg(name), name);
    // The first run reads the List back as c, b, a, so "select 2" now means a.txt. Its encryption
    // with 233 wipes the plaintext. The List saved before that run comes back reversed again, as
    // a, b, c, and without the vanished a.txt it is b, c.
    const QStringList log = runVellora(
        {dropLine({"c:\\a.txt", "c:\\b.txt", "c:\\c.txt"}), "select 0 1", "command 232", kCreate,
         kKeyPassLine, "box OK", "list", "select 2", "command 110",
         "ENCRYPT_DIALOG 233=1 press 231", "FILEENCU_DIALOG 286=kh press 141", "box OK", "list",
         "quit"},
        kIni + "KeepList=1\r\n");
    EXPECT_EQ(pgpExecs(log), (QStringList{kPgp + " -sb c:\\a.txt -z \"***\"",
                                          kPgp + " -sb c:\\b.txt -z \"***\"",
                                          kPgp + " -ew c:\\a.txt \"kh\""}));
    // Marks the header of the listing after the first operation. An absent line gives -1, which
    // the ASSERT stops before it is used as a position.
    const int first = static_cast<int>(log.indexOf("list 3"));
    ASSERT_GE(first, 0);
    // Cuts the log after the header and its three entries, four lines in all, so that lastList
    // sees the first listing and not the final one.
    EXPECT_EQ(lastList(log.mid(0, first + 4)), (QStringList{"c.txt", "b.txt", "a.txt"}));
    EXPECT_EQ(lastList(log), (QStringList{"b.txt", "c.txt"}));
    // The file that holds the List during the operation must be gone afterwards.
    EXPECT_FALSE(QFile::exists(programDir + "/~fldump.tmp"));
    // The plaintext itself is wiped, so the encrypted file has to be shown to hold its contents.
    EXPECT_TRUE(gpg({"-d", home() + "/a.pgp"}).out == "a");
}

// Check runs through vellora.bat, which holds the window open at its pause and is
// gone when the window has closed.
TEST_F(PgpTest, CheckRunsThroughTheBatchFile)
{
    // PGP checks s.sig against the file of the same name without extension.
    write("s", kPlain);
    // The certificate is made by GnuPG, so the check by PGP does not depend on a signature made by
    // vellora.
    ASSERT_EQ(gpg({"--detach-sign", "-o", home() + "/s.sig", home() + "/s"}).exitCode, 0);
    box.writeIni(kIni);
    // No "quit" and no answer to the completion box yet: the batch file can be read only while the
    // window waits at its pause, so the rest of the script is appended later.
    box.writeScript({"drop c:\\s.sig", "command 232", "SIGN_DIALOG press 200"});
    QProcess *vellora = box.start(programDir + "/vellora");
    const QString batch = programDir + "/vellora.bat";
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(batch); }));
    // The DOS side sees the Unix root as drive z:, so the directory gets that prefix and
    // backslashes.
    QString dosProgramDir = "z:" + programDir;
    dosProgramDir.replace('/', '\\');
    // Three lines: the check, the pause that keeps the verdict visible, and a del with which the
    // batch file removes itself. Its own path must be complete there, or the del would miss it.
    EXPECT_EQ(box.readFile(batch),
              ("@c:\\pgp\\pgp.exe c:\\s.sig\r\n@pause\r\n@del " + dosProgramDir + "\\vellora.bat").toUtf8());
    // PGP's verdict stays on the screen until a key is pressed.
    for (const char *line : {"type", "box OK", "list", "quit"})
        box.appendScript(line);
    const Sandbox::Result r = Sandbox::finish(vellora, 120000);
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0);
    const QStringList log = box.log();
    // The log names the batch file as the program started, not pgp.exe, so pgpExecs would not be
    // the way to look for this run.
    EXPECT_TRUE(log.contains("exec vellora.bat")) << log.join('\n').toStdString();
    EXPECT_EQ(boxes(log), QStringList{infoBox("Sign / Check", "Action completed !")});
    EXPECT_FALSE(QFile::exists(batch));
    EXPECT_EQ(lastList(log), QStringList{});
}

// A command line that would not fit its 256 characters never reaches PGP: the
// recipients given are longer than the room left after the path.
TEST_F(PgpTest, OverlongCommandLineIsRefused)
{
    write("a.txt", "a");
    // 242 characters. With "-e c:\a.txt " taking 12 and the quoted recipient 244, the arguments
    // alone come to 256, which is over the 255 allowed even before the program's path is counted.
    const QString recipient = "kh" + QString(240, 'x');
    const QStringList log = runVellora({"drop c:\\a.txt", "command 110", "ENCRYPT_DIALOG press 231",
                                        "FILEENCU_DIALOG 286=" + recipient + " press 141", "box OK",
                                        "list", "quit"},
                                       kIni);
    EXPECT_EQ(pgpExecs(log), QStringList{});
    EXPECT_EQ(boxes(log),
              QStringList{"box Encryption|Can't process c:\\a.txt\\nThe PGP command line would be "
                          "longer than 255 characters: the path or the recipients are too long."
                          "|stop|OK -> OK"});
    // The refused file was not processed, so its entry stays; no output file may appear either.
    EXPECT_EQ(lastList(log), QStringList{"a.txt"});
    EXPECT_FALSE(QFile::exists(home() + "/a.pgp"));
}

// Without its DOS window PGP cannot start: no success is reported, the file stays.
TEST(PgpStart, NoDosWindowIsReported)
{
    Sandbox box;
    // vellora runs from a directory that holds only the files named here, so what it would
    // otherwise use to open the DOS window is absent.
    const QString dir = box.isolatedProgramDirectory({"vellora", "libvellkit.so", "pgp.pif", "vellora.pif"});
    box.writeFile(box.home() + "/a.txt", "a");
    box.writeIni(kIni);
    // Button 202 needs no pass phrase, so the one box to answer is the report of the failure.
    box.writeScript({"drop c:\\a.txt", "command 232", "SIGN_DIALOG press 202", "box OK", "list", "quit"});
    const Sandbox::Result r = box.run(dir + "/vellora");
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0);
    const QStringList log = box.log();
    EXPECT_EQ(PgpTest::boxes(log),
              QStringList{"box Sign / Check|Can't process c:\\a.txt\\nPGP could not be started: its DOS "
                          "window did not open.|stop|OK -> OK"});
    EXPECT_EQ(PgpTest::lastList(log), QStringList{"a.txt"});
    // pgp.pif must be back or still in the program directory after a failed start, or the next
    // operation would not find it.
    EXPECT_TRUE(QFile::exists(dir + "/pgp.pif"));
}

// "Don't Close" in the settings: PGP's window stays after a real run, as the
// inactive window of the 1996 desktop, and the operation still ends.
TEST_F(PgpTest, DontCloseLeavesTheInactiveWindow)
{
    write("p.txt", kPlain);
    // The test process itself looks for windows and closes one further down, so it enters the
    // runtime before vellora starts.
    box.enterRuntime();
    box.writeIni(kIni);
    // The option is set through the settings dialog, not the ini, so its way from the dialog into
    // the run is tested too. The script ends with "list" and no "quit", which keeps vellora
    // running while the window is examined.
    box.writeScript({"command 115", "SETTINGS_DIALOG 137=1 press 141", "drop c:\\p.txt", "command 190",
                     "ENCRYPT_DIALOG press 230",
                     QString("PASSWORD2_DIALOG 125=%1 126=%1 press 141").arg(kConventionalPass), "box OK", "list"});
    QProcess *vellora = box.start(programDir + "/vellora");
    // "list" stands after the answer to the completion box, so once its line is logged the
    // operation has ended, although PGP's window is still open.
    ASSERT_TRUE(waitUntil([&] { return !box.log().filter("list ").isEmpty(); }, 120000))
        << box.log().join('\n').toStdString();
    // The title tells the two states apart: the inactive window must be there, and none may still
    // carry the plain title of a running PGP.
    const platform::windows::Hwnd inactive = platform::windows::findWindow("Inactive Pretty Good Privacy");
    EXPECT_NE(inactive, 0u);
    EXPECT_EQ(platform::windows::findWindow("Pretty Good Privacy"), 0u);
    // Nothing else closes this window, since the setting keeps it open; the test does so before it
    // lets vellora quit.
    platform::windows::postClose(inactive);
    box.appendScript("quit");
    EXPECT_TRUE(Sandbox::finish(vellora, 60000).finished);
    EXPECT_EQ(box.readFile(programDir + "/pgp.pif").at(99), '\x00');
    EXPECT_TRUE(gpg({"-d", home() + "/p.pgp"}, kConventionalPass).out == kPlain);
    EXPECT_TRUE(box.log().contains(infoBox("Encryption", "Encryption completed !"))) << box.log().join('\n').toStdString();
}

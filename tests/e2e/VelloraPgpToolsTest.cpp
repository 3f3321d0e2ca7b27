// The PGP and Help menus end to end: keyring backup and restore with the start-up
// reminder on faked dates, the DOS prompt, Stay Tuned and the help's links.
#include "ToolsSandbox.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using e2e::ToolsSandbox;

namespace {

// A logged box reads title, text, icon, then the buttons with the answer given, parted by bars.
// Comparing the whole line therefore checks the wording, the icon and the buttons together.
const QString kBackupDone = "box Backup Keyrings|Backup complete with success.|information|OK -> OK";
const QString kBackupFailed = "box Backup Keyrings|An error occured. Backup incomplete !|stop|OK -> OK";
// This and kDisable stop after the arrow, so that each case appends the answer it gives. The
// doubled backslash stands for the two characters \n, since the log keeps a box on one line.
const QString kReminder = "box Vellora|Your last keyrings backup occured more than 30 days ago.\\n"
                          "Do you want to make backup now ?|question|YesNoCancel -> ";
const QString kDisable = "box Vellora|Do you want to disable the automatic reminder ?|question|YesNo -> ";
const QString kBadDate = "box Vellora|Your date is incorrectly set !|stop|OK -> OK";

class PgpTools : public ::testing::Test {
protected:
    // Called by the tests that need a key pair, before the program starts. The CR LF and the
    // control bytes in the secret ring would expose a copy that translates text.
    void rings()
    {
        box.writeFile(box.pgpDir() + "/secring.pgp", "secret ring bytes\r\n\x01\x02");
        box.writeFile(box.pgpDir() + "/pubring.pgp", "public ring bytes\x00\xff");
    }
    ToolsSandbox box;
};

TEST_F(PgpTools, BackupToTheRemovableDriveRecordsTheDay)
{
    rings();
    // The script lines are answers in the order in which the program asks: the command, the drive
    // dialog, then the result box. The last argument is the faked date that LastBackup is worked
    // out from.
    const QStringList log = box.runScript({"command 175", "SELDRV_DIALOG 271=A: press 141", "box OK"}, {}, "2026-12-22");
    EXPECT_EQ(box.readFile(box.driveA() + "/secring.pgp"), box.readFile(box.pgpDir() + "/secring.pgp"));
    EXPECT_EQ(box.readFile(box.driveA() + "/pubring.pgp"), box.readFile(box.pgpDir() + "/pubring.pgp"));
    EXPECT_TRUE(log.contains("dialog SELDRV_DIALOG \"Backup Keyrings...\" -> press 141")) << log.join('\n').toStdString();
    EXPECT_EQ(ToolsSandbox::boxes(log), QStringList{kBackupDone});
    // Days are counted with 1996-01-01 as day 1. The years 1996 to 2025 hold 10958 days and 22
    // December 2026 is day 356 of its year: 10958 + 356 = 11314.
    EXPECT_EQ(box.iniValue("LastBackup"), "11314");

    // A missing public ring: the library's error, and no day written.
    QFile::remove(box.pgpDir() + "/pubring.pgp");
    // The later date matters: a day written by mistake would be 11333, so finding 11314 again
    // proves that the failed backup left the entry alone. The 19 days between are also too few for
    // the reminder, which would add a box.
    const QStringList failed = box.runScript({"command 175", "SELDRV_DIALOG 271=A: press 141", "box OK"}, {}, "2027-01-10");
    EXPECT_EQ(ToolsSandbox::boxes(failed), QStringList{kBackupFailed});
    EXPECT_EQ(box.iniValue("LastBackup"), "11314");

    // Cancel in the drive dialog: nothing at all.
    const QStringList cancelled = box.runScript({"command 176", "SELDRV_DIALOG press 127"});
    EXPECT_TRUE(ToolsSandbox::boxes(cancelled).isEmpty());
}

TEST_F(PgpTools, RestoreReplacesNothingWithoutBothRings)
{
    rings();
    // Only half of the pair is on the drive, so the restore has to notice the missing public ring
    // before it replaces the secret one.
    box.writeFile(box.driveA() + "/secring.pgp", "older secret ring");
    QStringList log = box.runScript({"command 176", "SELDRV_DIALOG 271=A: press 141", "box OK"});
    EXPECT_EQ(ToolsSandbox::boxes(log),
              QStringList{"box Restore Keyrings|An error occured. Restore incomplete !|stop|OK -> OK"});
    EXPECT_EQ(box.readFile(box.pgpDir() + "/secring.pgp"), QByteArray("secret ring bytes\r\n\x01\x02"));

    // With the pair complete, the same script now succeeds, which shows that the missing file
    // alone caused the refusal above.
    box.writeFile(box.driveA() + "/pubring.pgp", "older public ring");
    log = box.runScript({"command 176", "SELDRV_DIALOG 271=A: press 141", "box OK"});
    EXPECT_EQ(ToolsSandbox::boxes(log),
              QStringList{"box Restore Keyrings|Restore complete with success.|information|OK -> OK"});
    EXPECT_EQ(box.readFile(box.pgpDir() + "/secring.pgp"), "older secret ring");
    EXPECT_EQ(box.readFile(box.pgpDir() + "/pubring.pgp"), "older public ring");
    // A restored secret ring must not be readable or writable by group or others, whatever the
    // permissions of the copy on the drive.
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                        QFileDevice::WriteOther;
    EXPECT_EQ(QFile::permissions(box.pgpDir() + "/secring.pgp") & others, QFileDevice::Permissions{});
}

// The drive dialog offers the removable drives only; none gives an empty list, and
// an Ok on it backs up nothing.
TEST_F(PgpTools, DriveDialogWithoutRemovableDrives)
{
    rings();
    // D: is the directory that served as A: before, now marked fixed. A copy that went there in
    // spite of the mark would show up in the listing below.
    box.setEnv("VELLORA_DRIVES", "C=" + box.home() + ";D=" + box.driveA() + ",fixed");
    const QStringList log = box.runScript({"command 175", "SELDRV_DIALOG press 141", "box OK"});
    EXPECT_EQ(ToolsSandbox::boxes(log), QStringList{kBackupFailed});
    EXPECT_TRUE(QDir(box.driveA()).entryList(QDir::Files).isEmpty());
    // The home directory is the root of C:, where a copy made without a chosen drive could end up.
    EXPECT_FALSE(QFile::exists(box.home() + "/secring.pgp"));
}

TEST_F(PgpTools, ReminderAtStart)
{
    rings();
    // One start of the program: the faked date and the stored day go in, with the scripted answers
    // and the switches; the boxes and the stored day afterwards are compared.
    struct Case {
        const char *name;
        QString date;
        QByteArray lastBackup;
        QStringList answers;
        QStringList args;
        QStringList boxes;
        QByteArray lastBackupAfter;
    };
    // The reminder needs more than 30 days: on day 11314 a backup of day 11284 is 30 days old and
    // stays silent, one of 11283 is 31 and asks. Likewise 1997-03-05 is day 366 + 64 = 430. The
    // count must fit a signed 16-bit number: 2085-09-16 is day 32767, the next day would be 32768
    // and is reported as a bad date, as is a date before 1996.
    const QList<Case> cases = {
        {"thirty days", "2026-12-22", "11284", {}, {}, {}, "11284"},
        {"thirty-one days, No", "2026-12-22", "11283", {"box No"}, {}, {kReminder + "No"}, "11283"},
        {"Yes backs up", "2026-12-22", "11283", {"box Yes", "SELDRV_DIALOG 271=A: press 141", "box OK"}, {},
         {kReminder + "Yes", kBackupDone}, "11314"},
        {"Cancel, Yes turns it off", "2026-12-22", "11283", {"box Cancel", "box Yes"}, {},
         {kReminder + "Cancel", kDisable + "Yes"}, "0"},
        {"Cancel, No", "2026-12-22", "11283", {"box Cancel", "box No"}, {}, {kReminder + "Cancel", kDisable + "No"},
         "11283"},
        {"never with 0", "2026-12-22", "0", {}, {}, {}, "0"},
        {"day 430 after day 400", "1997-03-05", "400", {}, {}, {}, "400"},
        {"day 431 after day 400", "1997-03-06", "400", {"box No"}, {}, {kReminder + "No"}, "400"},
        // The switch's command comes first: it finds no text on the clipboard.
        {"also with a switch", "2026-12-22", "11283", {"box OK", "box No"}, {"/sc"}, {kReminder + "No"}, "11283"},
        {"1995", "1995-06-01", "400", {"box OK"}, {}, {kBadDate}, "400"},
        {"past the 16-bit day count", "2085-09-17", "400", {"box OK"}, {}, {kBadDate}, "400"},
        {"the last 16-bit day", "2085-09-16", "32766", {}, {}, {}, "32766"},
    };
    for (const Case &c : cases) {
        // The sandbox is shared by all the cases, so the whole ini is rewritten each time;
        // otherwise the day stored by one case would decide the next.
        box.writeIni("[Settings]\r\nLastBackup=" + c.lastBackup + "\r\n");
        const QStringList log = box.runScript(c.answers, c.args, c.date);
        // The filter drops the Sign Clipboard box that the /sc case also logs, and keeps the
        // reminder, its follow-up, the date error and the backup result.
        EXPECT_EQ(ToolsSandbox::boxes(log).filter(QRegularExpression("Vellora|Backup")), c.boxes) << c.name;
        EXPECT_EQ(box.iniValue("LastBackup"), c.lastBackupAfter) << c.name;
    }
}

// vellora.bat, byte for byte, while the DOS window runs the user's shell in the PGP
// directory; gone when the shell has ended.
TEST_F(PgpTools, DosPrompt)
{
    const QString bat = box.programDir() + "/vellora.bat";
    // The second line is typed into the shell of the DOS window; the relative name f lands in
    // whatever directory that shell runs in.
    box.writeScript({"command 178", "type pwd > f"});
    // Started without waiting for its end, because the batch file has to be read while the shell
    // is still open.
    QProcess *p = box.start(box.vellora());
    QByteArray text;
    // The file f proves that the shell is up, and so that vellora.bat has been written. Reading
    // the batch file any earlier could come too soon.
    ASSERT_TRUE(e2e::waitUntil([&] { return QFile::exists(box.pgpDir() + "/f"); }));
    text = box.readFile(bat);
    // Each line ends in CR LF except the last, in which the batch file deletes itself.
    EXPECT_EQ(text, QByteArray("@cd c:\\pgp\r\n@c:\r\n@cls\r\n@echo Type \"exit\" to return to Vellora...\r\n"
                               "@command.com\r\n@del c:\\prog\\vellora.bat"));
    EXPECT_EQ(box.readFile(box.pgpDir() + "/f").trimmed(), box.pgpDir().toUtf8());
    box.appendScript("type exit");
    // Waiting before quit is sent ties the removal to the end of the shell, not to the end of the
    // program.
    EXPECT_TRUE(e2e::waitUntil([&] { return !QFile::exists(bat); }));
    box.appendScript("quit");
    const auto r = e2e::Sandbox::finish(p);
    EXPECT_TRUE(r.finished);
    EXPECT_TRUE(box.log().contains("exec vellora.bat"));
}

TEST_F(PgpTools, StayTuned)
{
    const QString bin = box.root() + "/bin";
    QDir().mkpath(bin);
    box.writeFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/opened\"\n");
    box.writeFile(bin + "/xdg-mime", "#!/bin/sh\necho browser.desktop\n");
    for (const char *name : {"/xdg-open", "/xdg-mime"})
        QFile::setPermissions(bin + name, QFile::permissions(bin + name) | QFileDevice::ExeOwner);
    const QString page = box.programDir() + "/page/tuned.htm";
    box.writeFile(page, "<html></html>");
    box.setEnv("PATH", bin + ":/usr/bin:/bin");
    QStringList log = box.runScript({"command 185"});
    EXPECT_TRUE(ToolsSandbox::boxes(log).isEmpty()) << log.join('\n').toStdString();
    // The opener is a process of its own and may still be running when the program has ended.
    EXPECT_TRUE(e2e::waitUntil([&] { return QFile::exists(bin + "/opened"); }));
    EXPECT_EQ(box.readFile(bin + "/opened"), page.toUtf8());

    const QString failed = "box Stay Tuned|Error, can't open the document. Possible cause :\\n- You don't have a Web "
                           "browser correctly installed on your system.\\n- The file \"tuned.htm\" cannot be "
                           "found.|exclamation|OK -> OK";
    // The two causes named in the box are tried one at a time: here the page exists but no opener
    // can be found, below the opener is back and the page is gone.
    box.setEnv("PATH", box.root() + "/nothing");
    log = box.runScript({"command 185", "box OK"});
    EXPECT_EQ(ToolsSandbox::boxes(log), QStringList{failed});
    box.setEnv("PATH", bin + ":/usr/bin:/bin");
    QFile::remove(page);
    log = box.runScript({"command 185", "box OK"});
    EXPECT_EQ(ToolsSandbox::boxes(log), QStringList{failed});
}

// The DOS window choice goes into pgp.pif at once with OK; the other values wait for
// Save or the exit question.
TEST_F(PgpTools, SettingsWriteTheDosWindowChoiceAtOnce)
{
    const QString pif = box.programDir() + "/pgp.pif";
    // Byte 99 of the file carries the choice: 0x10 at the outset, 0 after control 137 and 0x10
    // again after 136.
    ASSERT_EQ(box.readFile(pif).at(99), '\x10');
    // No box appears at the end, so the window choice alone does not count as an unsaved setting.
    EXPECT_TRUE(ToolsSandbox::boxes(box.runScript({"command 115", "SETTINGS_DIALOG 137=1 press 141"})).isEmpty());
    EXPECT_EQ(box.readFile(pif).at(99), '\x00');
    // Leaving with 2 instead of 141 discards the choice; had it been applied, the byte would be
    // 0x10 again.
    box.runScript({"command 115", "SETTINGS_DIALOG 136=1 press 2"});
    EXPECT_EQ(box.readFile(pif).at(99), '\x00');
    // Control 133 changes a value that is kept in the ini, which brings up the exit question.
    // Answering No leaves ProcessMode unwritten, while the byte in pgp.pif has already changed.
    const QStringList log = box.runScript({"command 115", "SETTINGS_DIALOG 136=1 133=1 press 141", "quit", "box No"});
    EXPECT_EQ(ToolsSandbox::boxes(log),
              QStringList{"box Vellora|Save settings before exiting ?|question|YesNoCancel -> No"});
    EXPECT_EQ(box.readFile(pif).at(99), '\x10');
    EXPECT_EQ(box.iniValue("ProcessMode"), QByteArray());
}

// Every link of the help file and the news page leads to an anchor or a file that exists.
TEST(HelpDocuments, EveryLinkHasItsTarget)
{
    const QString bin = ToolsSandbox::program("");
    for (const QString &doc : {bin + "VELLORA.HLP", bin + "page/tuned.htm"}) {
        QFile f(doc);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << doc.toStdString();
        const QString html = QString::fromUtf8(f.readAll());
        // Collected afresh for each document, since a link starting with # points into its own
        // page.
        QSet<QString> anchors;
        for (const auto &m : QRegularExpression("<a name=\"([^\"]+)\"").globalMatch(html))
            anchors << m.captured(1);
        for (const auto &m : QRegularExpression("(?:href|src)=\"([^\"]*)\"").globalMatch(html)) {
            const QString target = m.captured(1);
            EXPECT_FALSE(target.contains("://")) << target.toStdString();
            // Other targets are paths relative to the document's own directory, so those of
            // tuned.htm start from page. They are looked up whole: a file name followed by # and
            // an anchor would fail.
            if (target.startsWith('#'))
                EXPECT_TRUE(anchors.contains(target.mid(1))) << doc.toStdString() << " " << target.toStdString();
            else
                EXPECT_TRUE(QFile::exists(QFileInfo(doc).dir().filePath(target))) << target.toStdString();
        }
        if (doc.endsWith(".HLP")) {
            // The link check cannot notice a lost anchor that no link uses, so these are required
            // by name.
            for (const char *context : {"context-300", "context-301", "context-302", "dlg-settings", "dlg-find",
                                        "dlg-dictionary", "dlg-drive", "dlg-about", "ext-keymanager"})
                EXPECT_TRUE(anchors.contains(context)) << context;
        }
    }
}

} // namespace

// The program group's "PGP Startup Guide" is context 302 of the help as DOS text.
TEST(HelpDocuments, StartupGuideIsTheHelpsContextAsText)
{
    QFile f(ToolsSandbox::program("") + "pgpstart.txt");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Opened without text translation, so the CR LF pairs checked below are the bytes on disk.
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.startsWith("PGP Startup Guide\r\n\r\n")) << text.left(80).toStdString();
    EXPECT_TRUE(text.contains("export PGPPATH=\"$HOME/pgp\"\r\n"));
    // A single < may occur in the text; a closing tag left over from the HTML fails.
    EXPECT_FALSE(text.contains('<') && text.contains("</"));
    // Equal counts mean that every LF has its CR; one bare LF would make the first count larger.
    EXPECT_EQ(text.count("\n"), text.count("\r\n"));
}

// The recipient dialog's six variants, the last selection, ">>" and "<<", the
// list and typed forms, and the "Current user" dialog from the main window's
// current-user zone; driven through VELLORA_SCRIPT.
#include "DialogTestEnv.h"

#include "ClientArea.h"
#include "MainWindow.h"
#include "MainWindowFace.h"
#include "PgpBuffers.h"
#include "RecipientDialog.h"

#include "platform/profile/profile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

using namespace dialogtest;
namespace dlg = platform::dialogs;

namespace {

// A list whose last line has no line end; one user ID without an address.
const QByteArray kRecipList = "Key Holder <kh@example.org>\r\nOther Person <op@example.org>\r\nNo Address\r\n"
                              "Last <l@example.org>";

QString selection(const char *key)
{
    return QString::fromStdString(platform::profile::getString("Selection", key, "<none>", "vellora.ini"));
}

// The texts from top to bottom. The overload for combo boxes below has the same name, so a test
// can compare either kind of control with one list.
QStringList items(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

QStringList items(const QComboBox *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// Gives null when the control is missing and also when it is of another type, so the result can
// serve as a test for presence.
template <typename T> T *ctl(QWidget *dialog, int id)
{
    return qobject_cast<T *>(dlg::control(dialog, id));
}

QString recipientText() { return QString::fromStdString(pgp::pgpBuffers().recipientText); }
QString userIdText() { return QString::fromStdString(pgp::pgpBuffers().userIdText); }

} // namespace

// Settings, buffers and files are shared by all the tests, and a confirmed dialog leaves its
// selection in the ini file for the next one. Several tests build a second dialog to see exactly
// that.
class RecipientDialogTest : public QObject {
    Q_OBJECT
private slots:
    // The empty ini file removes the last selection, and recip.lst and config.txt are written anew
    // because a test may change them. MyName matches the first entry of the list.
    void init()
    {
        testenv::writeIni(QByteArray());
        writeFile(programDir() + "/recip.lst", kRecipList);
        writeFile(testenv::isolate() + "/home/pgp/config.txt", "MyName = \"Key Holder\"\r\n");
        auto &b = pgp::pgpBuffers();
        // All four texts start as "old", so a test can tell a text left alone from one that was
        // set to empty.
        b.recipientText = b.userIdText = b.saveOriginalPath = b.saveOutputPath = "old";
    }

    void variants()
    {
        // `controls` names the optional controls of a variant; the ids that it leaves out must be
        // absent from the dialog.
        struct Case {
            int variant;
            const char *caption;
            const char *ok;
            QList<int> controls;
            QStringList labels;
        };
        // The two sets differ in more than the user ID: one says "list" where the other says
        // "List". The comparison is exact, so they cannot share their strings.
        const QStringList encrypt = {"Fill in the list or the Recipient(s) field.", "Recipients", "List", "Recipient(s)"};
        const QStringList signedEncrypt = {"[Your User ID]", "Fill in the List or the Recipient(s) field.",
                                           "Recipients", "List", "Recipient(s)"};
        const QStringList save = {"[Save Original]", "[Save Encrypted]"};
        // The forms build on each other: signing adds 285, the clipboard adds the save fields 288
        // and 289. "&Ok" and "&OK" differ between the templates and are compared as they stand.
        const Case cases[] = {
            {1, "Sign Clipboard", "&Ok", {286, 288, 289}, {"[Your User ID]", "[Save Original]", "[Save Signed]"}},
            {2, "Unsigned Encryption", "&OK", {284, 118, 120, 287, 286}, encrypt},
            {3, "Signed Encryption", "&OK", {285, 284, 118, 120, 287, 286}, signedEncrypt},
            {4, "Clipboard Unsigned Encryption", "&OK", {284, 118, 120, 287, 286, 288, 289}, encrypt + save},
            {5, "Clipboard Signed Encryption", "&OK", {285, 284, 118, 120, 287, 286, 288, 289}, signedEncrypt + save},
            {6, "Current user", "&Ok", {290}, {"Select the current user.", "User"}},
        };
        // The union of the ids in the table. Going through all of them finds a superfluous control
        // as well as a missing one: variant 2, for example, must have 286 but not 288.
        const QList<int> all = {284, 285, 286, 287, 288, 289, 290, 118, 120};
        for (const Case &c : cases) {
            RecipientDialog dialog(c.variant, nullptr);
            QCOMPARE(dialog.windowTitle(), QString(c.caption));
            QCOMPARE(ctl<QAbstractButton>(&dialog, 141)->text(), QString(c.ok));
            QCOMPARE(ctl<QAbstractButton>(&dialog, 2)->text(), QString("&Cancel"));
            for (int id : all)
                QVERIFY2((dlg::control(&dialog, id) != nullptr) == c.controls.contains(id),
                         qPrintable(QString("%1: control %2").arg(c.variant).arg(id)));
            QCOMPARE(labelTexts(&dialog), c.labels);
            QCOMPARE(controlOutside(&dialog), QString());
            // The user IDs of recip.lst, in file order, wherever the template offers them.
            const QStringList ids = {"Key Holder <kh@example.org>", "Other Person <op@example.org>", "No Address",
                                     "Last <l@example.org>"};
            // Control 290 is left out, as it lists names without addresses and is checked in
            // currentUserFromTheMainWindow().
            for (int id : {284, 285, 286})
                if (c.controls.contains(id)) {
                    QWidget *w = dlg::control(&dialog, id);
                    auto *combo = qobject_cast<QComboBox *>(w);
                    QCOMPARE(combo ? items(combo) : items(qobject_cast<QListWidget *>(w)), ids);
                    // The combo boxes offer the list but preselect nothing, because init() has
                    // removed any last selection.
                    if (combo)
                        QVERIFY(combo->currentText().isEmpty());
                }
            // Variants 1 and 6 have neither list; ctl() then gives null and the check is passed
            // over.
            for (int id : {284, 287})
                if (auto *list = ctl<QListWidget>(&dialog, id))
                    QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
        }
    }

    // Two recipients moved over and confirmed: the list form, written last first,
    // and restored in that order by the next dialog.
    void listFormAndSelection()
    {
        // The dialog is worked by direct calls before it is run; click() carries out the button's
        // action at once, so the results can be compared on the next line.
        RecipientDialog dialog(RecipientDialog::FileUnsigned, nullptr);
        auto *all = ctl<QListWidget>(&dialog, 284);
        auto *chosen = ctl<QListWidget>(&dialog, 287);
        auto *field = ctl<QComboBox>(&dialog, 286);
        QCOMPARE(all->count(), 4);
        // Typed text is put in first to show that ">>" clears it, since recipients come either
        // from the list or from the field.
        field->setEditText("typed");
        all->item(0)->setSelected(true);
        all->item(2)->setSelected(true);
        ctl<QAbstractButton>(&dialog, 118)->click();
        QCOMPARE(items(chosen), (QStringList{"Key Holder <kh@example.org>", "No Address"}));
        QVERIFY(field->currentText().isEmpty());
        // ">>" copies: the rows lose their selection, but all four stay in the left-hand list.
        QVERIFY(all->selectedItems().isEmpty());
        QCOMPARE(all->count(), 4);
        // Again the same, and one more: only the new one is added.
        all->item(0)->setSelected(true);
        // Row 0 is already among the chosen and must not appear twice; row 1 is new and goes to
        // the end.
        all->item(1)->setSelected(true);
        ctl<QAbstractButton>(&dialog, 118)->click();
        QCOMPARE(items(chosen), (QStringList{"Key Holder <kh@example.org>", "No Address", "Other Person <op@example.org>"}));
        // "<<" removes the selected ones.
        chosen->item(2)->setSelected(true);
        ctl<QAbstractButton>(&dialog, 120)->click();
        QCOMPARE(items(chosen), (QStringList{"Key Holder <kh@example.org>", "No Address"}));

        script({"FILEENCU_DIALOG press 141"});
        QCOMPARE(dialog.run(), 1);
        QCOMPARE(log(), QStringList{"dialog FILEENCU_DIALOG \"Unsigned Encryption\" -> press 141"});
        // The item without an address contributes all of itself.
        QCOMPARE(recipientText(), QString("No Address\" \"kh@example.org>"));
        // Type 1 marks the list form and 0 the typed one. Number counts the entries, which follow
        // as #0, #1 and so on.
        QCOMPARE(selection("Type"), QString("1"));
        QCOMPARE(selection("Number"), QString("2"));
        // The chosen list was "Key Holder", "No Address". It is written from the end, so "No
        // Address" becomes #0.
        QCOMPARE(selection("#0"), QString("No Address"));
        QCOMPARE(selection("#1"), QString("Key Holder <kh@example.org>"));

        // A different variant restores the selection, so it is shared by the encryption dialogs.
        // Reading from #0 upwards leaves the list reversed.
        RecipientDialog next(RecipientDialog::ClipSigned, nullptr);
        QCOMPARE(items(ctl<QListWidget>(&next, 287)), (QStringList{"No Address", "Key Holder <kh@example.org>"}));
        QVERIFY(ctl<QComboBox>(&next, 286)->currentText().isEmpty());
    }

    void typedForm_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("recipients");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("typed");
        // The typed form keeps the text from "<" onwards, bracket included, while the list form
        // starts after the bracket. The user ID stays "old", as this variant has no field for it.
        QTest::newRow("name and address") << 2 << "286=\"Key Holder <kh@example.org>\"" << "<kh@example.org>"
                                          << "old" << "Key Holder <kh@example.org>";
        QTest::newRow("two words") << 2 << "286=\"alice bob\"" << "alice bob" << "old" << "alice bob";
        // Nothing follows the "<", so there is no address to cut out and the whole text is used.
        QTest::newRow("'<' as the last character") << 2 << "286=bob<" << "bob<" << "old" << "bob<";
        // The user ID is shortened by the same rule: "Me <me@x>" becomes "<me@x>".
        QTest::newRow("signed") << 3 << "285=\"Me <me@x>\" 286=\"<op@example.org>\"" << "<op@example.org>"
                                << "<me@x>" << "<op@example.org>";
        // An empty user ID is accepted here. It replaces "old" with an empty text, and only the
        // recipients are required.
        QTest::newRow("signed, no user ID") << 5 << "286=op" << "op" << "" << "op";
    }
    void typedForm()
    {
        QFETCH(int, variant);
        QFETCH(QString, line);
        QFETCH(QString, recipients);
        QFETCH(QString, userId);
        QFETCH(QString, typed);
        // The script line must begin with the template's name, so it is taken from the variant
        // under test.
        script({QString(RecipientDialog::templateName(variant)) + " " + line + " press 141"});
        QCOMPARE(RecipientDialog(variant, nullptr).run(), 1);
        QCOMPARE(recipientText(), recipients);
        QCOMPARE(userIdText(), userId);
        QCOMPARE(selection("Type"), QString("0"));
        // The selection keeps the text as typed, not the shortened one, so the next dialog can
        // show it in full.
        QCOMPARE(selection("#0"), typed);
    }

    void nothingGivenKeepsTheDialogOpen()
    {
        // A user ID alone is not enough for encryption; without recipients Ok is refused, and the
        // second line cancels the dialog still open.
        script({"FILEENCS_DIALOG 285=me press 141", "box OK", "FILEENCS_DIALOG press 2"});
        RecipientDialog dialog(RecipientDialog::FileSigned, nullptr);
        QCOMPARE(dialog.run(), 0);
        QCOMPARE(log(), (QStringList{"dialog FILEENCS_DIALOG \"Signed Encryption\" -> press 141",
                                     "box Vellora|Please fill in all the required fields.|exclamation|OK -> OK",
                                     "dialog FILEENCS_DIALOG \"Signed Encryption\" -> press 2"}));
        // Neither the refused Ok nor the Cancel may store a selection.
        QCOMPARE(selection("Type"), QString("<none>"));
    }

    // Sign Clipboard: the user ID is required, goes to recipientText with the two
    // save paths, and the next encryption offers it as typed recipients.
    void signClipboard()
    {
        // The first line gives a save path but no user ID and is refused; the second fills in all
        // three fields.
        script({"SIGNCLIP_DIALOG 288=c:\\orig.txt press 141", "box OK",
                "SIGNCLIP_DIALOG 286=Other 288=c:\\orig.txt 289=c:\\signed.asc press 141"});
        RecipientDialog dialog(RecipientDialog::SignClipboard, nullptr);
        QCOMPARE(dialog.run(), 1);
        QCOMPARE(recipientText(), QString("Other"));
        // Although the field is labelled as the user ID, userIdText is not touched by this
        // variant.
        QCOMPARE(userIdText(), QString("old"));
        QCOMPARE(QString::fromStdString(pgp::pgpBuffers().saveOriginalPath), QString("c:\\orig.txt"));
        QCOMPARE(QString::fromStdString(pgp::pgpBuffers().saveOutputPath), QString("c:\\signed.asc"));
        QCOMPARE(selection("#0"), QString("Other"));
        RecipientDialog next(RecipientDialog::FileUnsigned, nullptr);
        QCOMPARE(ctl<QComboBox>(&next, 286)->currentText(), QString("Other"));
        // Save fields start empty each time.
        RecipientDialog again(RecipientDialog::ClipUnsigned, nullptr);
        QVERIFY(ctl<QLineEdit>(&again, 288)->text().isEmpty());
    }

    void cancel()
    {
        script({"CLIPENCU_DIALOG 286=x press 2"});
        QCOMPARE(RecipientDialog(RecipientDialog::ClipUnsigned, nullptr).run(), 0);
        // The typed "x" is dropped: neither the buffer nor the stored selection changes.
        QCOMPARE(recipientText(), QString("old"));
        QCOMPARE(selection("Type"), QString("<none>"));
    }

    // A click in the main window's current-user zone opens "Current user"; the
    // choice becomes MyName and the zone shows it.
    void currentUserFromTheMainWindow()
    {
        testenv::writeIni("[Settings]\r\nDisableTips=1\r\n");
        MainWindow window;
        window.setupWindow();
        window.show();
        // The clicks below need a window that is really on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget *client = window.centralWidget();
        // The point is worked out from the constants of the window's face, so it follows them if
        // they change.
        const QPoint zone(face::X + 60, face::H - 100);

        script({"SELUSER_DIALOG press 141"});
        {
            // As it opens: "Default user", then the names without addresses; MyName selected.
            RecipientDialog dialog(RecipientDialog::CurrentUser, &window);
            auto *user = ctl<QComboBox>(&dialog, 290);
            QVERIFY(!user->isEditable());
            QCOMPARE(items(user), (QStringList{"Default user", "Key Holder", "Other Person", "No Address", "Last"}));
            QCOMPARE(user->currentText(), QString("Key Holder"));
        }

        script({"SELUSER_DIALOG 290=Last press 141"});
        // The log is read straight after the click, without waiting, so the dialog must have
        // opened and closed within this call.
        QTest::mouseClick(client, Qt::LeftButton, {}, zone);
        QCOMPARE(log(), QStringList{"dialog SELUSER_DIALOG \"Current user\" -> press 141"});
        QCOMPARE(face::currentUserText(), QString("Last"));
        // The choice must reach the file as well as the display, because MyName is what the dialog
        // preselects.
        QVERIFY(readFile(testenv::isolate() + "/home/pgp/config.txt").contains("MyName = \"Last\""));

        // "Default user" leaves MyName alone; so does Cancel.
        script({"SELUSER_DIALOG 290=\"Default user\" press 141", "SELUSER_DIALOG 290=\"No Address\" press 2"});
        // Each click uses one line of the script: first Ok on "Default user", then Cancel after
        // "No Address" was picked. Two log lines prove that both dialogs opened, so the unchanged
        // "Last" is not due to a missed click.
        QTest::mouseClick(client, Qt::LeftButton, {}, zone);
        QTest::mouseClick(client, Qt::LeftButton, {}, zone);
        QCOMPARE(log().size(), 2);
        QCOMPARE(face::currentUserText(), QString("Last"));
        window.close();
    }
};

// The separate program directory matters here because init() writes recip.lst into it.
DIALOG_TEST_MAIN(RecipientDialogTest)

#include "RecipientDialogTest.moc"

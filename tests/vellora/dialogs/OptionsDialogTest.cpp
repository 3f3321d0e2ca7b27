// The options dialogs of Encrypt, Decrypt and Sign / Check and the one-field prompt:
// their controls as the templates give them, the choices and flags they leave, and
// the check boxes unticked each time they open.
#include "DialogTestEnv.h"

#include "DecryptOptionsDialog.h"
#include "EncryptOptionsDialog.h"
#include "FileOperationDialog.h"
#include "ListEntries.h"
#include "OperationState.h"
#include "PgpBuffers.h"
#include "Program.h"
#include "SignOptionsDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QtTest>

#include <functional>
#include <map>

namespace dlg = platform::dialogs;

namespace {

// These 52 characters exceed the 35 allowed in a caption, so the expected captions contain a
// condensed path.
const std::string kFile = "c:\\documents\\projects\\nineteen ninety six\\budget.txt";

// One row for each options dialog. `name` is also the word that begins its script line, and `run`
// hides the differing dialog classes behind one call that returns when the dialog has closed.
struct Template {
    const char *name;
    const char *captionPrefix;
    // The texts include the ampersand that marks the access key, because text() returns it as
    // well.
    std::map<int, QString> texts; // control id -> text
    std::function<void(QWidget *)> run;
};

const QList<Template> &templates()
{
    // Access keys are part of what is checked: Stop is "S&top" where "&Signed" or "&Sign" already
    // takes the S, and "&Stop" in DECRYPT_DIALOG, where no other button does. The list is built
    // once, on the first call.
    static const QList<Template> all = {
        {"ENCRYPT_DIALOG", "Encryption of ",
         {{233, "&Wipe out the plaintext"}, {234, "&Eyes only"}, {203, "&ASCII radix-64 format"},
          {204, "Use c&anonical text format"}, {230, "&Conventional"}, {231, "&Unsigned"},
          {232, "&Signed"}, {127, "&Cancel"}, {280, "S&top"}},
         [](QWidget *p) { EncryptOptionsDialog(p).run(); }},
        {"DECRYPT_DIALOG", "Decryption of ",
         {{243, "&Recover original filename"}, {240, "&Normal"}, {241, "&Leave signature"},
          {242, "&Display only"}, {127, "&Cancel"}, {280, "&Stop"}},
         [](QWidget *p) { DecryptOptionsDialog(p).run(); }},
        {"SIGN_DIALOG", "Sign/Check ",
         {{203, "&ASCII radix-64 format"}, {204, "&Use canonical text format"}, {232, "&Sign"},
          {201, "C&reate Cert."}, {200, "&Check"}, {202, "&Detach Cert."}, {127, "&Cancel"},
          {280, "S&top"}},
         [](QWidget *p) { SignOptionsDialog(p).run(); }},
    };
    return all;
}

// Runs `run` and answers the dialog that opens with `line`, inspecting it first.
void answer(const std::function<void()> &run, const QString &line,
            const std::function<void(QDialog *)> &inspect = {})
{
    // The script has to be in place before run(), which does not return until the dialog has been
    // answered.
    dialogtest::script({line});
    // A zero timer fires only when an event loop turns, here the dialog's own, so `inspect` finds
    // the dialog open. Calling it directly would be too early before run() and too late after it.
    if (inspect)
        QTimer::singleShot(0, [inspect] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                inspect(d);
        });
    run();
}

} // namespace

class OptionsDialogTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() before each test function. The captions, and the prompt that Sign
    // opens, are built from currentFile.
    void init() { program().currentFile = kFile; }

    void controlsAndCaption()
    {
        for (const Template &t : templates()) {
            answer([&] { t.run(nullptr); }, QString(t.name) + " press 127", [&](QDialog *d) {
                // A failing QCOMPARE returns from this lambda only. The failure is recorded, and
                // the scripted press still closes the dialog.
                QCOMPARE(d->windowTitle(), QString(t.captionPrefix) +
                                               QString::fromStdString(condensePath(kFile, 35)));
                for (const auto &[id, text] : t.texts) {
                    auto *b = qobject_cast<QAbstractButton *>(dlg::control(d, id));
                    QVERIFY2(b, qPrintable(QString("%1: no control %2").arg(t.name).arg(id)));
                    QCOMPARE(b->text(), text);
                    // A button that cannot be checked reports false too, so one test serves check
                    // boxes and push buttons alike.
                    QVERIFY(!b->isChecked());
                }
                QCOMPARE(dialogtest::controlOutside(d), QString());
            });
            // Cancel leaves 0, which sets it apart from Stop with -1 and from the operations,
            // which count from 1. The cast gives both sides of the comparison the same type.
            QCOMPARE(operationState().dialogChoice, int16_t(0));
        }
    }

    // Stop leaves -1; Escape and the close box count as Cancel.
    void stopAndEscape()
    {
        for (const Template &t : templates()) {
            answer([&] { t.run(nullptr); }, QString(t.name) + " press 280");
            QCOMPARE(operationState().dialogChoice, int16_t(-1));
            // The script would press Stop, but Escape reaches the dialog first. A result of 0
            // instead of -1 shows that Escape closed it and that the -1 of the previous run was
            // replaced.
            answer([&] { t.run(nullptr); }, QString(t.name) + " press 280", [](QDialog *d) {
                QTest::keyClick(d, Qt::Key_Escape);
            });
            QCOMPARE(operationState().dialogChoice, int16_t(0));
        }
    }

    // A box ticked in one run is unticked in the next.
    void boxesStartUntickedEachTime()
    {
        // A reference to the shared state, so the checks below see what each run has just written.
        OperationState &o = operationState();
        answer([] { EncryptOptionsDialog(nullptr).run(); }, "ENCRYPT_DIALOG 233=1 203=1 press 230");
        QVERIFY(o.wipe && o.armor);
        QCOMPARE(o.dialogChoice, int16_t(1));
        // The same button without any boxes: wipe and armor must drop back to false although the
        // run before set them.
        answer([] { EncryptOptionsDialog(nullptr).run(); }, "ENCRYPT_DIALOG press 230");
        QVERIFY(!o.wipe && !o.armor);

        // Button 241 gives choice 2 and button 240 gives choice 1, so the number follows the
        // button pressed and not the order of the runs.
        answer([] { DecryptOptionsDialog(nullptr).run(); }, "DECRYPT_DIALOG 243=1 press 241");
        QVERIFY(o.recoverName);
        QCOMPARE(o.dialogChoice, int16_t(2));
        answer([] { DecryptOptionsDialog(nullptr).run(); }, "DECRYPT_DIALOG press 240");
        QVERIFY(!o.recoverName);
        QCOMPARE(o.dialogChoice, int16_t(1));
    }

    // Sign asks for the user ID in the one-field prompt; its Cancel stops the run.
    void signAsksForTheUserId()
    {
        OperationState &o = operationState();
        // A value from earlier, so that the comparison with "kh" proves the prompt has replaced
        // it.
        pgp::pgpBuffers().recipientText = "left over";
        // Two lines for one run(): pressing Sign opens the prompt from within the same call.
        dialogtest::script({"SIGN_DIALOG 203=1 press 232", "FMSIMPLE_DIALOG 220=kh press 141"});
        SignOptionsDialog(nullptr).run();
        QCOMPARE(o.dialogChoice, int16_t(1));
        QVERIFY(o.armor && !o.textMode);
        QCOMPARE(pgp::pgpBuffers().recipientText, std::string("kh"));
        QVERIFY(dialogtest::log().contains(
            "dialog FMSIMPLE_DIALOG \"Sign " + QString::fromStdString(condensePath(kFile, 35)) +
            "\" -> press 141"));

        // Cancel in the prompt has the effect of Stop, choice -1, and recipientText ends up empty
        // instead of keeping the "kh" of the first run.
        dialogtest::script({"SIGN_DIALOG press 232", "FMSIMPLE_DIALOG press 2"});
        SignOptionsDialog(nullptr).run();
        QCOMPARE(o.dialogChoice, int16_t(-1));
        QCOMPARE(pgp::pgpBuffers().recipientText, std::string());
    }

    // The one-field form refuses an empty field where one is required.
    void requiredFieldIsAsked()
    {
        // The first Ok meets an empty field and brings the box; the dialog stays open, and the
        // third line fills the field and is accepted.
        dialogtest::script({"FMSIMPLE_DIALOG press 141", "box OK", "FMSIMPLE_DIALOG 220=x press 141"});
        // Only the caption and the first label are given. The defaults of the remaining members
        // select the one-field form and make its field required, as the script and the box below
        // show.
        FileOperationDialog dialog({"Glue the highlighted files together", "Destination file"}, " ",
                                   nullptr);
        QCOMPARE(dialog.run(), FileOperationDialog::Outcome::Accepted);
        QCOMPARE(dialog.firstField(), std::string("x"));
        QCOMPARE(dialogtest::log().filter("box "),
                 QStringList{"box Vellora|Please fill in all the required fields.|exclamation|OK -> OK"});
    }
};

DIALOG_TEST_MAIN(OptionsDialogTest)
#include "OptionsDialogTest.moc"

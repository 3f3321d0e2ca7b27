// The pass phrase dialog in both modes, the dictionary check and the remembered
// pass phrase, driven through VELLORA_SCRIPT as a person would use them.
// DIALOG_TEST_SECRET_SERVICE=1 says that a Secret Service runs (the keyring
// wrapper starts one): the key must then be there and no key file written.
#include "DialogTestEnv.h"

#include "PassPhraseDialog.h"
#include "PgpBuffers.h"
#include "RememberedPassword.h"
#include "Settings.h"

#include "platform/profile/profile.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QDirIterator>
#include <QLineEdit>
#include <QTest>

#include <sys/stat.h>

using Mode = PassPhraseDialog::Mode;
using namespace dialogtest;

namespace {

// A box is logged as title, text, icon, then buttons and answer, separated by bars. %1 takes the
// text.
const QString kBoxInvalid = QStringLiteral("box Invalid password|%1|exclamation|OK -> OK");
// The log holds one entry per line, so a line break inside a box text appears as a backslash
// followed by n, hence the doubled backslashes. %1 takes the answer, Yes or No.
const QString kWarning = QStringLiteral(
    "box Remember the password|Attention : with this option enabled, your password can be\\nretrieved very "
    "easily from your hard drive !!\\n\\nAre you sure you want to activate this option ?|exclamation|YesNo -> %1");

QString ini(const char *key)
{
    return QString::fromStdString(platform::profile::getString("Settings", key, "<none>", "vellora.ini"));
}

bool secretService()
{
    return qgetenv("DIALOG_TEST_SECRET_SERVICE") == "1";
}

// No file under the test's directories holds `secret`, but the script that typed it.
void expectNowhere(const QByteArray &secret)
{
    // Both trees are searched: the private desktop and the program directory, which also holds the
    // copy of the test executable.
    for (const QString &root : {testenv::isolate(), programDir()}) {
        // Without QDir::Hidden the iterator would pass over files whose names begin with a dot.
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The match also covers script.txt.pos, which stands beside the script.
            if (path.contains("/script.txt"))
                continue;
            // On failure this returns from the helper only; the test is marked as failed, with the
            // path of the file as the message.
            QVERIFY2(!readFile(path).contains(secret), qPrintable(path));
        }
    }
}

} // namespace

// The tests talk to the dialog through the shared settings, the PGP buffers and the ini file. Each
// of these outlives a test, so init() puts them back before the next one.
class PassPhraseDialogTest : public QObject {
    Q_OBJECT
private slots:
    // The order matters: the ini file is emptied before loadSettings() reads it, or values of the
    // previous test would come back. Deleting the key file and clearing the pass phrase makes sure
    // that nothing remembered earlier can fill a field.
    void init()
    {
        testenv::writeIni(QByteArray());
        QFile::remove(QString::fromStdString(pgp::passwordKeyFile()));
        loadSettings();
        pgp::pgpBuffers().passPhrase.set({});
    }

    void twiceMode_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("checkPassword");
        QTest::addColumn<int>("runState");
        QTest::addColumn<QStringList>("expectedLog");
        // Every expected log begins with this line, completed by the id of the button pressed.
        const QString dialog = "dialog PASSWORD2_DIALOG \"Password\" -> press ";
        // In the runState column 0 means refused, to be asked again, 1 means accepted, and 2 means
        // given up, by Cancel or by declining a common password.
        QTest::newRow("different") << QStringList{"PASSWORD2_DIALOG 125=abc 126=abd press 141", "box OK"} << 0 << 0
                                   << QStringList{dialog + "141", kBoxInvalid.arg("Pass phrases were different.")};
        // An empty second field also differs from "abc", yet it gets its own message, so the check
        // for emptiness must come before the comparison.
        QTest::newRow("once only") << QStringList{"PASSWORD2_DIALOG 125=abc press 141", "box OK"} << 0 << 0
                                   << QStringList{dialog + "141",
                                                  kBoxInvalid.arg("Please, give the pass phrase twice.")};
        QTest::newRow("same") << QStringList{"PASSWORD2_DIALOG 125=abc 126=abc press 141"} << 0 << 1
                              << QStringList{dialog + "141"};
        // Cancel is not validated: the second field is empty, and still no box appears.
        QTest::newRow("cancel") << QStringList{"PASSWORD2_DIALOG 125=abc press 127"} << 1 << 2
                                << QStringList{dialog + "127"};
        const QString common = "box Vellora|This password is commonly used !\\nDo you want to continue ?|question|YesNo -> ";
        // The typed word is in lower case and the dictionary entry in upper case, so this row also
        // proves that the lookup ignores case.
        QTest::newRow("common, used anyway")
            << QStringList{"PASSWORD2_DIALOG 125=secret 126=secret press 141", "box Yes"} << 1 << 1
            << QStringList{dialog + "141", common + "Yes"};
        QTest::newRow("common, declined")
            << QStringList{"PASSWORD2_DIALOG 125=secret 126=secret press 141", "box No"} << 1 << 2
            << QStringList{dialog + "141", common + "No"};
        QTest::newRow("not common") << QStringList{"PASSWORD2_DIALOG 125=rare 126=rare press 141"} << 1 << 1
                                    << QStringList{dialog + "141"};
    }
    void twiceMode()
    {
        QFETCH(QStringList, lines);
        QFETCH(int, checkPassword);
        QFETCH(int, runState);
        QFETCH(QStringList, expectedLog);
        // All six files must exist, because an active dictionary whose file is missing raises a
        // box of its own and would spoil the expected log.
        for (const char *name : {"computer.dct", "literate.dct", "misc.dct", "names.dct", "personal.dct", "places.dct"})
            writeFile(programDir() + "/" + name, "hello\r\n");
        // Replaces the "hello" just written, as writeFile() truncates. Only this one dictionary
        // knows the word, so the search has to reach past the first file.
        writeFile(programDir() + "/misc.dct", "SECRET\r\n");
        settings().values.checkPassword = static_cast<int16_t>(checkPassword);
        script(lines);
        // Kept as a named object, unlike in the other tests, so that its fields can be looked at
        // after run() has returned.
        PassPhraseDialog dialog(Mode::Twice, nullptr);
        QCOMPARE(dialog.run(), runState);
        // Callers may use the return value or the shared runState; the two must agree.
        QCOMPARE(pgp::pgpBuffers().runState, runState);
        QCOMPARE(log(), expectedLog);
        // The fields hold nothing once the dialog has closed.
        for (QLineEdit *field : dialog.findChildren<QLineEdit *>())
            QVERIFY(field->text().isEmpty());
    }

    // Each of the six dictionaries under its name, at its place, only when active:
    // the one file missing is the one the check reports.
    void dictionaryFiles()
    {
        // The order is that of the `dictionaries` setting: index 2 is misc.dct in both, and the
        // loop relies on this when it switches off the dictionary whose file is missing.
        const QStringList names = {"computer.dct", "literate.dct", "misc.dct", "names.dct", "personal.dct", "places.dct"};
        settings().values.checkPassword = 1;
        for (int missing = 0; missing < names.size(); ++missing) {
            // All six files are written again in each round, which brings back the one removed in
            // the round before.
            for (int i = 0; i < names.size(); ++i)
                writeFile(programDir() + "/" + names[i], "hello\r\n");
            QFile::remove(programDir() + "/" + names[missing]);
            // With the dictionary active, the missing file is reported in a box; switched off, it
            // must not be noticed. The other five stay active in both cases.
            for (int active : {1, 0}) {
                settings().values.dictionaries = {1, 1, 1, 1, 1, 1};
                settings().values.dictionaries[static_cast<std::size_t>(missing)] = static_cast<int16_t>(active);
                script({"PASSWORD2_DIALOG 125=x 126=x press 141", "box Yes"});
                QCOMPARE(PassPhraseDialog(Mode::Twice, nullptr).run(), 1);
                const QStringList lines = log();
                // Active gives 2 lines, the box and the dialog; inactive gives 1, the dialog
                // alone.
                QCOMPARE(lines.size(), active + 1);
                // The message names the file in double quotes, and section 1 of a split at the
                // quotes is the text between the first two.
                if (active)
                    QCOMPARE(lines.at(1).section('"', 1, 1), names[missing]);
            }
        }
    }

    // At most 128 characters are taken, and the pass phrase step asks again until
    // the pass phrase is accepted.
    void askAgainUntilAccepted()
    {
        // The dictionary check is off, so the only box to answer is the one for the different pass
        // phrases.
        settings().values.checkPassword = 0;
        const QString long200(200, 'p');
        // "a" and "b" are refused and the dialog comes up again. Then both fields cut the 200
        // characters to the same 128, so they still match.
        script({"PASSWORD2_DIALOG 125=a 126=b press 141", "box OK", "PASSWORD2_DIALOG 125=" + long200 + " 126=" +
                                                                       long200 + " press 141"});
        // ask() repeats what a single run() would end with 0, hence one call for two dialogs.
        QCOMPARE(PassPhraseDialog::ask(Mode::Twice, nullptr), 1);
        QCOMPARE(QByteArray(pgp::pgpBuffers().passPhrase.c_str()), QByteArray(128, 'p'));
        // After the operation: the same length, every byte 1.
        { pgp::PassPhraseGuard guard; }
        QCOMPARE(QByteArray(pgp::pgpBuffers().passPhrase.c_str()), QByteArray(128, '\1'));
    }

    void singleModeEmpty()
    {
        // The empty field is refused first; the second dialog then supplies "pw" within the same
        // ask().
        script({"PASSWORD1_DIALOG press 141", "box OK", "PASSWORD1_DIALOG 125=pw press 141"});
        QCOMPARE(PassPhraseDialog::ask(Mode::Single, nullptr), 1);
        QCOMPARE(log().at(1), kBoxInvalid.arg("Please, enter something !"));
        QCOMPARE(QByteArray(pgp::pgpBuffers().passPhrase.c_str()), QByteArray("pw"));
        // Not remembered: nothing about it is written.
        QCOMPARE(ini("RememberPassword"), QString("0"));
        // The file holds a single space after the equals sign, which the profile reader returns as
        // an empty string. The raw file is therefore checked as well.
        QCOMPARE(ini("Password"), QString(""));
        QVERIFY(testenv::readIni().contains("Password= \r\n"));
    }

    void rememberRoundTrip()
    {
        // Made at run time, so that the test's own file does not hold it.
        const QByteArray secret = "Sesame opens " + QByteArray::number(::getpid() * 7);
        // First time: the warning; No writes nothing.
        script({"PASSWORD1_DIALOG 125=\"" + secret + "\" 128=1 press 141", "box No"});
        // Answering No refuses only the remembering. The pass phrase itself is accepted, so the
        // result is still 1.
        QCOMPARE(PassPhraseDialog(Mode::Single, nullptr).run(), 1);
        QCOMPARE(log().at(1), kWarning.arg("No"));
        QCOMPARE(ini("RememberPassword"), QString("<none>"));

        // Yes: remembered, protected.
        script({"PASSWORD1_DIALOG 125=\"" + secret + "\" 128=1 press 141", "box Yes"});
        QCOMPARE(PassPhraseDialog(Mode::Single, nullptr).run(), 1);
        QCOMPARE(log().at(1), kWarning.arg("Yes"));
        QCOMPARE(ini("RememberPassword"), QString("1"));
        // The prefix marks the protected form, the one that an older value is also converted to.
        QVERIFY(ini("Password").startsWith("$v1$"));
        const QString keyFile = QString::fromStdString(pgp::passwordKeyFile());
        if (secretService()) {
            QVERIFY(!QFile::exists(keyFile));
        } else {
            // The mask 0777 drops the file type bits from the mode. What remains must be 0600:
            // reading and writing for the owner, nothing for anybody else.
            struct stat st {};
            QCOMPARE(::stat(QFile::encodeName(keyFile).constData(), &st), 0);
            QCOMPARE(st.st_mode & 0777, 0600u);
        }
        // By now the ini file and, without a Secret Service, the key file are written, so the
        // search covers them both.
        expectNowhere(secret);

        // The next dialog opens ticked and filled; no second warning.
        pgp::pgpBuffers().passPhrase.set({});
        // The line types nothing and the buffer was emptied just before, so the pass phrase can
        // only come from what was stored.
        script({"PASSWORD1_DIALOG press 141"});
        {
            PassPhraseDialog dialog(Mode::Single, nullptr);
            // Checked before run(), because the box has to be ticked when the dialog opens and not
            // by the script.
            QVERIFY(qobject_cast<QCheckBox *>(platform::dialogs::control(&dialog, 128))->isChecked());
            QCOMPARE(dialog.run(), 1);
        }
        QCOMPARE(log().size(), 1);
        QCOMPARE(QByteArray(pgp::pgpBuffers().passPhrase.c_str()), secret);

        // Unticked: forgotten.
        script({"PASSWORD1_DIALOG 128=0 press 141"});
        // The field is still filled when the box is unticked, so Ok succeeds with the old pass
        // phrase, and only the stored copy is dropped.
        QCOMPARE(PassPhraseDialog(Mode::Single, nullptr).run(), 1);
        QCOMPARE(ini("RememberPassword"), QString("0"));
        QVERIFY(testenv::readIni().contains("Password= \r\n"));
    }

    // A value of the older form is read, and replaced by the protected form.
    void olderFormIsReadAndReplaced()
    {
        // Builds a value in the older form: kOldOffset is added to each byte of the text.
        QByteArray old = "old pass";
        for (char &c : old)
            c = static_cast<char>(c + pgp::kOldOffset);
        testenv::writeIni("[Settings]\r\nRememberPassword=1\r\nPassword=" + old + "\r\n");
        script({"PASSWORD1_DIALOG press 141"});
        QCOMPARE(PassPhraseDialog(Mode::Single, nullptr).run(), 1);
        QCOMPARE(QByteArray(pgp::pgpBuffers().passPhrase.c_str()), QByteArray("old pass"));
        // Pressing Ok is enough to convert the value; the script changes nothing in the dialog.
        QVERIFY(ini("Password").startsWith("$v1$"));
        QCOMPARE(log().size(), 1); // no warning: it was on already
    }

    // Without its key the stored value gives nothing back.
    void lostKeyRestoresNothing()
    {
        // With a Secret Service no key file is written, so there would be nothing to remove below.
        if (secretService())
            QSKIP("the key lives in the Secret Service");
        // The option has to be on, or an empty field would prove nothing about the lost key.
        testenv::writeIni("[Settings]\r\nRememberPassword=1\r\n");
        QVERIFY(pgp::storeRememberedPassword("gone"));
        // A successful removal also confirms that storing the value had created the key file.
        QVERIFY(QFile::remove(QString::fromStdString(pgp::passwordKeyFile())));
        PassPhraseDialog dialog(Mode::Single, nullptr);
        QVERIFY(qobject_cast<QLineEdit *>(platform::dialogs::control(&dialog, 125))->text().isEmpty());
    }

    void templates()
    {
        struct Case {
            Mode mode;
            QStringList labels;
        };
        for (const Case &c : {Case{Mode::Single, {"Enter the pass phrase", "Password"}},
                              Case{Mode::Twice, {"Enter the pass phrase twice", "Password", "Again"}}}) {
            PassPhraseDialog dialog(c.mode, nullptr);
            QCOMPARE(dialog.windowTitle(), QString("Password"));
            QCOMPARE(labelTexts(&dialog), c.labels);
            QCOMPARE(controlOutside(&dialog), QString());
            for (QLineEdit *field : dialog.findChildren<QLineEdit *>()) {
                QCOMPARE(field->echoMode(), QLineEdit::Password);
                // This limit is what cuts the 200 characters to 128 in askAgainUntilAccepted().
                QCOMPARE(field->maxLength(), 128);
            }
            auto *ok = qobject_cast<QPushButton *>(platform::dialogs::control(&dialog, 141));
            QCOMPARE(ok->text(), QString("&Ok"));
            // The default button is the one that Enter presses.
            QVERIFY(ok->isDefault());
            QCOMPARE(qobject_cast<QPushButton *>(platform::dialogs::control(&dialog, 127))->text(), QString("&Cancel"));
            // The check box for remembering, control 128, exists in the single form only.
            QCOMPARE(platform::dialogs::control(&dialog, 128) != nullptr, c.mode == Mode::Single);
        }
    }
};

// The new process is started before QApplication exists, so Qt is set up only in the copy, whose
// directory programDir() names.
DIALOG_TEST_MAIN(PassPhraseDialogTest)

#include "PassPhraseDialogTest.moc"

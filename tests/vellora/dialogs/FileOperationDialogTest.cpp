// The file operation dialog in its forms: captions and labels, the part size of
// each text of the size list, and the outcomes of Ok, Cancel and Stop.
#include "DialogTestEnv.h"

#include "FileOperationDialog.h"
#include "ListEntries.h"

#include <QComboBox>
#include <QLabel>
#include <QtTest>

using Template = FileOperationDialog::Template;
using Outcome = FileOperationDialog::Outcome;

namespace {

// At 49 characters this path is longer than the 35 that condensePath is given below, so the
// caption check compares a shortened path and not the bare name.
const std::string kFile = "c:\\documents\\projects\\nineteen ninety six\\cat.pcx";

} // namespace

// A slot ending in _data fills the table for the slot of the same name, which then runs once per
// row. The tests share one script file and one log, which script() clears, so each test that runs
// a dialog calls script() first.
class FileOperationDialogTest : public QObject {
    Q_OBJECT
private slots:
    void formsShowTheirTemplate_data()
    {
        // The template kind is stored as an int and cast back in the test. The last column holds
        // the control ids that must exist in that form.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("templateName");
        QTest::addColumn<QList<int>>("controls");
        QTest::newRow("one field") << int(Template::Single) << "FILEMNG_DIALOG" << QList<int>{222, 220, 141, 2, 280};
        QTest::newRow("two fields") << int(Template::Double) << "FILEMNG2_DIALOG"
                                    << QList<int>{222, 220, 224, 223, 221, 141, 2, 280};
        QTest::newRow("size list") << int(Template::SizeList) << "SELSPLIT_DIALOG" << QList<int>{290, 141, 2, 280};
    }
    void formsShowTheirTemplate()
    {
        QFETCH(int, kind);
        QFETCH(QString, templateName);
        QFETCH(QList<int>, controls);
        FileOperationDialog dialog({"Hide", "Original picture :", true, 253, Template(kind), "Picture to create :"},
                                   kFile, nullptr);
        QCOMPARE(QString(FileOperationDialog::templateName(Template(kind))), templateName);
        QCOMPARE(dialog.windowTitle(), QString::fromStdString("Hide " + condensePath(kFile, 35)));
        // A missing control fails with its id as the message, since the loop alone would not say
        // which one it was.
        for (const int id : controls)
            QVERIFY2(platform::dialogs::control(&dialog, id), qPrintable(QString::number(id)));
        QCOMPARE(dialogtest::controlOutside(&dialog), QString());
        // Only the two-field row lists control 223, so the second label is compared only where the
        // form has one.
        if (auto *label = qobject_cast<QLabel *>(platform::dialogs::control(&dialog, 223)))
            QCOMPARE(label->text(), QStringLiteral("Picture to create :"));
    }

    void sizeListGivesPartSizes_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("partSize");
        // This row leaves the list alone, so it shows the preselected 64 KB coming through as 64.
        QTest::newRow("default") << "SELSPLIT_DIALOG press 141" << 64;
        QTest::newRow("smallest") << "SELSPLIT_DIALOG \"290=4 KB\" press 141" << 4;
        QTest::newRow("512 KB") << "SELSPLIT_DIALOG \"290=512 KB\" press 141" << 512;
        // Sizes are counted in KB whatever unit the text shows: "2 MB" gives 2 * 1024 = 2048.
        QTest::newRow("largest") << "SELSPLIT_DIALOG \"290=2 MB\" press 141" << 2048;
    }
    void sizeListGivesPartSizes()
    {
        QFETCH(QString, line);
        QFETCH(int, partSize);
        dialogtest::script({line});
        FileOperationDialog dialog({"Split", "", true, 253, Template::SizeList}, kFile, nullptr);
        auto *sizes = qobject_cast<QComboBox *>(platform::dialogs::control(&dialog, 290));
        QVERIFY(sizes);
        QCOMPARE(sizes->count(), 10);
        QCOMPARE(sizes->currentText(), QStringLiteral("64 KB"));
        QCOMPARE(dialog.run(), Outcome::Accepted);
        QCOMPARE(int(dialog.partSizeKB()), partSize);
    }

    void cancelAndStop()
    {
        // Lines are used up in order. The first two answer the two runs of `move`; the other three
        // belong to the single run of `hide`, where Ok with empty fields raises the box, and Stop
        // then ends the dialog.
        dialogtest::script({"FILEMNG_DIALOG press 2", "FILEMNG_DIALOG press 280", "FILEMNG2_DIALOG press 141",
                            "box OK", "FILEMNG2_DIALOG press 280"});
        FileOperationDialog move({"Move", "Move to :", true, 253, Template::Single}, kFile, nullptr);
        QCOMPARE(move.run(), Outcome::Cancelled);
        // The same object is run a second time, so run() must not keep the Cancelled outcome of
        // the first.
        QCOMPARE(move.run(), Outcome::Stopped);
        // Both fields are required in the two-field form.
        FileOperationDialog hide({"Hide", "Original picture :", true, 253, Template::Double, "Picture to create :"},
                                 kFile, nullptr);
        QCOMPARE(hide.run(), Outcome::Stopped);
        QCOMPARE(dialogtest::log().filter("box "),
                 QStringList{"box Vellora|Please fill in all the required fields.|exclamation|OK -> OK"});
    }

    // A picture path the check refuses leaves the dialog open for another try.
    void refusedPathKeepsTheDialogOpen()
    {
        // Both fields are filled, so an empty field cannot be the reason for the box.
        dialogtest::script({"FILEMNG2_DIALOG 220=c:\\a.pcx 221=q:\\b.pcx press 141", "box OK",
                            "FILEMNG2_DIALOG press 2"});
        FileOperationDialog hide({"Hide", "Original picture :", true, 253, Template::Double, "Picture to create :"},
                                 kFile, nullptr);
        QCOMPARE(hide.run(), Outcome::Cancelled);
        const QStringList log = dialogtest::log();
        // One run() logs the dialog twice: once for the refused Ok and once for the Cancel that
        // ends it.
        QCOMPARE(log.filter("dialog FILEMNG2_DIALOG").size(), 2);
        QCOMPARE(log.filter("box ").size(), 1);
    }
};

DIALOG_TEST_MAIN(FileOperationDialogTest)
#include "FileOperationDialogTest.moc"

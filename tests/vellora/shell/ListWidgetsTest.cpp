// The List box and the drop dialog as widgets.
#include "DropDialog.h"
#include "FileListBox.h"
#include "MainWindow.h"
#include "Settings.h"
#include "TestEnvironment.h"

#include "platform/dialogs/dialogs.h"
#include "platform/dosfs/dosfs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

class ListWidgetsTest : public QObject {
    Q_OBJECT
private slots:
    void dropDialogControls()
    {
        // The path has 43 characters and the label may show 22. The drive "c:\" takes 3 and
        // "\to-the-bank.txt" 16, which leaves 3 for whatever stands in place of the directories.
        const std::string path = "c:\\projects\\letters\\private\\to-the-bank.txt";
        DropDialog dialog(path, nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Drag'n Drop..."));
        const std::pair<int, const char *> buttons[] = {
            {110, "&Encrypt..."}, {111, "&Decrypt..."}, {232, "&Sign..."},
            {138, "&Wipe..."},    {118, "&Just add file"}, {2, "&Cancel"}};
        // The cast gives null when the id is missing or belongs to another kind of widget, so it
        // is checked before the text is read; the message names the button concerned.
        for (const auto &[id, text] : buttons) {
            auto *b = qobject_cast<QPushButton *>(platform::dialogs::control(&dialog, id));
            QVERIFY2(b, text);
            QCOMPARE(b->text(), QString::fromLatin1(text));
        }
        auto *name = qobject_cast<QLabel *>(platform::dialogs::control(&dialog, 210));
        QVERIFY(name);
        QVERIFY2(name->text().size() <= 22, qPrintable(name->text()));
        QVERIFY(name->text().startsWith("c:\\"));
        QVERIFY(name->text().endsWith("\\to-the-bank.txt"));
    }

    // A button ends the dialog with its own id as the result. Escape has no id, hence the 0, and
    // must give the 2 of Cancel.
    void dropDialogResults_data()
    {
        QTest::addColumn<int>("press"); // 0: Escape
        QTest::addColumn<int>("result");
        QTest::newRow("just add") << 118 << 118;
        QTest::newRow("encrypt") << 110 << 110;
        QTest::newRow("cancel") << 2 << 2;
        QTest::newRow("escape") << 0 << 2;
    }
    void dropDialogResults()
    {
        QFETCH(int, press);
        QFETCH(int, result);
        DropDialog dialog("c:\\a.txt", nullptr);
        // exec() blocks, so the press is queued beforehand and runs once the dialog's own event
        // loop turns. The captured locals outlive it, because exec() returns in this same
        // function.
        QTimer::singleShot(0, &dialog, [&] {
            if (press)
                qobject_cast<QPushButton *>(platform::dialogs::control(&dialog, press))->click();
            else
                QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        QCOMPARE(dialog.exec(), result);
    }

    void rightButtonKeepsTheSelection()
    {
        FileListBox list(nullptr);
        list.resize(300, 200);
        for (const char *e : {"a", "b", "c"})
            list.appendEntry(e);
        // The middle entry stays unselected and is the one pressed below, so a press that selected
        // it or dropped the others would change the result.
        list.selectExactly({0, 2});
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // The rectangle of an item is reliable only when the List is laid out, hence the wait for
        // the window above.
        const QPoint onB = list.visualItemRect(list.item(1)).center();
        // Item views take their mouse events through the viewport, and the rectangle is in its
        // coordinates.
        QTest::mousePress(list.viewport(), Qt::RightButton, {}, onB);
        QCOMPARE(list.selectedPositions(), (std::vector<int>{0, 2}));
        list.setAllSelected(true);
        QCOMPARE(list.selectedPositions(), (std::vector<int>{0, 1, 2}));
        list.setAllSelected(false);
        QVERIFY(list.selectedPositions().empty());
    }

    // Enter on an entry whose file has no application: the box, owned by the List, once.
    void openWithoutAssociation()
    {
        const QString root = testenv::isolate();
        QFile f(root + "/home/sample.vellora-no-such-type");
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The length is given because the fourth byte is zero: read as a C string, the data would
        // end after three.
        f.write(QByteArray("\x01\x02\x03\x00\xff", 5));
        f.close();
        QFile::remove(root + "/script.txt.pos");
        QFile script(root + "/script.txt");
        QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // A single answer, for the single box expected. The log is removed as well, so the
        // comparison at the end sees this test's boxes alone.
        script.write("box OK\n");
        script.close();
        QFile::remove(root + "/log.txt");
        qputenv("VELLORA_SCRIPT", QFile::encodeName(root + "/script.txt"));
        qputenv("VELLORA_LOG", QFile::encodeName(root + "/log.txt"));

        // With DropPrompt=0 the dropped file goes straight into the List, and no drop dialog comes
        // up to use the script's answer.
        testenv::writeIni("[Settings]\r\nDropPrompt=0\r\n");
        MainWindow w;
        w.setupWindow();
        w.dropFiles({"c:\\sample.vellora-no-such-type"});
        QCOMPARE(w.list()->count(), 1);
        // Return acts on the current entry, so one has to be current before the key is sent.
        w.list()->setCurrentRow(0);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The release of a Return that closed a box elsewhere opens nothing.
        QTest::keyRelease(w.list(), Qt::Key_Return);
        // keyClick() sends a press and a release. With the lone release before it, two releases
        // and one press reach the List, and one box may result.
        QTest::keyClick(w.list(), Qt::Key_Return);
        qunsetenv("VELLORA_SCRIPT");
        qunsetenv("VELLORA_LOG");

        QFile log(root + "/log.txt");
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
        // The whole list is compared, so a second box fails too. The doubled backslash stands for
        // a backslash and an n in the log, where a line break of the message is written that way
        // to keep a box on one line.
        QCOMPARE(lines.filter("box "),
                 QStringList{"box Execution error|There is no application associated\\nwith this "
                             "file.|exclamation|OK -> OK"});
    }
};

int main(int argc, char **argv)
{
    testenv::isolate();
    platform::dosfs::reloadDriveMap();
    QApplication app(argc, argv);
    ListWidgetsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ListWidgetsTest.moc"

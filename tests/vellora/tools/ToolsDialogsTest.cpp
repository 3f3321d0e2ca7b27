// The tools' dialogs driven directly: what Settings shows for the values it opens
// with, Enter and Default, the About box's lines, and a long search stopped while
// it fills the List.
#include "AboutDialog.h"
#include "DictMngrDialog.h"
#include "FileListBox.h"
#include "FindFileDialog.h"
#include "MainWindow.h"
#include "Program.h"
#include "Settings.h"
#include "SettingsDialog.h"
#include "TestEnvironment.h"

#include "vellkit.h"

#include "platform/dialogs/dialogs.h"
#include "platform/dosfs/dosfs.h"
#include "platform/system/system.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

namespace {

using testenv::logLines;
using testenv::writeScript;

// False also when the control is missing or no button. An id expected to be clear is therefore
// worth something only because another row expects it checked.
bool checked(QWidget *dialog, int id)
{
    auto *b = qobject_cast<QAbstractButton *>(platform::dialogs::control(dialog, id));
    return b && b->isChecked();
}

} // namespace

class ToolsDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void settingsShowTheirValues_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QList<int>>("chosen");
        QTest::addColumn<QList<int>>("clear");
        // Which of 136 and 137 is checked depends on what _GetWinClose() returns at run time, not
        // on the ini, so only the first row names one of them.
        const bool closes = _GetWinClose() == 1;
        const int dos = closes ? 136 : 137;
        // The null array makes writeIni() remove the file, so these are the values used when there
        // is no ini at all.
        QTest::newRow("defaults") << QByteArray() << QList<int>{131, 132, 134, dos, 138, 120, 121, 139, 140}
                                  << QList<int>{130, 133, 135, 145, 144};
        QTest::newRow("all the others")
            << QByteArray("[Settings]\r\nWipeMethod=0\r\nProcessMode=1\r\nActOn=1\r\nWipePrompt=0\r\n"
                          "RemovePrompt=0\r\nClearPrompt=0\r\nCheckPassword=0\r\nDropPrompt=0\r\n"
                          "KeepList=1\r\nSound=0\r\n")
            << QList<int>{130, 133, 135, 145, 144} << QList<int>{131, 132, 134, 138, 120, 121, 139, 140};
        // Outside 0 and 1: the button of its own group, as 1.
        QTest::newRow("values outside 0 and 1") << QByteArray("[Settings]\r\nWipeMethod=2\r\nProcessMode=-1\r\n")
                                                << QList<int>{131, 133} << QList<int>{130, 132};
    }
    void settingsShowTheirValues()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QList<int>, chosen);
        QFETCH(QList<int>, clear);
        // The order matters: the dialog shows the loaded settings, and without loadSettings()
        // those of the row before would still be in memory.
        testenv::writeIni(ini);
        loadSettings();
        SettingsDialog dialog(nullptr);
        for (int id : chosen)
            QVERIFY2(checked(&dialog, id), qPrintable(QString::number(id)));
        for (int id : clear)
            QVERIFY2(!checked(&dialog, id), qPrintable(QString::number(id)));
    }

    // Default changes the controls only; Enter is Cancel.
    void settingsDefaultThenEnter()
    {
        // Both values are the opposite of the defaults, so pressing Default has something to
        // change: 131 becomes checked and 145 clear.
        testenv::writeIni("[Settings]\r\nWipeMethod=0\r\nKeepList=1\r\n");
        loadSettings();
        // A copy, compared at the end to show that neither Default nor Enter touched the settings
        // in memory.
        const SettingsValues before = settings().values;
        SettingsDialog dialog(nullptr);
        qobject_cast<QPushButton *>(platform::dialogs::control(&dialog, 143))->click();
        QVERIFY(checked(&dialog, 131));
        QVERIFY(!checked(&dialog, 145));
        int result = -1;
        // Queued before exec(), which blocks until the key has closed the dialog.
        QTimer::singleShot(0, &dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Return); });
        qunsetenv("VELLORA_SCRIPT");
        result = dialog.exec();
        QCOMPARE(result, 2);
        QVERIFY(settings().values == before);
    }

    void wordFieldTakes253Characters()
    {
        DictMngrDialog dialog(nullptr);
        auto *word = qobject_cast<QComboBox *>(platform::dialogs::control(&dialog, 258));
        QCOMPARE(word->lineEdit()->maxLength(), 253);
        QCOMPARE(qobject_cast<QComboBox *>(platform::dialogs::control(&dialog, 257))->currentText(),
                 QString("Computer"));
    }

    // The line builders take plain numbers, so fixed values can be checked exactly; the dialog
    // built afterwards is compared only where its text can be known.
    void aboutLines()
    {
        QCOMPARE(QString::fromStdString(AboutDialog::freeMemoryLine(3145728)), QString("Free memory\t\t:  3072 KB"));
        // Whole kilobytes, rounded down: 1000 bytes are less than one. The 6 of the next case is
        // widened before the shift, since 6 << 30 does not fit an int; 6442450944 / 1024 gives
        // 6291456.
        QCOMPARE(QString::fromStdString(AboutDialog::freeMemoryLine(1000)), QString("Free memory\t\t:  0 KB"));
        // Above 4 GB the count does not wrap.
        QCOMPARE(QString::fromStdString(AboutDialog::freeMemoryLine(uint64_t(6) << 30)),
                 QString("Free memory\t\t:  6291456 KB"));
        QCOMPARE(QString::fromStdString(AboutDialog::freeResourcesLine(42)), QString("Free resources\t\t:  42 %"));
        // MemFree is given a value far from MemAvailable, so taking the wrong line would show:
        // 8000000 of 16000000 is 50 percent.
        const auto info = platform::system::parseMemInfo("MemTotal:       16000000 kB\nMemFree: 1 kB\n"
                                                         "MemAvailable:    8000000 kB\n");
        QCOMPARE(info.available, uint64_t(8000000) * 1024);
        QCOMPARE(platform::system::percentOf(info), 50u);
        // With no memory total at all the answer is 0 percent.
        QCOMPARE(platform::system::percentOf({}), 0u);

        AboutDialog dialog(nullptr);
        auto text = [&](int id) { return qobject_cast<QLabel *>(platform::dialogs::control(&dialog, id))->text(); };
        QCOMPARE(dialog.windowTitle(), QString("About Vellora..."));
        QCOMPARE(text(400), QString("Vellora - Version 1.4d"));
        // Depends on the account that runs the test, so it is compared with the same function and
        // not with a fixed name.
        QCOMPARE(text(146), QString::fromStdString(platform::system::registeredUser()));
        QCOMPARE(text(147), QString());
        // The amount changes from moment to moment; only the label before it can be checked.
        QVERIFY(text(148).startsWith("Free memory\t\t:  "));
    }

    // A search over 100,000 files stopped with its own button: the entries found so far
    // stay, the box counts them, and the dialog is usable again.
    void stopALongSearch()
    {
        const QString dir = testenv::isolate() + "/home/big";
        // 100 directories of 1000 files make the 100000, enough for the search to be still running
        // when the poll below stops it.
        for (int d = 0; d < 100; ++d) {
            const QString sub = dir + QString("/d%1").arg(d, 3, 10, QLatin1Char('0'));
            QDir().mkpath(sub);
            for (int f = 0; f < 1000; ++f) {
                const QByteArray name = QFile::encodeName(sub + QString("/f%1.dat").arg(f, 4, 10, QLatin1Char('0')));
                // Empty files, each closed at once so that the process does not run out of
                // descriptors.
                const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                QVERIFY(fd >= 0);
                ::close(fd);
            }
        }
        testenv::writeIni("");
        loadSettings();
        MainWindow window;
        // Points at a local object, so it is set back to null at the end of the function, before
        // the window is destroyed.
        program().mainWindow = &window;
        FindFileDialog dialog(&window);
        auto *what = qobject_cast<QComboBox *>(platform::dialogs::control(&dialog, 270));
        auto *where = qobject_cast<QComboBox *>(platform::dialogs::control(&dialog, 273));
        auto *button = qobject_cast<QPushButton *>(platform::dialogs::control(&dialog, 276));
        auto *close = qobject_cast<QPushButton *>(platform::dialogs::control(&dialog, 127));
        // What and Where take 253 characters; the field stops there, nothing is cut later.
        QCOMPARE(what->lineEdit()->maxLength(), 253);
        QCOMPARE(where->lineEdit()->maxLength(), 253);
        what->setEditText("*.dat");
        where->setEditText("c:\\big");
        // The one answer is for the box that reports the end of the search.
        writeScript({"box OK"});
        dialog.show();

        bool sawStop = false, closeDisabled = false;
        QTimer poll;
        // The search runs inside the click() further down, which does not return until it ends.
        // The stop therefore has to come from a timer that fires while the search lets events
        // through.
        connect(&poll, &QTimer::timeout, this, [&] {
            // Waits for a good number of entries, so the stop falls in the middle of filling the
            // List.
            if (window.list()->count() < 5000)
                return;
            // Read before the click, because the button goes back to "&Search" when the search
            // ends.
            sawStop = button->text() == "&Stop";
            closeDisabled = !close->isEnabled();
            // The same button that started the search stops it.
            button->click();
            poll.stop();
        });
        poll.start(1);
        QElapsedTimer timer;
        timer.start();
        button->click();
        // Read after the outer click() has returned, so the number is final and can be compared
        // with the one in the box.
        const int listed = window.list()->count();
        QVERIFY(sawStop);
        QVERIFY(closeDisabled);
        // Fewer than 5000 would mean that found entries were lost; all 100000, that the stop had
        // no effect.
        QVERIFY2(listed >= 5000 && listed < 100000, qPrintable(QString::number(listed)));
        // value(0) gives an empty string when no box was logged, so that case fails the comparison
        // instead of reading past the list.
        QCOMPARE(logLines().filter("box ").value(0),
                 QString("box Find File(s)|Search Terminated. %1 file(s) found.|information|OK -> OK").arg(listed));
        QCOMPARE(button->text(), QString("&Search"));
        QVERIFY(close->isEnabled());
        program().mainWindow = nullptr;
    }
};

int main(int argc, char **argv)
{
    testenv::isolate();
    // Must follow isolate(), which removes PGPPATH on its first call.
    qputenv("PGPPATH", "c:\\pgp");
    QApplication app(argc, argv);
    ToolsDialogsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ToolsDialogsTest.moc"

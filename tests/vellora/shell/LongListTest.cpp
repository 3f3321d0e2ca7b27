// A List of many thousands of entries: loaded with its redraw off, saved and loaded
// back reversed, and still usable afterwards (select all, scrolling, the keyboard).
#include "Commands.h"
#include "FileListBox.h"
#include "ListEntries.h"
#include "MainWindow.h"
#include "TestEnvironment.h"

#include "platform/dosfs/dosfs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QTest>

namespace {

// Must stay within five digits, the width to which the names are padded.
constexpr int kFiles = 20000;

// Numbers start at 1: dosName(1) is c:\many\f00001.txt and dosName(kFiles) is c:\many\f20000.txt.
QString dosName(int i)
{
    return QStringLiteral("c:\\many\\f%1.txt").arg(i, 5, 10, QLatin1Char('0'));
}

using testenv::logLines;
using testenv::writeScript;

// Counts the paints of a widget, and those while the window says it is loading.
class PaintCounter : public QObject {
public:
    // Keeps a reference, so the window must outlive the counter; the test declares the window
    // first.
    explicit PaintCounter(const MainWindow &window) : window_(window) {}
    int paints = 0;
    int whileLoading = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            // The status text is the only sign of a running load used here, so it must match the
            // program's wording exactly, or the count stays 0 whatever is painted.
            if (window_.statusText() == QLatin1String("Loading in progress..."))
                ++whileLoading;
        }
        // False passes the event on to the widget; true would swallow it and the List would not be
        // drawn.
        return false;
    }

private:
    const MainWindow &window_;
};

// The first entry that is not the file expected, or -1.
int firstMismatch(const FileListBox &list, bool reversed)
{
    // Reversed, position 0 holds file 20000 and position 4999 holds file 15001. Only the entries
    // present are looked at, so a List cut short could still give -1; callers compare the count
    // first.
    for (int i = 0; i < list.count(); ++i) {
        const int file = reversed ? kFiles - i : i + 1;
        if (entryToName(list.entry(i)) != dosName(file).toStdString())
            return i;
    }
    return -1;
}

} // namespace

class LongListTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Runs once before the tests. Drive C is the home directory, so each file made here under
        // /many is the c:\many name that the Set lists.
        const QString home = testenv::isolate() + "/home";
        QVERIFY(QDir().mkpath(home + "/many"));
        QByteArray set = "#VelloraSetTag\r\n";
        for (int i = 1; i <= kFiles; ++i) {
            QFile f(home + QStringLiteral("/many/f%1.txt").arg(i, 5, 10, QLatin1Char('0')));
            QVERIFY(f.open(QIODevice::WriteOnly));
            set += dosName(i).toLatin1() + "\r\n";
        }
        QFile f(home + "/many.set");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(set);
        // With ClearPrompt=0 the Clear at the end of the test needs no answer from the script.
        testenv::writeIni("[Settings]\r\nClearPrompt=0\r\n");
    }

    void loadSaveLoadThenUse()
    {
        MainWindow w;
        w.setupWindow();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        FileListBox *list = w.list();
        PaintCounter counter(w);
        list->viewport()->installEventFilter(&counter);

        // The answers are used up in order, a file dialog and a box for each of the three
        // commands: load many.set, save again.set, load again.set.
        writeScript({"file c:\\many.set", "box OK", "file c:\\again.set", "box OK",
                     "file c:\\again.set", "box OK"});
        w.command(cmd::LoadSet);
        // Drawing stayed off while the entries came in, and is on again.
        QCOMPARE(counter.whileLoading, 0);
        QVERIFY(list->updatesEnabled());
        QCOMPARE(list->count(), kFiles);
        QCOMPARE(firstMismatch(*list, false), -1);

        w.command(cmd::SaveSet);
        w.command(cmd::LoadSet);
        QCOMPARE(counter.whileLoading, 0);
        // Still 20000 and not 40000: the entries already in the List do not add to those loaded.
        QCOMPARE(list->count(), kFiles);
        // After one save and load the order is turned round, with file 20000 first.
        QCOMPARE(firstMismatch(*list, true), -1);
        qunsetenv("VELLORA_SCRIPT");
        qunsetenv("VELLORA_LOG");
        // One box for each command, and the next check wants each of them to report success.
        QCOMPARE(logLines().filter("box ").size(), 3);
        QCOMPARE(logLines().filter("success !").size(), 3);

        // The List paints again once the load is over.
        const int painted = counter.paints;
        // Paint events arrive through the event loop, which this macro keeps running until the
        // count rises or 30 seconds pass.
        QTRY_VERIFY_WITH_TIMEOUT(counter.paints > painted, 30000);

        w.command(cmd::SelectAll);
        QCOMPARE(list->selectedPositions().size(), std::size_t(kFiles));
        QVERIFY(list->isEntrySelected(0) && list->isEntrySelected(kFiles - 1));

        // The keyboard and the scroll bar reach both ends.
        list->setCurrentRow(0, QItemSelectionModel::NoUpdate);
        // Row 0 was made current with NoUpdate, which moves the current row and leaves the
        // selection alone.
        QTest::keyClick(list, Qt::Key_End);
        QCOMPARE(list->currentRow(), kFiles - 1);
        QScrollBar *bar = list->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());
        const QRect last = list->visualItemRect(list->item(kFiles - 1));
        // The last entry must be visible in full, not merely scrolled to in part.
        QVERIFY(last.top() >= 0 && last.bottom() < list->viewport()->height());
        QTest::keyClick(list, Qt::Key_PageUp);
        QVERIFY(list->currentRow() < kFiles - 1);
        bar->setValue(bar->minimum());
        QCOMPARE(list->indexAt(QPoint(4, 2)).row(), 0);
        const int before = counter.paints;
        QTRY_VERIFY(counter.paints > before);

        // Unselect All, then Remove of one run from the middle and Clear.
        w.command(cmd::UnselectAll);
        QVERIFY(list->selectedPositions().empty());
        std::vector<int> middle;
        // Positions 5000 to 14999, which is 10000 entries in one run.
        for (int i = 5000; i < 15000; ++i)
            middle.push_back(i);
        list->selectExactly(middle);
        // Also starts a new log. The one answer is for the question that Remove asks.
        writeScript({"box Yes"});
        w.command(cmd::Remove);
        QCOMPARE(list->count(), kFiles - 10000);
        // Position i held file 20000 - i. The last entry before the gap is still file 15001, and
        // position 5000 now has what stood at 15000, file 5000.
        QCOMPARE(entryToName(list->entry(4999)), dosName(kFiles - 4999).toStdString());
        QCOMPARE(entryToName(list->entry(5000)), dosName(kFiles - 15000).toStdString());
        w.command(cmd::Clear);
        QCOMPARE(list->count(), 0);
        qunsetenv("VELLORA_SCRIPT");
        qunsetenv("VELLORA_LOG");
    }
};

int main(int argc, char **argv)
{
    testenv::isolate();
    platform::dosfs::reloadDriveMap();
    QApplication app(argc, argv);
    LongListTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "LongListTest.moc"

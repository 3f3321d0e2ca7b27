// The main window: its frame, children, menus, system menu, commands and Exit.
#include "BitmapButton.h"
#include "ClientArea.h"
#include "Commands.h"
#include "FileListBox.h"
#include "MainWindow.h"
#include "Settings.h"
#include "SystemMenu.h"
#include "TestEnvironment.h"

#include "platform/dosfs/dosfs.h"

#include <QApplication>
#include <QFile>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

// "text=id" for items, "-" for separators, "text>" ... "<" around sub-menus.
void dumpMenu(const QMenu *menu, QStringList &out)
{
    // A separator is recognised before a sub-menu, and an action that opens a sub-menu is written
    // without a number, so an id set on it would not show up here. Strings are appended to the
    // caller's list in menu order, so one comparison covers order, nesting, text and id together.
    for (const QAction *a : menu->actions()) {
        if (a->isSeparator())
            out << "-";
        else if (a->menu()) {
            // The "<" written after the recursion marks where the nesting ends: in "A>", "B=1",
            // "<", "C=2" the item B is inside A and C comes after it.
            out << a->text() + ">";
            dumpMenu(a->menu(), out);
            out << "<";
        } else
            out << a->text() + "=" + QString::number(a->data().toInt());
    }
}

// Flat, unlike dumpMenu: the id comes first, in lower-case hex without a prefix, and a sub-menu
// would not be entered. Id 190 is written as "be", 197 as "c5".
QStringList dumpSystemMenu(const SystemMenu *menu)
{
    QStringList out;
    for (const QAction *a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-")
                                 : QString::number(a->data().toInt(), 16) + " " + a->text());
    return out;
}

// The head ends with a separator and the tail begins with one, so the group of actions between
// them must bring none of its own. For the files group that makes 6 + 4 + 2 = 12 entries, for the
// clipboard group 11.
const QStringList kSystemHead = {"f120 &Restore", "f010 &Move", "f020 Mi&nimize", "-",
                                 "f060 &Close\tAlt+F4", "-"};
const QStringList kTail = {"-", "c5 Always on &Top"};
// Two wordings exist for the same ids: these for a menu as first built, and the "AfterChange"
// lists for one whose ActOn was changed while the window lived. They differ in "File(s)" against
// "files" and "Clipboard" against "clipboard", so a comparison tells which path filled the menu.
const QStringList kFilesAtStart = {"be &Encrypt File(s)...", "bf &Decrypt File(s)...",
                                   "c0 &Sign File(s)...", "c1 &Wipe File(s)..."};
const QStringList kClipboardAtStart = {"c2 &Encrypt Clipboard...", "c3 &Decrypt Clipboard...",
                                       "c4 &Sign Clipboard..."};
const QStringList kFilesAfterChange = {"be &Encrypt files...", "bf &Decrypt files...",
                                       "c0 &Sign files...", "c1 &Wipe files..."};
const QStringList kClipboardAfterChange = {"c2 &Encrypt clipboard...",
                                           "c3 &Decrypt clipboard...", "c4 &Sign clipboard..."};

QStringList systemMenuOf(const QStringList &actions)
{
    return kSystemHead + actions + kTail;
}

// A log that was never created gives an empty list, just as an empty log does. A test can
// therefore state "no box was opened" by comparing with QStringList{}.
QStringList logLines()
{
    QFile f(testenv::isolate() + "/log.txt");
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

// Starts a new script from its first line. The position file and the old log are removed so that
// nothing from an earlier script carries over, and a second call within one test leaves logLines()
// with later entries alone. An empty list still writes a file, holding a single newline.
void script(const QStringList &lines)
{
    const QString path = testenv::isolate() + "/script.txt";
    QFile::remove(path + ".pos");
    QFile::remove(testenv::isolate() + "/log.txt");
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write((lines.join('\n') + '\n').toUtf8());
    qputenv("VELLORA_SCRIPT", QFile::encodeName(path));
    qputenv("VELLORA_LOG", QFile::encodeName(testenv::isolate() + "/log.txt"));
}

// Clears the variables and leaves the files where they are; the next script() removes or
// overwrites them.
void unscript()
{
    qunsetenv("VELLORA_SCRIPT");
    qunsetenv("VELLORA_LOG");
}

// The ini file has to be in place before the window is constructed and set up, or the window would
// start from the previous test's settings. Without an argument the QByteArray is null, which makes
// writeIni delete the file, so the window starts on the defaults. The window is returned hidden;
// tests that need focus, keys or visibility call show() themselves.
std::unique_ptr<MainWindow> makeWindow(const QByteArray &ini = QByteArray())
{
    testenv::writeIni(ini);
    auto w = std::make_unique<MainWindow>();
    w->setupWindow();
    return w;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot with a matching "_data" slot once per row.
// init() and cleanup() surround each row too, so every row gets a fresh script and builds its own
// window. The object behind settings() outlives those windows, which is why the tests begin from a
// written or deleted ini file.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Scripted throughout, so that whatever a command opens never waits for a person.
    void init() { script({}); }
    // Qt Test calls this after a failed check as well, so a failure does not leave the script
    // variables set for the next test.
    void cleanup() { unscript(); }

    void frameAndChildren()
    {
        auto w = makeWindow();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QCOMPARE(w->windowTitle(), QStringLiteral("Vellora 1.4d"));
        const Qt::WindowFlags f = w->windowFlags();
        QVERIFY(f.testFlag(Qt::WindowTitleHint));
        QVERIFY(f.testFlag(Qt::WindowSystemMenuHint));
        QVERIFY(f.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!f.testFlag(Qt::WindowMaximizeButtonHint));
        // Equal minimum and maximum sizes are what makes the frame unresizable, in line with the
        // absent maximize button.
        QCOMPARE(w->minimumSize(), w->maximumSize());
        QCOMPARE(w->clientArea()->size(), QSize(520, 306));
        QCOMPARE(w->centralWidget(), w->clientArea());
        QCOMPARE(w->clientArea()->palette().color(QPalette::Window), QColor(192, 192, 192));

        // Both rows fill the client width exactly: 8 x 65 = 520 above and 4 x 130 = 520 below. The
        // lower row ends at 257 + 25 = 282, which leaves 24 of the 306 pixels beneath it. Ids do
        // not follow position: 232 stands third, between 111 and 114.
        const struct { int id; QRect geometry; bool grey; } children[] = {
            {110, {0, 0, 65, 50}, true},    {111, {65, 0, 65, 50}, true},
            {232, {130, 0, 65, 50}, true},  {114, {195, 0, 65, 50}, false},
            {113, {260, 0, 65, 50}, false}, {115, {325, 0, 65, 50}, false},
            {116, {390, 0, 65, 50}, false}, {117, {455, 0, 65, 50}, false},
            {118, {0, 257, 130, 25}, false}, {119, {130, 257, 130, 25}, false},
            {120, {260, 257, 130, 25}, true}, {121, {390, 257, 130, 25}, true},
        };
        // The count and the lookups work together: the loop proves that each listed id exists, and
        // the equal count proves that there is no further button.
        QCOMPARE(int(w->buttons().size()), int(std::size(children)));
        for (const auto &c : children) {
            BitmapButton *b = w->button(c.id);
            // This must come before the other checks, since it returns from the test on a null
            // pointer that the next lines would dereference.
            QVERIFY2(b, qPrintable(QString::number(c.id)));
            QCOMPARE(b->parentWidget(), w->clientArea());
            QCOMPARE(b->geometry(), c.geometry);
            QCOMPARE(b->property("ctlId").toInt(), c.id);
            QCOMPARE(b->hasGreyFace(), c.grey);
            QVERIFY(b->text().isEmpty());
        }
        FileListBox *list = w->list();
        QCOMPARE(list->parentWidget(), w->clientArea());
        // The list lies between the button rows: it starts at 74, below the upper row's end at 50,
        // and ends at 74 + 156 = 230, above the lower row at 257.
        QCOMPARE(list->geometry(), QRect(7, 74, 507, 156));
        QCOMPARE(list->property("ctlId").toInt(), 100);
        QCOMPARE(list->frameShape(), QFrame::NoFrame);
        QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
        QVERIFY(!list->isSortingEnabled());

        // The Add button has the focus at first; arrows and Tab move on as in a dialog.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->button(118)));
        // The key goes to the button named here, whether it has the focus or not, so the focus is
        // compared after each key. No retry is needed because the focus moves while the key event
        // is being handled.
        QTest::keyClick(w->button(118), Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->button(119)));
        QTest::keyClick(w->button(119), Qt::Key_Left);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->button(118)));
    }

    void menuBar()
    {
        auto w = makeWindow();
        QStringList out;
        // The bar's titles are written in the same form as sub-menus, so the whole bar becomes one
        // list and a missing or extra "<" shows up as a shift.
        for (const QAction *top : w->menuBar()->actions()) {
            out << top->text() + ">";
            dumpMenu(top->menu(), out);
            out << "<";
        }
        // Texts are compared as they were set: "&" marks the mnemonic, "&&" stands for a visible
        // ampersand, and the part after a tab is shown as the shortcut. The ids 114, 116, 117, 120
        // and 121 also belong to buttons of the window.
        const QStringList expected = {
            "&File>", "&Add File(s)...=150", "&Find File(s)...=151", "&Remove File(s)=120",
            "&Clear List=121", "-", "&Load a Set...=152", "&Save a Set...=153", "-",
            "S&elect All=154", "&Unselect All=155", "-", "E&xit\tAlt+F4=117", "<",
            "&Action>", "&Encrypt File(s)...=156", "&Decrypt File(s)...=157",
            "&Sign/Check File(s)...=158", "-", "En&crypt Clipboard...=159",
            "Dec&rypt Clipboard...=160", "Sig&n Clipboard...=161",
            "S&ave Clipboard Contents...=162", "&View Clipboard...=163", "-",
            "F&ile Management>", "&Move File(s)...=164", "&Copy File(s)...=165",
            "&Delete File(s)...=166", "-", "&Wipe File(s)...=167", "<",
            "Ste&ganography>", "&Hide File(s)...=168", "&Reveal File(s)...=169", "<",
            "&Utilities>", "UU&Encode File(s)...=170", "UU&Decode File(s)...=171", "-",
            "&Split File(s)...=172", "&Glue Files...=173", "<", "<",
            "&PGP>", "&Key Manager...=114", "&Update Recip. List...=174", "-",
            "PGP &Configuration...=177", "PGP DOS &Prompt...=178", "-",
            "&Backup Keyrings...=175", "&Restore Keyrings...=176", "<",
            "&Other>", "&Dictionary Manager...=179", "&Password Generator=180", "-",
            "&Settings...=181", "<",
            "&Help>", "&Contents \tF1=116", "&Important Topics>", "A&utomation Guide=183",
            "&PGP Startup Guide=182", "&Trouble Shooting && Tips=184", "<",
            "&Stay Tuned...=185", "-", "&How to Use Help=186", "-", "&About Vellora...=187",
            "<"};
        QCOMPARE(out, expected);

        QStringList context;
        // The context menu repeats ids of the menu bar under its own mnemonics, such as "Co&py"
        // for 165 where the bar has "&Copy". Changing a text in one place must not be taken to
        // change the other.
        dumpMenu(w->listContextMenu(), context);
        QCOMPARE(context, (QStringList{"&Load a Set...=152", "&Save a Set...=153", "-",
                                       "&Move File(s)...=164", "Co&py File(s)...=165",
                                       "&Delete File(s)...=166", "-", "Select &All=154",
                                       "&Unselect All=155"}));
    }

    void systemMenu_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QList<int>>("changes"); // ActOn values chosen in the Settings dialog
        QTest::addColumn<QStringList>("expected");
        // The ini text gives the starting value, and the list gives one run of the Settings dialog
        // per entry. An empty list therefore checks the menu as first built.
        const QByteArray files = "[Settings]\r\nActOn=0\r\n";
        const QByteArray clipboard = "[Settings]\r\nActOn=1\r\n";
        QTest::newRow("files") << files << QList<int>{} << systemMenuOf(kFilesAtStart);
        QTest::newRow("no file") << QByteArray() << QList<int>{} << systemMenuOf(kFilesAtStart);
        QTest::newRow("clipboard") << clipboard << QList<int>{} << systemMenuOf(kClipboardAtStart);
        // Any non-zero value counts as 1, so 3 starts with the clipboard group.
        QTest::newRow("odd value") << QByteArray("[Settings]\r\nActOn=3\r\n") << QList<int>{}
                                   << systemMenuOf(kClipboardAtStart);
        QTest::newRow("clipboard to files") << clipboard << QList<int>{0}
                                            << systemMenuOf(kFilesAfterChange);
        QTest::newRow("files to clipboard") << files << QList<int>{1}
                                            << systemMenuOf(kClipboardAfterChange);
        // ActOn ends where it began, yet the "AfterChange" wording is expected: the menu was
        // refilled twice, and the start wording does not come back.
        QTest::newRow("there and back") << files << QList<int>{1, 0}
                                        << systemMenuOf(kFilesAfterChange);
        // Choosing the value already in force must leave the menu alone. If it were refilled
        // regardless, the start wording would be lost here.
        QTest::newRow("unchanged") << files << QList<int>{0, 0} << systemMenuOf(kFilesAtStart);
        // A dialog leaving an odd non-zero value still means the clipboard.
        QTest::newRow("odd value then one") << QByteArray("[Settings]\r\nActOn=3\r\n")
                                            << QList<int>{1} << systemMenuOf(kClipboardAtStart);
    }
    void systemMenu()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QList<int>, changes);
        QFETCH(QStringList, expected);
        auto w = makeWindow(ini);
        for (int actOn : changes) {
            // Replacing settingsDialog stands in for the user's choice: the command runs this
            // function where the dialog would open. It changes the values in memory and writes no
            // file, so the menu has to follow the live settings.
            w->settingsDialog = [actOn] { settings().values.actOn = static_cast<int16_t>(actOn); };
            w->command(cmd::SettingsButton);
        }
        QCOMPARE(dumpSystemMenu(w->systemMenu()), expected);
    }

    void systemMenuKeys()
    {
        auto w = makeWindow();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QTest::keyClick(w.get(), Qt::Key_Space, Qt::AltModifier);
        QTRY_VERIFY(w->systemMenu()->isVisible());
        // Hidden again so that the next visibility check proves a new opening and not this one.
        w->systemMenu()->hide();

        // A right click on the menu bar beyond its last title opens it too; on a title not.
        QMenuBar *bar = w->menuBar();
        const QPoint empty(bar->width() - 5, bar->height() / 2);
        // Guards the test itself: were the window too narrow for its titles, the point 5 pixels
        // from the right edge would hit one and the next check would mean something else.
        QVERIFY(!bar->actionAt(empty));
        QContextMenuEvent onEmpty(QContextMenuEvent::Mouse, empty, bar->mapToGlobal(empty));
        QApplication::sendEvent(bar, &onEmpty);
        QTRY_VERIFY(w->systemMenu()->isVisible());
        w->systemMenu()->hide();
        const QPoint onFile = bar->actionGeometry(bar->actions().first()).center();
        QContextMenuEvent onTitle(QContextMenuEvent::Mouse, onFile, bar->mapToGlobal(onFile));
        QApplication::sendEvent(bar, &onTitle);
        QVERIFY(!w->systemMenu()->isVisible());

        // Alt+F4 is the system menu's Close: the Exit procedure.
        QSignalSpy quit(w.get(), &MainWindow::quitPosted);
        // The spy must exist before the key is sent, as it records only later signals. No setting
        // was changed, so Close asks no question and quitPosted arrives within the key event.
        QTest::keyClick(w.get(), Qt::Key_F4, Qt::AltModifier);
        QCOMPARE(quit.count(), 1);
    }

    void commandsClickButtons_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("button");
        // Several commands lead to one button: 156 from the menu bar and 190 (hex be) from the
        // system menu both click 110. A button's own id works as a command too, as with 118 and
        // 232.
        const std::pair<int, int> cases[] = {
            {150, 118}, {151, 119}, {120, 120}, {121, 121}, {156, 110}, {157, 111},
            {158, 232}, {179, 113}, {181, 115}, {190, 110}, {191, 111}, {192, 232},
            {118, 118}, {232, 232}};
        for (const auto &[command, button] : cases)
            QTest::newRow(qPrintable(QString::number(command))) << command << button;
    }
    void commandsClickButtons()
    {
        QFETCH(int, command);
        QFETCH(int, button);
        auto w = makeWindow();
        std::map<int, std::unique_ptr<QSignalSpy>> spies;
        // Every button gets a spy, not just the expected one, so a command that clicks a wrong or
        // second button fails as well.
        for (BitmapButton *b : w->buttons())
            spies[b->id()] = std::make_unique<QSignalSpy>(b, &QAbstractButton::clicked);
        w->command(command);
        for (auto &[id, spy] : spies)
            QCOMPARE(spy->count(), id == button ? 1 : 0);
    }

    void processModeFollowsTheSettings()
    {
        auto w = makeWindow("[Settings]\r\nProcessMode=1\r\n");
        QCOMPARE(w->processModeText(), QStringLiteral("One by One"));
        QCOMPARE(w->statusText(), QStringLiteral("Ready."));
        // The function changes the value in memory alone, so "Batch" can appear only if the window
        // reads the settings again once the dialog is done.
        w->settingsDialog = [] { settings().values.processMode = 0; };
        w->command(cmd::SettingsButton);
        QCOMPARE(w->processModeText(), QStringLiteral("Batch"));
    }

    void exitQuestion_data()
    {
        QTest::addColumn<bool>("change");
        QTest::addColumn<bool>("save");      // the dialog's Save
        QTest::addColumn<QString>("answer"); // empty: no question expected
        QTest::addColumn<bool>("quits");
        QTest::addColumn<bool>("written");
        QTest::newRow("unchanged") << false << false << QString() << true << false;
        // Saving in the dialog brings the snapshot up to date, so Exit finds no difference and
        // asks nothing, although the file does hold the new values.
        QTest::newRow("changed and saved") << true << true << QString() << true << true;
        QTest::newRow("changed, Yes") << true << false << "Yes" << true << true;
        QTest::newRow("changed, No") << true << false << "No" << true << false;
        // Cancel is the one answer that keeps the program running. "No" quits as well, but leaves
        // the file as it was.
        QTest::newRow("changed, Cancel") << true << false << "Cancel" << false << false;
    }
    void exitQuestion()
    {
        QFETCH(bool, change);
        QFETCH(bool, save);
        QFETCH(QString, answer);
        QFETCH(bool, quits);
        QFETCH(bool, written);
        const QByteArray ini = "[Settings]\r\nKeepList=0\r\n";
        // Replaces the empty script from init() and must come before the command that opens the
        // box. With no answer expected, no line is supplied, and the log comparison below shows
        // whether a box came up after all.
        script(answer.isEmpty() ? QStringList{} : QStringList{"box " + answer});
        auto w = makeWindow(ini);
        w->show();
        QSignalSpy quit(w.get(), &MainWindow::quitPosted);
        w->settingsDialog = [change, save] {
            if (change) {
                settings().values.keepList = 1;
                settings().values.sound = 0;
            }
            // All three steps matter: the values are put into the ini, the ini is flushed to disk,
            // and the snapshot is renewed. Without the last one Exit would still see a change and
            // ask.
            if (save) {
                saveSettings();
                flushSettings();
                takeSettingsSnapshot();
            }
        };
        w->command(cmd::SettingsButton);
        // Taken after the dialog and before Exit, so that a difference later on can only come from
        // the Exit procedure.
        const QByteArray afterDialog = testenv::readIni();

        w->command(cmd::ScClose); // the system menu's Close
        const QStringList expectedLog =
            answer.isEmpty() ? QStringList{}
                             : QStringList{"box Vellora|Save settings before exiting ?|question|"
                                           "YesNoCancel -> " + answer};
        QCOMPARE(logLines(), expectedLog);
        QCOMPARE(quit.count(), quits ? 1 : 0);
        QCOMPARE(w->aboutToClose(), quits);
        // Exit posts its quit without hiding the window, so it stays visible whichever way the
        // question was answered.
        QCOMPARE(w->isVisible(), true);
        const QByteArray after = testenv::readIni();
        // Looks for the two changed keys instead of comparing the whole file, because a save also
        // writes the keys that were not in it.
        if (written)
            QVERIFY(after.contains("KeepList=1") && after.contains("Sound=0"));
        else
            QCOMPARE(after, afterDialog);

        if (!quits) {
            // After Cancel the program goes on, and the window's own close asks again.
            script({"box No"});
            // A fresh script is needed as the "Cancel" line is used up. The count is 1 and not 2
            // because the cancelled Exit posted nothing.
            QVERIFY(w->close());
            QCOMPARE(quit.count(), 1);
        }
    }

    void alwaysOnTop()
    {
        auto w = makeWindow("[Settings]\r\nAlwaysOnTop=1\r\n");
        QVERIFY(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        w->show();
        w->command(cmd::SysAlwaysOnTop);
        QVERIFY(!w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // Qt hides a window when its flags are changed, so the command has to show it again; this
        // check fails if that step is lost.
        QVERIFY(w->isVisible());
        // The whole file is compared to show that the command writes this one key at once and adds
        // no others.
        QCOMPARE(testenv::readIni(), QByteArray("[Settings]\r\nAlwaysOnTop=0\r\n"));
        w->command(cmd::SysAlwaysOnTop);
        QVERIFY(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(testenv::readIni().contains("AlwaysOnTop=1"));
        // AlwaysOnTop is not among the values compared with the snapshot, so toggling it never
        // leads to the question on exit.
        QVERIFY(!settingsChanged());
    }
};

// The order is fixed: isolate() sets the drive variable that reloadDriveMap() relies on, and both
// come before QApplication, which reads the environment as it starts. QTEST_MAIN would leave no
// place for these calls. The exit code is the number of failed tests, so 0 means success.
int main(int argc, char **argv)
{
    testenv::isolate();
    platform::dosfs::reloadDriveMap();
    QApplication app(argc, argv);
    MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "MainWindowTest.moc"

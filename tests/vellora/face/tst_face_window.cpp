// The face inside the real main window: its paint, the grey faces following the
// List, hints of the real menus, enabling when they open, and zone clicks.
#include "BitmapButton.h"
#include "ClientArea.h"
#include "FaceHooks.h"
#include "FaceTestEnv.h"
#include "FileListBox.h"
#include "MainWindow.h"
#include "MainWindowFace.h"
#include "MenuEnabling.h"
#include "SystemMenu.h"

#include <QApplication>
#include <QMenuBar>
#include <QtTest>

using namespace face;

namespace {

// Exercises the main window from inside the process, through widget grabs, menu signals and
// scripted clicks, without reading the screen. Each test builds its own MainWindow and calls
// setupWindow before touching it. Changes to the List are then followed into the button faces, the
// count zone and the enabled state of menu commands, while the status text is followed as menu
// items become active. The helpers find menus by position or title, and commands by number.
QMenu *barMenu(MainWindow &window, int position)
{
    return window.menuBar()->actions().at(position)->menu();
}

// Only direct children are searched, and the title must match with its ampersand, as in
// "&Utilities"; nullptr means no such submenu.
QMenu *subMenu(QMenu *menu, const QString &title)
{
    for (QAction *action : menu->actions())
        if (action->menu() && action->text() == title)
            return action->menu();
    return nullptr;
}

// A command that is not found counts as disabled, so a false result does not tell the two cases
// apart.
bool enabled(QMenu *menu, int id)
{
    QAction *action = menuenabling::findCommand(menu, id);
    return action && action->isEnabled();
}

QImage image(const QPixmap &pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_RGB32);
}

const std::string kEntry =
    "letter.txt        1234  03/05/96  14:07  c:\\pgp\\docs            c:\\pgp\\docs";

} // namespace

class FaceWindowTest : public QObject {
    Q_OBJECT
private slots:
    void paintFollowsTheList()
    {
        MainWindow window;
        window.setupWindow();
        const QImage empty = image(window.clientArea()->grab());
        QCOMPARE(empty.pixelColor(X - 1, Y + 50), QColor(Qt::black));
        QCOMPARE(empty.pixelColor(0, H - 63), QColor(Qt::white));
        QCOMPARE(empty.pixelColor(0, H - 41), kDarkGrey);
        QCOMPARE(image(window.button(110)->grab()), image(BitmapButton::loadFace("ENCRYPTG")));
        QCOMPARE(image(window.button(121)->grab()), image(BitmapButton::loadFace("CLEARG")));

        window.list()->appendEntry(kEntry);
        QCOMPARE(image(window.button(110)->grab()), image(BitmapButton::loadFace("ENCRYPTU")));
        QCOMPARE(image(window.button(121)->grab()), image(BitmapButton::loadFace("CLEARU")));
        // The count zone's text changed with the entry.
        const QImage one = image(window.clientArea()->grab());
        // Only the interior of the zone is compared, since the change has to come from its text.
        const QRect count(W - 111, H - 107, 104, 14);
        QVERIFY(one.copy(count) != empty.copy(count));
    }

    // The List's characters are 8 pixels apart, as the captions' positions assume:
    // two '1's sixteen columns apart are drawn 128 pixels apart, whatever fraction of
    // a pixel the desktop's monospace face is wide.
    void entryColumnsKeepTheCaptionsPitch()
    {
        MainWindow window;
        window.setupWindow();
        // The digits stand in columns 18 and 34, counted from 0, with blanks elsewhere, so the row
        // has just two separate runs of ink.
        window.list()->appendEntry(std::string(18, ' ') + "1" + std::string(15, ' ') + "1");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage shot = image(window.list()->viewport()->grab());
        const QRect row = window.list()->visualItemRect(window.list()->item(0));
        std::vector<int> starts;
        bool inInk = false;
        for (int x = 0; x < shot.width(); ++x) {
            // A pixel column has ink if any pixel of the row is darker than mid grey. A start is
            // recorded only where ink follows a blank column, so a digit several pixels wide
            // counts once.
            bool ink = false;
            for (int y = row.top(); y <= row.bottom() && !ink; ++y)
                ink = qGray(shot.pixel(x, y)) < 128;
            if (ink && !inInk)
                starts.push_back(x);
            inInk = ink;
        }
        QCOMPARE(starts.size(), std::size_t(2));
        QCOMPARE(starts[1] - starts[0], 16 * 8);
    }

    void menusEnableOnOpen()
    {
        MainWindow window;
        window.setupWindow();
        QMenu *file = barMenu(window, 0);
        QMenu *action = barMenu(window, 1);
        QMenu *utilities = subMenu(action, "&Utilities");
        QVERIFY(utilities);

        // Emitting aboutToShow runs the enabling code without opening a menu, which would need a
        // visible window and a grab.
        emit action->aboutToShow();
        QVERIFY(!enabled(action, 156));
        QVERIFY(!enabled(file, 120));
        QVERIFY(enabled(action, 163));

        window.list()->appendEntry(kEntry);
        window.list()->appendEntry(kEntry);
        // Only the submenu announces itself here, yet commands of the Action and File menus are
        // checked, so they must be current without a signal of their own.
        emit utilities->aboutToShow();
        QVERIFY(enabled(action, 156));
        QVERIFY(enabled(file, 120));
        QVERIFY(enabled(action, 173));
        // With one of the two entries selected, command 173 must go off, though it was on just
        // before.
        window.list()->selectExactly({1});
        emit action->aboutToShow();
        QVERIFY(!enabled(action, 173));

        emit window.systemMenu()->aboutToShow();
        QVERIFY(enabled(window.systemMenu(), 190));
        QAction *onTop = menuenabling::findCommand(window.systemMenu(), 197);
        // The null test comes first, so a missing command fails the check instead of crashing it.
        QVERIFY(onTop && onTop->isCheckable() && !onTop->isChecked());
        emit window.listContextMenu()->aboutToShow();
        QVERIFY(enabled(window.listContextMenu(), 153));
    }

    void hintsOfTheRealMenus()
    {
        MainWindow window;
        window.setupWindow();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QMenu *action = barMenu(window, 1);
        // popup() returns at once, unlike exec(), so the test can move the active item itself
        // while the menu is open.
        action->popup(window.mapToGlobal(QPoint(40, 20)));
        QTRY_VERIFY(action->isVisible());
        QCOMPARE(window.statusText(), QString());
        action->setActiveAction(menuenabling::findCommand(action, 157));
        QCOMPARE(window.statusText(), QStringLiteral("Decrypt file(s)."));
        // A submenu's title has no hint, so the previous hint must be cleared and not left
        // standing.
        action->setActiveAction(subMenu(action, "F&ile Management")->menuAction());
        QCOMPARE(window.statusText(), QString());
        action->hide();
        QCOMPARE(window.statusText(), QStringLiteral("Ready."));

        SystemMenu *system = window.systemMenu();
        system->popup(window.mapToGlobal(QPoint(0, 0)));
        QTRY_VERIFY(system->isVisible());
        // Items are taken by index, so inserting or reordering entries of the system menu changes
        // which hint is expected here.
        system->setActiveAction(system->actions().at(4));
        QCOMPARE(window.statusText(), QStringLiteral("Exit Vellora."));
        system->setActiveAction(system->actions().at(2));
        QCOMPARE(window.statusText(), QStringLiteral("Iconize the Vellora window."));
        system->hide();
        QCOMPARE(window.statusText(), QStringLiteral("Ready."));
    }

    void zoneClicks()
    {
        MainWindow window;
        window.setupWindow();
        QStringList boxes;
        int dialogs = 0;
        // The hooks stand in for real boxes and dialogs, which would block the test. They capture
        // locals by reference and are therefore usable only while this slot runs.
        faceHooks().information = [&](QWidget *owner, const QString &text) {
            QCOMPARE(owner, &window);
            boxes << text;
        };
        // With 0 as the answer, both tips are expected to appear.
        faceHooks().disableTips = [] { return 0; };
        faceHooks().currentUserDialog = [&](QWidget *) { ++dialogs; };
        // The three points lie in the status, mode and user zones in turn. The first two each add
        // a tip to boxes in click order; the third opens the dialog once and adds no tip.
        window.scriptClick(10, H - 50);
        window.scriptClick(W - 60, H - 50);
        window.scriptClick(X + 100, H - 100);
        QCOMPARE(boxes, (QStringList{kStatusTip, kModeTip}));
        QCOMPARE(dialogs, 1);
    }
};

int main(int argc, char **argv)
{
    FaceTestEnv env;
    // The environment is set before QApplication and any window exist, so code that reads it
    // during start-up already sees these values.
    qputenv("PGPPATH", "c:\\pgp");
    qputenv("TZ", "UTC");
    QApplication app(argc, argv);
    FaceWindowTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_face_window.moc"

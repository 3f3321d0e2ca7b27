// Menu hints in the status line, "Ready." when the menu closes, and which items
// each menu enables when it opens.
#include "FaceHooks.h"
#include "FaceTestEnv.h"
#include "MenuEnabling.h"
#include "MenuHints.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>

#include <memory>

namespace {

// The command number is stored in the action's data, and the tests look items up by that number.
// The text matters little, so most items share the default.
QAction *item(QMenu *menu, int id, const char *text = "item")
{
    QAction *action = menu->addAction(QString::fromLatin1(text));
    action->setData(id);
    return action;
}

// Appends the items in the order of the list, which fixes their positions in the menu.
void items(QMenu *menu, std::initializer_list<int> ids)
{
    for (int id : ids)
        item(menu, id);
}

// The window's menus, shaped as the main window builds them.
struct Menus {
    // The bar and the two free menus are members, while the pointers below refer to menus that Qt
    // creates and owns under the bar. All of them end with this object.
    QMenuBar bar;
    QMenu system;
    QMenu context;
    QMenu *file = nullptr;
    QMenu *action = nullptr;
    QMenu *fileManagement = nullptr;
    QMenu *utilities = nullptr;
    QMenu *pgp = nullptr;

    Menus()
    {
        // Separators count as positions, and systemMenuHints depends on this layout: Restore is 0,
        // Move 1, Minimize 2, Close 4, the four file commands 6 to 9, and Always on Top 11. Moving
        // an item here means changing those rows too.
        item(&system, 0xF120, "&Restore");
        item(&system, 0xF010, "&Move");
        item(&system, 0xF020, "Mi&nimize");
        system.addSeparator();
        item(&system, 0xF060, "&Close");
        system.addSeparator();
        items(&system, {190, 191, 192, 193});
        system.addSeparator();
        item(&system, 197, "Always on &Top");

        // These numbers occur again in the File and File Management menus. Each occurrence is its
        // own QAction, so enabling one copy leaves the other as it was.
        items(&context, {152, 153});
        context.addSeparator();
        items(&context, {164, 165, 166});
        context.addSeparator();
        items(&context, {154, 155});

        file = bar.addMenu("&File");
        items(file, {150, 151, 120, 121});
        file->addSeparator();
        items(file, {152, 153, 154, 155, 117});
        action = bar.addMenu("&Action");
        items(action, {156, 157, 158});
        action->addSeparator();
        items(action, {159, 160, 161, 162, 163});
        action->addSeparator();
        fileManagement = action->addMenu("F&ile Management");
        items(fileManagement, {164, 165, 166});
        fileManagement->addSeparator();
        items(fileManagement, {167});
        // Needs no member, because its items 168 and 169 are found by searching the Action menu.
        QMenu *steganography = action->addMenu("Ste&ganography");
        items(steganography, {168, 169});
        utilities = action->addMenu("&Utilities");
        items(utilities, {170, 171, 172, 173});
        pgp = bar.addMenu("&PGP");
        items(pgp, {114, 174, 177});
    }

    // Returns a plain set of pointers into this object. A caller may swap one pointer in its copy,
    // as clipboardItems does, without changing the menus here.
    menuenabling::Menus set() { return {&system, &context, &bar}; }
    // Returns the first match in the order of the list. A number present in two menus gives the
    // context menu's copy before the bar's: 153 comes from the context menu and not from File.
    // Sub-menu items such as 173 are reached through the Action menu.
    QAction *find(int id)
    {
        for (QMenu *menu : {&system, &context, file, action, pgp})
            if (QAction *found = menuenabling::findCommand(menu, id))
                return found;
        return nullptr;
    }
    // The number must exist in one of the menus, because the result of find is used without a null
    // check.
    bool enabled(int id) { return find(id)->isEnabled(); }
};

} // namespace

class FaceMenuTest : public QObject {
    Q_OBJECT
private slots:
    // Clears the hooks before each row, since attachedToEveryMenu installs lambdas that refer to
    // its local variables.
    void init() { faceHooks() = FaceHooks{}; }

    void hints_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("hint");
        QTest::newRow("114") << 114 << "Run the Key Manager.";
        QTest::newRow("117") << 117 << "Exit Vellora.";
        QTest::newRow("150") << 150 << "Add a file to the List.";
        QTest::newRow("156") << 156 << "Encrypt file(s).";
        // Several numbers share one hint: the system menu's 190 stands beside the Action menu's
        // 156, and both must give the same text.
        QTest::newRow("190 as 156") << 190 << "Encrypt file(s).";
        QTest::newRow("158") << 158 << "Sign/check files, create/detach a signature certificate.";
        QTest::newRow("192 as 158") << 192 << "Sign/check files, create/detach a signature certificate.";
        QTest::newRow("193 as 167") << 193 << "Wipe file(s).";
        QTest::newRow("196 as 161") << 196 << "Sign the clipboard.";
        QTest::newRow("170") << 170 << "UUEncode file(s) to send them via e-mail.";
        QTest::newRow("184") << 184 << "Display the Trouble Shooting & Tips section.";
        QTest::newRow("185") << 185
            << "Connect to the Internet and get the latest news about Vellora and PGP.";
        QTest::newRow("197") << 197 << "Keep Vellora always on top.";
        // A number without a hint gives an empty string, and so does 0.
        QTest::newRow("no hint: 110") << 110 << "";
        QTest::newRow("no hint: 188") << 188 << "";
        QTest::newRow("no hint: 0") << 0 << "";
    }
    void hints()
    {
        QFETCH(int, id);
        QFETCH(QString, hint);
        QCOMPARE(menuhints::hint(id), hint);
    }

    // The position is the index in the menu's action list, separators included, as built in Menus.
    void systemMenuHints_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("systemMenu");
        QTest::addColumn<QString>("hint");
        QTest::newRow("restore") << 0 << true << "Restore Vellora to its previous size.";
        QTest::newRow("move") << 1 << true << "Move the Vellora window on the Windows desktop.";
        QTest::newRow("minimize") << 2 << true << "Iconize the Vellora window.";
        QTest::newRow("close") << 4 << true << "Exit Vellora.";
        QTest::newRow("encrypt files") << 6 << true << "Encrypt file(s).";
        QTest::newRow("wipe files") << 9 << true << "Wipe file(s).";
        QTest::newRow("always on top") << 11 << true << "Keep Vellora always on top.";
        // Same item as the close row, but asked for as if it sat in an ordinary menu. Its number
        // 0xF060 has no hint there, so the last argument decides the outcome.
        QTest::newRow("close, outside the system menu") << 4 << false << "";
    }
    void systemMenuHints()
    {
        QFETCH(int, position);
        QFETCH(bool, systemMenu);
        QFETCH(QString, hint);
        Menus menus;
        const QAction *action = menus.system.actions().at(position);
        QCOMPARE(menuhints::hintFor(action, &menus.system, systemMenu), hint);
    }

    // The rule goes by command: after a settings change the Restore item may sit
    // elsewhere, and it still shows the Restore hint wherever the command matches.
    void systemMenuHintByCommand()
    {
        QMenu system;
        item(&system, 0xF120);
        item(&system, 0xF010);
        item(&system, 0xF020);
        system.addSeparator();
        item(&system, 0xF060);
        // This second Restore item lands at position 5, which is a separator in the usual layout.
        // A lookup by position alone would therefore miss its hint.
        QAction *again = item(&system, 0xF120);
        QCOMPARE(menuhints::hintFor(again, &system, true), QStringLiteral("Restore Vellora to its previous size."));
        // Position 3 is the separator before Close, and it has no hint.
        QCOMPARE(menuhints::systemMenuPositionHint(3), QString());
    }

    // Follows one menu from opening to closing and records each text that reaches the status line,
    // in order.
    void hoverAndClose()
    {
        Menus menus;
        QStringList shown;
        menuhints::attach(&menus.bar, [&](const QString &text) { shown << text; });
        menus.action->popup(QPoint(10, 10));
        QTRY_VERIFY(menus.action->isVisible());
        // Opening the menu reports exactly one empty text, which clears the line before an item is
        // hovered.
        QCOMPARE(shown, QStringList{QString()}); // the title
        shown.clear();

        // setActiveAction makes the menu emit its hovered signal, so no real mouse movement is
        // needed.
        menus.action->setActiveAction(menuenabling::findCommand(menus.action, 157));
        // Only the latest text counts, because one step may report more than once. value gives an
        // empty string for index -1, so an empty list fails the comparison and does not stop the
        // program.
        QCOMPARE(shown.value(shown.size() - 1), QStringLiteral("Decrypt file(s)."));
        // A sub-menu header has no hint.
        menus.action->setActiveAction(menus.fileManagement->menuAction());
        QCOMPARE(shown.value(shown.size() - 1), QString());

        // Closing a sub-menu alone does not end the menu.
        menus.fileManagement->popup(QPoint(100, 100));
        QTRY_VERIFY(menus.fileManagement->isVisible());
        menus.fileManagement->setActiveAction(menuenabling::findCommand(menus.fileManagement, 167));
        QCOMPARE(shown.value(shown.size() - 1), QStringLiteral("Wipe file(s)."));
        menus.fileManagement->hide();
        // The list was cleared after the opening, so this covers the hovering, the sub-menu's
        // opening and its closing.
        QVERIFY(!shown.contains(menuhints::kReady));

        menus.action->hide();
        QCOMPARE(shown.value(shown.size() - 1), menuhints::kReady);
        // Closing both menus must report the ready text once in total, not once per menu.
        QCOMPARE(shown.count(menuhints::kReady), 1);
    }

    // A greyed item still shows its hint, and still cannot be chosen.
    void greyedItemShowsItsHint()
    {
        Menus menus;
        QStringList shown;
        menuhints::attach(&menus.bar, [&](const QString &text) { shown << text; });
        QAction *decrypt = menuenabling::findCommand(menus.action, 157);
        decrypt->setEnabled(false);
        // Watches for the command itself, so that showing the hint and running the item are
        // checked apart.
        QSignalSpy triggered(decrypt, &QAction::triggered);
        menus.action->popup(QPoint(10, 10));
        QTRY_VERIFY(menus.action->isVisible());
        menus.action->setActiveAction(decrypt);
        QCOMPARE(shown.value(shown.size() - 1), QStringLiteral("Decrypt file(s)."));
        // Return would normally run the active item; on a disabled one it must do nothing.
        QTest::keyClick(menus.action, Qt::Key_Return);
        QCOMPARE(triggered.count(), 0);
        menus.action->hide();
    }

    void systemMenuHover()
    {
        Menus menus;
        QStringList shown;
        // The true argument marks this as the system menu, which is what gives Close and Move
        // their hints below.
        menuhints::attach(&menus.system, true, [&](const QString &text) { shown << text; });
        menus.system.popup(QPoint(10, 10));
        QTRY_VERIFY(menus.system.isVisible());
        menus.system.setActiveAction(menus.system.actions().at(4));
        QCOMPARE(shown.value(shown.size() - 1), QStringLiteral("Exit Vellora."));
        menus.system.setActiveAction(menus.system.actions().at(1));
        QCOMPARE(shown.value(shown.size() - 1), QStringLiteral("Move the Vellora window on the Windows desktop."));
        menus.system.hide();
        QCOMPARE(shown.value(shown.size() - 1), menuhints::kReady);
    }

    // filled means the List has entries. glue needs at least two files to work on: the selected
    // ones if there are any, otherwise the whole List. So 2 entries with none selected give true,
    // 2 with one selected give false, and 5 with two selected give true.
    void enabling_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("filled");
        QTest::addColumn<bool>("glue");
        QTest::newRow("empty") << 0 << 0 << false << false;
        QTest::newRow("one entry") << 1 << 0 << true << false;
        QTest::newRow("one entry, selected") << 1 << 1 << true << false;
        QTest::newRow("two, none selected") << 2 << 0 << true << true;
        QTest::newRow("two, one selected") << 2 << 1 << true << false;
        QTest::newRow("two, both selected") << 2 << 2 << true << true;
        QTest::newRow("five, two selected") << 5 << 2 << true << true;
    }
    void enabling()
    {
        QFETCH(int, count);
        QFETCH(int, selected);
        QFETCH(bool, filled);
        QFETCH(bool, glue);
        Menus menus;
        // Start from the opposite state so that every rule must act.
        for (QMenu *menu : {&menus.system, &menus.context, menus.file, menus.action})
            for (int id = 110; id < 200; ++id)
                if (QAction *action = menuenabling::findCommand(menu, id))
                    action->setEnabled(!filled);
        // The last argument is the always-on-top state, which plays no part in this test.
        menuenabling::menuAboutToOpen(menus.set(), menus.action, {count, selected}, false);

        // These commands need at least one entry, whatever the selection. They started at the
        // opposite value, so a command that the rules skipped would fail here.
        for (int id : {190, 191, 192, 193, 153, 164, 165, 166, 154, 155, 120, 121, 156, 157, 158, 167,
                       170, 171, 172, 168, 169})
            QVERIFY2(menus.enabled(id) == filled, qPrintable(QString::number(id)));
        // These items do not depend on the List, so they must keep the opposite value they were
        // given above.
        for (int id : {150, 151, 117, 152})
            QVERIFY2(menus.enabled(id) == !filled, qPrintable(QString::number(id))); // untouched
        QCOMPARE(menus.enabled(173), glue);
        // Item 163 ends up enabled in each row, including those where it was disabled beforehand.
        // Its neighbours 159 to 162 follow the clipboard and are left to clipboardItems.
        QVERIFY(menus.enabled(163));
        QCOMPARE(menuenabling::glueEnabled({count, selected}), glue);
    }

    // Opening the system menu updates the system and context menus but leaves the bar alone. One
    // item or more from each place is disabled first, so that a change can be seen.
    void systemMenuStopsBeforeTheMenuBar()
    {
        Menus menus;
        menus.find(120)->setEnabled(false);
        menus.find(156)->setEnabled(false);
        menus.find(173)->setEnabled(false);
        menus.find(190)->setEnabled(false);
        menus.find(153)->setEnabled(false);
        // Three entries and none selected would enable all five items if the bar were updated as
        // well.
        menuenabling::menuAboutToOpen(menus.set(), &menus.system, {3, 0}, true);
        QVERIFY(menus.enabled(190));
        QVERIFY(menus.enabled(153)); // the context menu follows too
        QVERIFY(!menus.enabled(120));
        QVERIFY(!menus.enabled(156));
        QVERIFY(!menus.enabled(173));
        // The check mark on 197 repeats the last argument of the call above, and the next call
        // with false removes it.
        QVERIFY(menus.find(197)->isChecked());
        menuenabling::menuAboutToOpen(menus.set(), &menus.system, {3, 0}, false);
        QVERIFY(!menus.find(197)->isChecked());
        // Any other menu, a sub-menu included, updates the menu bar.
        menuenabling::menuAboutToOpen(menus.set(), menus.utilities, {3, 0}, false);
        QVERIFY(menus.enabled(120));
        QVERIFY(menus.enabled(173));
    }

    void clipboardItems()
    {
        Menus menus;
        QMenu clipboardSystem; // the system menu when ActOn is the clipboard
        items(&clipboardSystem, {194, 195, 196, 197});
        menuenabling::Menus set = menus.set();
        // Changes only this copy of the set. The system menu inside menus stays as built and is no
        // longer updated through set.
        set.system = &clipboardSystem;

        QGuiApplication::clipboard()->setText(QStringLiteral("-----BEGIN PGP MESSAGE-----"));
        // The List is empty on purpose, so the items below can only be enabled because of the
        // clipboard.
        menuenabling::menuAboutToOpen(set, menus.action, {0, 0}, false);
        for (int id : {159, 160, 161, 162, 163})
            QVERIFY(menuenabling::findCommand(menus.action, id)->isEnabled());
        for (int id : {194, 195, 196})
            QVERIFY(menuenabling::findCommand(&clipboardSystem, id)->isEnabled());

        QGuiApplication::clipboard()->clear();
        // The answer must be a definite false. An empty optional would mean that the state is
        // unknown, and it does not compare equal here.
        QCOMPARE(menuenabling::clipboardHasText(), std::optional<bool>(false));
        // Opening the system menu turns off its own clipboard items, while 159 in the bar keeps
        // the state from the earlier call until a bar menu opens.
        menuenabling::menuAboutToOpen(set, &clipboardSystem, {0, 0}, false);
        for (int id : {194, 195, 196})
            QVERIFY(!menuenabling::findCommand(&clipboardSystem, id)->isEnabled());
        QVERIFY(menuenabling::findCommand(menus.action, 159)->isEnabled()); // system menu: bar untouched
        // Opening File is enough to update the Action menu, because the whole bar is refreshed
        // together.
        menuenabling::menuAboutToOpen(set, menus.file, {0, 0}, false);
        for (int id : {159, 160, 161, 162})
            QVERIFY(!menuenabling::findCommand(menus.action, id)->isEnabled());
        // Item 163 does not need text on the clipboard and stays enabled, unlike 159 to 162.
        QVERIFY(menuenabling::findCommand(menus.action, 163)->isEnabled());
    }

    // Every menu and sub-menu runs the rules when it opens, with the wind sound
    // while Sound is on.
    void attachedToEveryMenu()
    {
        Menus menus;
        int winds = 0;
        bool sound = true;
        faceHooks().soundOn = [&] { return sound; };
        faceHooks().playWind = [&] { ++winds; };
        // Captured by reference, so the change further down is seen at the next opening without
        // attaching again.
        menuenabling::ListState list{0, 0};
        menuenabling::attach(menus.set(), [&] { return list; }, [] { return true; });

        // Emitting the signal by hand runs the attached rules without showing a menu. The PGP menu
        // holds none of the List commands, yet its opening disables 120 in File.
        emit menus.pgp->aboutToShow();
        QCOMPARE(winds, 1);
        QVERIFY(!menus.enabled(120));
        list = {2, 0};
        emit menus.utilities->aboutToShow();
        QCOMPARE(winds, 2);
        QVERIFY(menus.enabled(120));
        QVERIFY(menus.enabled(173));
        emit menus.context.aboutToShow();
        emit menus.system.aboutToShow();
        // One sound for each opening so far: PGP, Utilities, the context menu and the system menu.
        QCOMPARE(winds, 4);
        QVERIFY(menus.find(197)->isChecked());
        sound = false;
        emit menus.file->aboutToShow();
        // The sound setting is asked for at each opening, so turning it off leaves the count at 4.
        QCOMPARE(winds, 4);
    }
};

FACE_TEST_MAIN(FaceMenuTest)
#include "tst_face_menu.moc"

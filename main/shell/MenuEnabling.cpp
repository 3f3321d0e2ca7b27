/*
 * Enables, greys and checks menu items just before a menu is shown, so that nothing has to be
 * updated when the List or the clipboard changes. attach() hooks the menus and their sub-menus;
 * each opening fetches the List's state and the topmost flag afresh and hands them to
 * menuAboutToOpen(). That function finds items by command number through findCommand(), so the
 * rules do not depend on where an item stands in its menu. Missing menus and items are passed
 * over.
 */
#include "MenuEnabling.h"

#include "FaceHooks.h"
#include "MenuHints.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>

#include <initializer_list>

namespace menuenabling {

namespace {

void enable(const QMenu *menu, std::initializer_list<int> ids, bool enabled)
{
    if (!menu)
        return;
    for (int id : ids) {
        if (QAction *action = findCommand(menu, id))
            action->setEnabled(enabled);
    }
}

// Counts only the bar's items that have a menu: with File, a plain item and Action on the bar,
// position 1 is Action. A position past the last menu gives null, which enable() accepts.
QMenu *barMenu(const QMenuBar *bar, int position)
{
    if (!bar)
        return nullptr;
    int index = 0;
    for (QAction *action : bar->actions()) {
        if (!action->menu())
            continue;
        if (index++ == position)
            return action->menu();
    }
    return nullptr;
}

// `opening` is `menu` or one of its sub-menus.
bool within(const QMenu *opening, const QMenu *menu)
{
    // Without this test two null pointers would compare equal below and count as a match.
    if (!menu || !opening)
        return false;
    if (opening == menu)
        return true;
    for (QAction *action : menu->actions()) {
        if (action->menu() && within(opening, action->menu()))
            return true;
    }
    return false;
}

void connectTree(QMenu *menu, const std::function<void(const QMenu *)> &opened)
{
    // With `menu` as the context object the connection ends when the menu is destroyed. Sub-menus
    // are found once, at this call; one added later is not connected.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, opened] { opened(menu); });
    for (QAction *action : menu->actions()) {
        if (QMenu *sub = action->menu())
            connectTree(sub, opened);
    }
}

} // namespace

std::optional<bool> clipboardHasText()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return std::nullopt;
    // No data at all is an empty clipboard, not one that cannot be read.
    const QMimeData *data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    return data && data->hasText();
}

// With 5 entries, 0 or 2 selected gives true and 1 selected gives false. A single entry gives
// false whether selected or not.
bool glueEnabled(ListState list)
{
    return (list.count > 1 && list.selected == 0) || list.selected > 1;
}

// Searches depth first and returns the first match. An item that opens a sub-menu is searched
// through but never returned itself. Do not look up id 0: commandId() gives 0 for items without a
// number.
QAction *findCommand(const QMenu *menu, int id)
{
    if (!menu)
        return nullptr;
    for (QAction *action : menu->actions()) {
        if (QMenu *sub = action->menu()) {
            if (QAction *found = findCommand(sub, id))
                return found;
        } else if (!action->isSeparator() && menuhints::commandId(action) == id) {
            return action;
        }
    }
    return nullptr;
}

void menuAboutToOpen(const Menus &menus, const QMenu *opening, ListState list, bool alwaysOnTop)
{
    const FaceHooks &hooks = faceHooks();
    if (hooks.soundOn && hooks.soundOn() && hooks.playWind)
        hooks.playWind();

    const bool filled = list.count > 0;
    if (QAction *onTop = findCommand(menus.system, 197)) {
        // An action has to be checkable before it can show a check mark.
        onTop->setCheckable(true);
        onTop->setChecked(alwaysOnTop);
    }
    enable(menus.system, {190, 191, 192, 193}, filled);
    enable(menus.context, {153, 164, 165, 166, 154, 155}, filled);

    // Read the clipboard once for both uses; when it cannot be read the items
    // keep their state.
    const std::optional<bool> text = clipboardHasText();
    if (text)
        enable(menus.system, {194, 195, 196}, *text);

    // The system menu's own items are settled by now, and the rest concerns the menu bar only.
    // Opening the context menu does not stop here.
    if (within(opening, menus.system))
        return;

    enable(barMenu(menus.bar, 0), {120, 121, 153, 154, 155}, filled);
    const QMenu *action = barMenu(menus.bar, 1);
    enable(action, {156, 157, 158, 167, 164, 165, 166, 170, 171, 172, 168, 169}, filled);
    enable(action, {173}, glueEnabled(list));
    if (text)
        enable(action, {159, 160, 161, 162}, *text);
    enable(action, {163}, true);
}

void attach(const Menus &menus, std::function<ListState()> list, std::function<bool()> alwaysOnTop)
{
    // The lambda keeps its own copies of both functions and calls them at each opening. Without
    // `list` the state is 0 entries, which greys the file commands; without `alwaysOnTop` the mark
    // is off.
    const auto opened = [menus, list, alwaysOnTop](const QMenu *menu) {
        menuAboutToOpen(menus, menu, list ? list() : ListState{}, alwaysOnTop && alwaysOnTop());
    };
    if (menus.system)
        connectTree(menus.system, opened);
    if (menus.context)
        connectTree(menus.context, opened);
    if (menus.bar) {
        for (QAction *action : menus.bar->actions()) {
            if (QMenu *menu = action->menu())
                connectTree(menu, opened);
        }
    }
}

} // namespace menuenabling

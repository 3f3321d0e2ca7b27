// Which menu items are enabled when a menu is about to open, from the List's
// state, "always on top" and the clipboard.
#pragma once

#include <functional>
#include <optional>

class QAction;
class QMenu;
class QMenuBar;

namespace menuenabling {

struct ListState {
    int count = 0;    // entries in the List
    int selected = 0; // selected entries
};

// The menus whose items the rules touch. The File and Action menus are the menu
// bar's first and second menus.
struct Menus {
    QMenu *system = nullptr;
    QMenu *context = nullptr; // the List's context menu
    QMenuBar *bar = nullptr;
};

// Whether the clipboard holds text; nullopt when there is no clipboard at all
// (no GUI application).
std::optional<bool> clipboardHasText();

// Glue needs at least two files: more than one entry and none selected (all of
// them), or more than one selected.
bool glueEnabled(ListState list);

// The item with command `id` in `menu` or its sub-menus; null when there is none.
QAction *findCommand(const QMenu *menu, int id);

// Runs the rules for `opening` (which may be a sub-menu) about to open.
void menuAboutToOpen(const Menus &menus, const QMenu *opening, ListState list, bool alwaysOnTop);

// Connects every menu and sub-menu of `menus` so that the rules run each time one
// of them is about to open (and the wind sound plays when Sound is on).
void attach(const Menus &menus, std::function<ListState()> list, std::function<bool()> alwaysOnTop);

} // namespace menuenabling

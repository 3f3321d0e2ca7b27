// The menu bar VELLORA_MENU and the List's context menu, as tables.
#pragma once

#include <span>

class QMenu;
class QMenuBar;

struct MenuEntry {
    enum Kind { Item, Separator, Popup, EndPopup };
    Kind kind;
    int id;           // command id of an item; 0 otherwise
    const char *text; // item or popup text, with its & and \t
};

// Top level popups, their items, sub-menus and separators, in order.
std::span<const MenuEntry> vellMenuTable();
std::span<const MenuEntry> listContextMenuTable();

// Fills `bar` (or `menu`) from a table. Every item is a QAction whose data() is its id.
void buildMenuBar(QMenuBar *bar, std::span<const MenuEntry> table);
void buildMenu(QMenu *menu, std::span<const MenuEntry> table);

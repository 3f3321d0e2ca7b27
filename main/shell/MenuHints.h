// The status-line hint of each menu command while the user moves through a
// menu, and "Ready." when the menu closes.
#pragma once

#include <QString>
#include <functional>

class QAction;
class QMenu;
class QMenuBar;

namespace menuhints {

// A menu item's command id: its QAction's data().
int commandId(const QAction *action);

// The hint of a command; empty when it has none.
QString hint(int commandId);

// The hint of the system menu's items at positions 0, 1, 2 and 4 (Restore, Move,
// Minimize, Close); empty for other positions.
QString systemMenuPositionHint(int position);

// The hint for `action` in `menu`: empty for a sub-menu header; in the system
// menu an item whose command is that of position 0, 1, 2 or 4 gets that
// position's hint; otherwise the command's hint.
QString hintFor(const QAction *action, const QMenu *menu, bool systemMenu);

inline const QString kReady = QStringLiteral("Ready.");

using ShowHint = std::function<void(const QString &)>;

// Shows the hints of `menu` and of its sub-menus through `show`, and "Ready." when
// the whole menu has closed.
void attach(QMenu *menu, bool systemMenu, ShowHint show);
// The same for every menu of a menu bar. Opening a menu of the bar (or the system
// menu) selects its title first, which shows the empty text.
void attach(QMenuBar *bar, ShowHint show);

} // namespace menuhints

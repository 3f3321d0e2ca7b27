/*
 * Builds the window's system menu, edits it by position and turns a triggered item into
 * systemCommand with its id. resetToDefault() lays down nine entries, separators included, and
 * setUp() or setUpTool() expects exactly that layout. switchActions() in turn relies on what
 * setUp() leaves, with the action items starting at position 6.
 */
#include "SystemMenu.h"

#include "Commands.h"

SystemMenu::SystemMenu(QWidget *parent) : QMenu(parent)
{
    connect(this, &QMenu::triggered, this, [this](QAction *action) {
        const int id = action->data().toInt();
        // An action without an id reads as 0 and sends no signal.
        if (id != 0)
            emit systemCommand(id);
    });
    resetToDefault();
}

QAction *SystemMenu::makeItem(int id, const char *text)
{
    auto *action = new QAction(QString::fromLatin1(text), this);
    action->setData(id);
    return action;
}

void SystemMenu::resetToDefault()
{
    // actions() returns a list of its own, so removing items inside the loop does not disturb it.
    for (QAction *action : actions()) {
        removeAction(action);
        // Only actions the menu owns are deleted; one with another parent is just taken out.
        if (action->parent() == this)
            delete action;
    }
    addAction(makeItem(cmd::ScRestore, "&Restore"));
    addAction(makeItem(cmd::ScMove, "&Move"));
    addAction(makeItem(cmd::ScSize, "&Size"));
    addAction(makeItem(cmd::ScMinimize, "Mi&nimize"));
    addAction(makeItem(cmd::ScMaximize, "Ma&ximize"));
    addSeparator();
    addAction(makeItem(cmd::ScClose, "&Close\tAlt+F4"));
    addSeparator();
    addAction(makeItem(cmd::ScTaskList, "S&witch To...\tCtrl+Esc"));
}

void SystemMenu::removeAt(int position)
{
    const QList<QAction *> items = actions();
    if (position < 0 || position >= items.size())
        return;
    QAction *action = items[position];
    removeAction(action);
    if (action->parent() == this)
        delete action;
}

void SystemMenu::insertAt(int position, QAction *action)
{
    const QList<QAction *> items = actions();
    // A null "before" action makes insertAction() append, so a position past the end adds at the
    // bottom.
    insertAction(position < items.size() ? items[position] : nullptr, action);
}

void SystemMenu::replaceAt(int position, int id, const char *text)
{
    removeAt(position);
    insertAt(position, makeItem(id, text));
}

void SystemMenu::setUpTool()
{
    // Highest position first, so that a removal does not shift those still to come. Move,
    // separator, Close, separator and Switch To... remain.
    for (int position : {4, 3, 2, 0})
        removeAt(position);
    for (QAction *action : actions())
        if (action->data().toInt() == cmd::ScTaskList)
            action->setEnabled(false);
}

void SystemMenu::setUp(bool clipboard)
{
    // Leaves Restore 0, Move 1, Minimize 2, separator 3, Close 4. The separator added next takes
    // 5, so the action items start at 6.
    for (int position : {8, 7, 4, 2})
        removeAt(position);
    addSeparator();
    if (clipboard) {
        addAction(makeItem(cmd::SysEncryptClipboard, "&Encrypt Clipboard..."));
        addAction(makeItem(cmd::SysDecryptClipboard, "&Decrypt Clipboard..."));
        addAction(makeItem(cmd::SysSignClipboard, "&Sign Clipboard..."));
    } else {
        addAction(makeItem(cmd::SysEncryptFiles, "&Encrypt File(s)..."));
        addAction(makeItem(cmd::SysDecryptFiles, "&Decrypt File(s)..."));
        addAction(makeItem(cmd::SysSignFiles, "&Sign File(s)..."));
        addAction(makeItem(cmd::SysWipeFiles, "&Wipe File(s)..."));
    }
    addSeparator();
    addAction(makeItem(cmd::SysAlwaysOnTop, "Always on &Top"));
}

void SystemMenu::switchActions(bool clipboard)
{
    if (clipboard) {
        // Position 9 is Wipe only while the file items are shown; in the clipboard layout it is
        // the separator. Call this only when the choice really changes.
        removeAt(9);
        replaceAt(6, cmd::SysEncryptClipboard, "&Encrypt clipboard...");
        replaceAt(7, cmd::SysDecryptClipboard, "&Decrypt clipboard...");
        replaceAt(8, cmd::SysSignClipboard, "&Sign clipboard...");
    } else {
        replaceAt(6, cmd::SysEncryptFiles, "&Encrypt files...");
        replaceAt(7, cmd::SysDecryptFiles, "&Decrypt files...");
        replaceAt(8, cmd::SysSignFiles, "&Sign files...");
        insertAt(9, makeItem(cmd::SysWipeFiles, "&Wipe files..."));
    }
}

QList<int> SystemMenu::ids() const
{
    QList<int> result;
    for (const QAction *action : actions())
        result.push_back(action->isSeparator() ? 0 : action->data().toInt());
    return result;
}

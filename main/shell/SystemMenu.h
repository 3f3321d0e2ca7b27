// The window's own system menu. Linux window managers keep theirs to themselves, so
// the program carries the items of the 1996 desktop and edits them by position.
#pragma once

#include <QMenu>

class SystemMenu : public QMenu {
    Q_OBJECT
public:
    explicit SystemMenu(QWidget *parent);

    // The desktop's items: Restore 0, Move 1, Size 2, Minimize 3, Maximize 4,
    // separator 5, Close 6, separator 7, Switch To... 8.
    void resetToDefault();
    // Set-up: remove positions 8, 7, 4, 2, then the action items for `actOn`
    // (non-zero: clipboard) and "Always on &Top".
    void setUp(bool clipboard);
    // A tool window of the extension: Move, Close and Switch To... (greyed: there is
    // no task list to switch to).
    void setUpTool();
    // After a settings change of ActOn, working on the positions built by setUp().
    void switchActions(bool clipboard);

    // Command ids of the items in order (0 for separators).
    QList<int> ids() const;

signals:
    void systemCommand(int id);

private:
    QAction *makeItem(int id, const char *text);
    void removeAt(int position);
    void insertAt(int position, QAction *action);
    void replaceAt(int position, int id, const char *text);
};

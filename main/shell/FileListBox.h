// The List: one fixed-column entry line per file, unsorted, extended selection.
#pragma once

#include <QListWidget>
#include <string>
#include <vector>

class QMenu;

class FileListBox : public QListWidget {
    Q_OBJECT
public:
    explicit FileListBox(QWidget *parent);

    int count() const { return QListWidget::count(); }
    std::string entry(int index) const;
    std::vector<std::string> entries() const;
    void appendEntry(const std::string &entry);
    // Many entries at once: one insertion for the model and the view, not one each.
    void appendEntries(const std::vector<std::string> &entries);
    void appendEntries(const QStringList &entries);
    // Removes every selected entry, each run of neighbours in one step.
    void removeSelected();
    void removeEntry(int index);
    void clearEntries();

    std::vector<int> selectedPositions() const; // ascending
    bool isEntrySelected(int index) const;
    void selectExactly(const std::vector<int> &indexes);
    void setAllSelected(bool selected);

    // WM_SETREDRAW: fills of many entries run with drawing switched off.
    void setRedraw(bool on);

    void setContextMenu(QMenu *menu) { contextMenu_ = menu; }

signals:
    void openRequested(int index);   // Enter released, double click
    void helpRequested();            // F1 released
    void contextCommand(int id);     // a command of the context menu

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QMenu *contextMenu_ = nullptr;
    bool returnPressed_ = false;
};

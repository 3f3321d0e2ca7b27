#include "FileListBox.h"

#include "Commands.h"

#include <QItemSelection>
#include <QKeyEvent>
#include <QStringList>
#include <QMenu>
#include <QMouseEvent>
#include <algorithm>

FileListBox::FileListBox(QWidget *parent) : QListWidget(parent)
{
    setProperty("ctlId", cmd::List);
    setFrameShape(QFrame::NoFrame);
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the view measure one row and use its height for the rest, which keeps long lists quick
    // to lay out; every entry must therefore stay one line high.
    setUniformItemSizes(true);
    setTextElideMode(Qt::ElideNone);
    setWordWrap(false);
}

// An index outside the list gives an empty string, since item() returns null for it.
std::string FileListBox::entry(int index) const
{
    const QListWidgetItem *it = item(index);
    return it ? it->text().toStdString() : std::string();
}

std::vector<std::string> FileListBox::entries() const
{
    std::vector<std::string> result;
    result.reserve(static_cast<std::size_t>(count()));
    for (int i = 0; i < count(); ++i)
        result.push_back(entry(i));
    return result;
}

void FileListBox::appendEntry(const std::string &entry)
{
    addItem(QString::fromStdString(entry));
}

void FileListBox::appendEntries(const std::vector<std::string> &entries)
{
    if (entries.empty())
        return;
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(entries.size()));
    for (const std::string &entry : entries)
        texts.push_back(QString::fromStdString(entry));
    appendEntries(texts);
}

void FileListBox::appendEntries(const QStringList &entries)
{
    if (!entries.isEmpty())
        addItems(entries);
}

void FileListBox::removeSelected()
{
    // From the last run to the first, so that the rows still to go keep their numbers.
    const std::vector<int> rows = selectedPositions();
    // end is one past the run being removed. With rows {1, 2, 5} the first pass removes row 5; the
    // second steps begin back to 0 and removes two rows from row 1.
    for (std::size_t end = rows.size(); end > 0;) {
        std::size_t begin = end - 1;
        while (begin > 0 && rows[begin - 1] + 1 == rows[begin])
            --begin;
        model()->removeRows(rows[begin], static_cast<int>(end - begin));
        end = begin;
    }
}

void FileListBox::removeEntry(int index)
{
    // takeItem() hands the item over to the caller, so it must be deleted here. For an index out
    // of range it returns null, and deleting null does nothing.
    delete takeItem(index);
}

void FileListBox::clearEntries()
{
    clear();
}

std::vector<int> FileListBox::selectedPositions() const
{
    std::vector<int> result;
    for (const QModelIndex &index : selectionModel()->selectedIndexes())
        result.push_back(index.row());
    // The selection model promises no order for its indexes, while removeSelected() needs
    // ascending, distinct rows to find its runs.
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

bool FileListBox::isEntrySelected(int index) const
{
    const QListWidgetItem *it = item(index);
    return it && it->isSelected();
}

void FileListBox::selectExactly(const std::vector<int> &indexes)
{
    // One selection of runs of neighbours: selecting item by item costs the selection
    // model a range per item, and every later test of an item walks them all.
    std::vector<int> rows;
    // Rows outside the list are dropped here, so the model is asked for existing rows only.
    for (int index : indexes)
        if (index >= 0 && index < count())
            rows.push_back(index);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QItemSelection selection;
    // Rows {3, 4, 5, 9} become two ranges, 3 to 5 and 9 to 9; end stops one past the last row of a
    // run.
    for (std::size_t begin = 0; begin < rows.size();) {
        std::size_t end = begin + 1;
        while (end < rows.size() && rows[end] == rows[end - 1] + 1)
            ++end;
        selection.select(model()->index(rows[begin], 0), model()->index(rows[end - 1], 0));
        begin = end;
    }
    // ClearAndSelect replaces the old selection in one step, so an empty index list leaves nothing
    // selected.
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void FileListBox::setAllSelected(bool selected)
{
    if (count() == 0)
        return;
    if (selected)
        selectAll();
    else
        clearSelection();
}

void FileListBox::setRedraw(bool on)
{
    // Nothing is drawn while updates are off, so switching them on again asks for a repaint of the
    // whole viewport.
    setUpdatesEnabled(on);
    if (on)
        viewport()->update();
}

void FileListBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        returnPressed_ = true;
    QListWidget::keyPressEvent(event);
}

void FileListBox::keyReleaseEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Only a Return pressed here: the release of one that closed a box or a
        // dialog arrives here too.
        if (returnPressed_ && !event->isAutoRepeat() && count() > 0)
            emit openRequested(currentRow());
        if (!event->isAutoRepeat())
            returnPressed_ = false;
        break;
    case Qt::Key_F1:
        emit helpRequested();
        break;
    default:
        break;
    }
    QListWidget::keyReleaseEvent(event);
}

void FileListBox::mousePressEvent(QMouseEvent *event)
{
    // The right button only opens the context menu; the selection stays as it is.
    if (event->button() == Qt::RightButton) {
        // The press is kept from QListWidget, which would otherwise move the selection before the
        // menu opens on release.
        event->accept();
        return;
    }
    QListWidget::mousePressEvent(event);
}

void FileListBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton && contextMenu_) {
        // Just beside the pointer: a menu mapped under it takes the pointer out of the
        // main window before the menu's grab, and a window manager that focuses the
        // window under the pointer then takes the focus away and the menu closes.
        if (QAction *chosen = contextMenu_->exec(event->globalPosition().toPoint() + QPoint(2, 2))) {
            const int id = chosen->data().toInt();
            if (id != 0)
                emit contextCommand(id);
        }
        return;
    }
    QListWidget::mouseReleaseEvent(event);
}

void FileListBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && count() > 0)
        emit openRequested(currentRow());
    QListWidget::mouseDoubleClickEvent(event);
}

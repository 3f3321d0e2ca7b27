// The main window's List commands.
#include "MainWindow.h"

#include "Commands.h"
#include "FileListBox.h"

void MainWindow::listCommand(int id)
{
    switch (id) {
    case cmd::SelectAll:
        list_->setAllSelected(true);
        break;
    case cmd::UnselectAll:
        list_->setAllSelected(false);
        break;
    default:
        break;
    }
}

void MainWindow::dropFiles(const std::vector<std::string> &dosPaths)
{
    Q_UNUSED(dosPaths);
}

#include "ToolBoxes.h"

#include "Program.h"
#include "StockFonts.h"

#include "vellkit.h"

#include "platform/dialogs/dialogs.h"
#include "platform/dosfs/dosfs.h"

#include <QDialog>
#include <QPushButton>

#include <string>

namespace dlg = platform::dialogs;

namespace tools {

void warning(QWidget *owner, std::string_view text, std::string_view caption)
{
    dlg::messageBox(owner, text, caption, dlg::Icon::Exclamation, dlg::Buttons::OK);
}

void information(QWidget *owner, std::string_view text, std::string_view caption)
{
    dlg::messageBox(owner, text, caption, dlg::Icon::Information, dlg::Buttons::OK);
}

void finishDialog(QDialog &dialog)
{
    dialog.setFixedSize(dialog.size());
    for (QWidget *w : dialog.findChildren<QWidget *>())
        w->setFont(stockfonts::varFont());
    for (QPushButton *b : dialog.findChildren<QPushButton *>())
        b->setAutoDefault(false);
}

void goHome()
{
    _GoHome();
    const std::string &dir = program().programDirectory;
    if (dir.size() >= 2 && dir[1] == ':' && platform::dosfs::setCurrentDrive(dir[0]))
        platform::dosfs::changeDirectory(dir.size() > 3 && dir.back() == '\\' ? dir.substr(0, dir.size() - 1) : dir);
}

} // namespace tools

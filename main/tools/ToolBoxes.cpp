/*
 * Wraps the one-button message boxes and gives a finished dialog its common look.
 */
#include "ToolBoxes.h"

#include "StockFonts.h"

#include "platform/dialogs/dialogs.h"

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
    // The size is frozen as it stands, and only existing children are reached, so call this after
    // the dialog's widgets are made.
    dialog.setFixedSize(dialog.size());
    for (QWidget *w : dialog.findChildren<QWidget *>())
        w->setFont(stockfonts::varFont());
    for (QPushButton *b : dialog.findChildren<QPushButton *>())
        b->setAutoDefault(false);
}

} // namespace tools

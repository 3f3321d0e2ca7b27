/*
 * Prepares a dialog's controls as they stand at the call, so it must run after they are built and
 * the dialog has its final size.
 */
#include "TemplateDialog.h"

#include "StockFonts.h"

#include <QDialog>
#include <QPushButton>

void setUpTemplateDialog(QDialog &dialog, const std::function<void(int id)> &pressed)
{
    dialog.setFixedSize(dialog.size());
    for (QWidget *w : dialog.findChildren<QWidget *>())
        w->setFont(stockfonts::varFont());
    for (QPushButton *b : dialog.findChildren<QPushButton *>()) {
        const int id = b->property("ctlId").toInt();
        QObject::connect(b, &QPushButton::clicked, &dialog, [pressed, id] { pressed(id); });
    }
}

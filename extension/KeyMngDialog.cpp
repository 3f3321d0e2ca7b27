#include "KeyMngDialog.h"

#include "StockFonts.h"
#include "ui_KEYMNG_DIALOG.h"

#include "platform/dialogs/dialogs.h"

#include <QPushButton>

KeyMngDialog::KeyMngDialog(QWidget *parent) : QDialog(parent), ui_(std::make_unique<Ui::KEYMNG_DIALOG>())
{
    ui_->setupUi(this);
    setFixedSize(size());
    for (QWidget *w : findChildren<QWidget *>())
        w->setFont(stockfonts::varFont());
    for (QPushButton *b : findChildren<QPushButton *>()) {
        const int id = b->property("ctlId").toInt();
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, id] { done(id); });
    }
}

KeyMngDialog::~KeyMngDialog() = default;

int KeyMngDialog::run()
{
    return platform::dialogs::execDialog(*this, "KEYMNG_DIALOG");
}

void KeyMngDialog::reject()
{
    done(2);
}

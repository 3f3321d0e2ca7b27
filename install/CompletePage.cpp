/*
 * Builds the installer's completion page, shows its PGP warning only on request, and gives the
 * finish button the focus and Enter.
 */
#include "CompletePage.h"

#include "ui_COMPLETE_PAGE.h"

namespace install {

CompletePage::CompletePage(QWidget *parent, bool pgpWarning)
    : Page(parent, "COMPLETE_PAGE"), ui_(std::make_unique<Ui::COMPLETE_PAGE>())
{
    ui_->setupUi(this);
    finishSetup();
    ui_->warning->setVisible(pgpWarning);
    ui_->finishButton->setDefault(true);
    ui_->finishButton->setFocus();
}

CompletePage::~CompletePage() = default;

} // namespace install

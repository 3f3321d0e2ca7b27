/*
 * Keeps the user on the destination page until checkDestination yields a directory, then stores it
 * for the installer to read.
 */
#include "DestinationPage.h"

#include "Destination.h"
#include "ui_DESTINATION_PAGE.h"

namespace install {

DestinationPage::DestinationPage(QWidget *parent, uint64_t requiredBytes)
    : Page(parent, "DESTINATION_PAGE"), ui_(std::make_unique<Ui::DESTINATION_PAGE>()), required_(requiredBytes)
{
    ui_->setupUi(this);
    finishSetup();
    ui_->nextButton->setDefault(true);
    ui_->nextButton->setFocus();
}

DestinationPage::~DestinationPage() = default;

bool DestinationPage::acceptNext()
{
    // The check shows its own messages, so a refusal only has to return false; directory_ then
    // keeps its former value.
    auto dir = checkDestination(this, ui_->destination->text().toStdString(), required_);
    if (!dir)
        return false;
    directory_ = *dir;
    return true;
}

} // namespace install

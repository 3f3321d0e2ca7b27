/*
 * Builds the first page from its form, then makes Next the default button, once finishSetup() has
 * connected it.
 */
#include "WelcomePage.h"

#include "ui_WELCOME_PAGE.h"

namespace install {

WelcomePage::WelcomePage(QWidget *parent) : Page(parent, "WELCOME_PAGE"), ui_(std::make_unique<Ui::WELCOME_PAGE>())
{
    ui_->setupUi(this);
    finishSetup();
    ui_->nextButton->setDefault(true);
    ui_->nextButton->setFocus();
}

WelcomePage::~WelcomePage() = default;

} // namespace install

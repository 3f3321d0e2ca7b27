/*
 * Declares the installer's first page, which adds only its form to what Page does.
 */
#pragma once

#include "Page.h"

#include <memory>

namespace Ui { class WELCOME_PAGE; }

namespace install {

class WelcomePage : public Page {
public:
    explicit WelcomePage(QWidget *parent);
    ~WelcomePage() override;

private:
    std::unique_ptr<Ui::WELCOME_PAGE> ui_;
};

} // namespace install

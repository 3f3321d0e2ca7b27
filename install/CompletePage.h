#pragma once

#include "Page.h"

#include <memory>

namespace Ui { class COMPLETE_PAGE; }

namespace install {

class CompletePage : public Page {
public:
    // `pgpWarning`: show the three lines about PGP not being installed.
    CompletePage(QWidget *parent, bool pgpWarning);
    ~CompletePage() override;

protected:
    // Closing this page finishes: everything is installed by now.
    void reject() override { done(Finish); }

private:
    std::unique_ptr<Ui::COMPLETE_PAGE> ui_;
};

} // namespace install

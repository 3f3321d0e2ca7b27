#pragma once

#include "Page.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Ui { class DESTINATION_PAGE; }

namespace install {

class DestinationPage : public Page {
public:
    DestinationPage(QWidget *parent, uint64_t requiredBytes);
    ~DestinationPage() override;
    // After Next: the installation directory (DOS, ending in a backslash).
    const std::string &installDirectory() const { return directory_; }

protected:
    bool acceptNext() override;

private:
    std::unique_ptr<Ui::DESTINATION_PAGE> ui_;
    uint64_t required_;
    std::string directory_;
};

} // namespace install

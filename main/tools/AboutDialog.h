// The dialog of template ABOUT_DIALOG: version, registered user, free memory.
#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>

namespace Ui {
class ABOUT_DIALOG;
}

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget *parent);
    ~AboutDialog() override;

    int run();

    // The two lines as the box shows them.
    static std::string freeMemoryLine(uint64_t freeBytes);
    static std::string freeResourcesLine(unsigned percent);

private:
    std::unique_ptr<Ui::ABOUT_DIALOG> ui_;
};

// The page shown while copying: status line, target and the progress bar. It has no
// buttons, so it is shown, not run.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

namespace Ui { class INSTALLING_PAGE; }

namespace install {

class InstallingPage : public QDialog {
public:
    explicit InstallingPage(QWidget *parent);
    ~InstallingPage() override;

    void showCentred();
    // The status line; logged as "status <text>".
    void setStatus(const std::string &text);
    // The target line; `withLabel` false hides "To :" (for a text that is no target).
    void setTarget(const std::string &text, bool withLabel = true);
    void setProgress(double fraction);

protected:
    void paintEvent(QPaintEvent *event) override;
    void reject() override {} // nothing to cancel while copying

private:
    std::unique_ptr<Ui::INSTALLING_PAGE> ui_;
    double progress_ = 0;
};

} // namespace install

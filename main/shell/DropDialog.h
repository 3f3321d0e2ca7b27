// The dialog of template DROP_DIALOG, opened for one file dropped on the main window.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

namespace Ui {
class DROP_DIALOG;
}

class DropDialog : public QDialog {
    Q_OBJECT
public:
    DropDialog(const std::string &path, QWidget *parent);
    ~DropDialog() override;

    // Runs the dialog; the id of the button that ended it (2 for Cancel and Escape).
    int run();

public slots:
    void reject() override;

private:
    std::unique_ptr<Ui::DROP_DIALOG> ui_;
};

// The options dialog of Sign (template SIGN_DIALOG).
#pragma once

#include "OptionsDialog.h"

#include <memory>

namespace Ui {
class SIGN_DIALOG;
}

class SignOptionsDialog : public OptionsDialog {
    Q_OBJECT
public:
    explicit SignOptionsDialog(QWidget *parent);
    ~SignOptionsDialog() override;

    // Sign asks for the user ID after the dialog has closed.
    void run();

protected:
    bool choose(int id) override;

private:
    std::unique_ptr<Ui::SIGN_DIALOG> ui_;
};

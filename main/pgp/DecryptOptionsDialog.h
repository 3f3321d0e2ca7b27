// The options dialog of Decrypt (template DECRYPT_DIALOG).
#pragma once

#include "OptionsDialog.h"

#include <memory>

namespace Ui {
class DECRYPT_DIALOG;
}

class DecryptOptionsDialog : public OptionsDialog {
    Q_OBJECT
public:
    explicit DecryptOptionsDialog(QWidget *parent);
    // Defined in the .cpp, because deleting the form through unique_ptr needs its complete type,
    // which is only forward declared here.
    ~DecryptOptionsDialog() override;

protected:
    bool choose(int id) override;

private:
    std::unique_ptr<Ui::DECRYPT_DIALOG> ui_;
};

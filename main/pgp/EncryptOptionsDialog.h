// The options dialog of Encrypt (template ENCRYPT_DIALOG).
#pragma once

#include "OptionsDialog.h"

#include <memory>

namespace Ui {
class ENCRYPT_DIALOG;
}

class EncryptOptionsDialog : public OptionsDialog {
    Q_OBJECT
public:
    explicit EncryptOptionsDialog(QWidget *parent);
    // Ui::ENCRYPT_DIALOG is only forward-declared here, so the destructor must be defined where
    // that type is complete for ui_.
    ~EncryptOptionsDialog() override;

protected:
    bool choose(int id) override;

private:
    std::unique_ptr<Ui::ENCRYPT_DIALOG> ui_;
};

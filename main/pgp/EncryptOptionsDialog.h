// The options dialog of Encrypt (template ENCRYPT_DIALOG). Opening sets dialogChoice to 0;
// a button sets it and the option flags (program-wide, OperationState).
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class ENCRYPT_DIALOG;
}

class EncryptOptionsDialog : public QDialog {
    Q_OBJECT
public:
    explicit EncryptOptionsDialog(QWidget *parent);
    ~EncryptOptionsDialog() override;

    // Modal, for program().currentFile (named in the caption).
    void run();

public slots:
    // Escape and the close box: Cancel.
    void reject() override;

private:
    void pressed(int id);

    std::unique_ptr<Ui::ENCRYPT_DIALOG> ui_;
};

// The options dialog of Decrypt (template DECRYPT_DIALOG). Opening sets dialogChoice to 0;
// a button sets it and the option flags (program-wide, OperationState).
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class DECRYPT_DIALOG;
}

class DecryptOptionsDialog : public QDialog {
    Q_OBJECT
public:
    explicit DecryptOptionsDialog(QWidget *parent);
    ~DecryptOptionsDialog() override;

    // Modal, for program().currentFile (named in the caption).
    void run();

public slots:
    // Escape and the close box: Cancel.
    void reject() override;

private:
    void pressed(int id);

    std::unique_ptr<Ui::DECRYPT_DIALOG> ui_;
};

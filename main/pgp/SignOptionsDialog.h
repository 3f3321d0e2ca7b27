// The options dialog of Sign (template SIGN_DIALOG). Opening sets dialogChoice to 0;
// a button sets it and the option flags (program-wide, OperationState).
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class SIGN_DIALOG;
}

class SignOptionsDialog : public QDialog {
    Q_OBJECT
public:
    explicit SignOptionsDialog(QWidget *parent);
    ~SignOptionsDialog() override;

    // Modal, for program().currentFile (named in the caption).
    void run();

public slots:
    // Escape and the close box: Cancel.
    void reject() override;

private:
    void pressed(int id);

    std::unique_ptr<Ui::SIGN_DIALOG> ui_;
};

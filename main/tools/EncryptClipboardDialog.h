// The encryption choice of Encrypt Clipboard (template ENCRCLIP_DIALOG): the kind
// and the two options; "&Unsigned" and "&Signed" ask for the recipients first.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class ENCRCLIP_DIALOG;
}

class EncryptClipboardDialog : public QDialog {
    Q_OBJECT
public:
    enum Kind { None = 0, Conventional = 1, Unsigned = 2, Signed = 3 };
    struct Choice {
        Kind kind = None;
        bool textMode = false;
        bool eyesOnly = false;
    };

    explicit EncryptClipboardDialog(QWidget *parent);
    ~EncryptClipboardDialog() override;

    // Modal; both boxes start unticked.
    Choice run();

public slots:
    void reject() override;

private:
    void pressed(int id);

    std::unique_ptr<Ui::ENCRCLIP_DIALOG> ui_;
    Choice choice_;
};

// The recipient dialog in its six variants: the signer's user ID of Sign
// Clipboard, the recipients of an unsigned or signed encryption of files or of
// the clipboard, and the "Current user" dialog that sets PGP's MyName.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>

class QComboBox;
class QLineEdit;
class QListWidget;

class RecipientDialog : public QDialog {
    Q_OBJECT
public:
    enum Variant : int {
        SignClipboard = 1,  // SIGNCLIP_DIALOG
        FileUnsigned = 2,   // FILEENCU_DIALOG
        FileSigned = 3,     // FILEENCS_DIALOG
        ClipUnsigned = 4,   // CLIPENCU_DIALOG
        ClipSigned = 5,     // CLIPENCS_DIALOG
        CurrentUser = 6,    // SELUSER_DIALOG
    };

    RecipientDialog(int variant, QWidget *parent);
    ~RecipientDialog() override;

    // Shows the dialog. Variants 1 to 5: pgpBuffers().runState is 1 after OK
    // (recipientText, userIdText and, for 1, 4 and 5, the two save paths are
    // set) and 0 after Cancel; returns it. Variant 6: OK sets MyName and
    // repaints the parent; returns 1 after OK, 0 after Cancel.
    int16_t run();

    static const char *templateName(int variant);

public slots:
    void reject() override;

private:
    void fillFromList();
    void restoreSelection();
    void moveToList();
    void removeFromList();
    void ok();
    void okCurrentUser();

    int variant_;
    QComboBox *userId_ = nullptr;     // 285
    QComboBox *recipients_ = nullptr; // 286 (variant 1: the user ID)
    QComboBox *user_ = nullptr;       // 290
    QListWidget *all_ = nullptr;      // 284 "Recipients"
    QListWidget *chosen_ = nullptr;   // 287 "List"
    QLineEdit *saveOriginal_ = nullptr; // 288
    QLineEdit *saveOutput_ = nullptr;   // 289
};

// What the options dialogs of Encrypt, Decrypt and Sign / Check share: the caption
// naming program().currentFile, dialogChoice 0 as each opens, Stop as -1, and
// Cancel, Escape or the close box as 0.
#pragma once

#include <QDialog>
#include <string>

class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    // Modal; dialogChoice and the option flags afterwards.
    void run();

public slots:
    void reject() override;

protected:
    OptionsDialog(QWidget *parent, const char *templateName, const char *captionPrefix);
    // After the template's setupUi: fonts, buttons and the caption.
    void setUpTemplate();
    // One of the operation's own buttons; false for any other id (Cancel).
    virtual bool choose(int id) = 0;

private:
    void pressed(int id);

    const char *templateName_;
    const char *captionPrefix_;
};

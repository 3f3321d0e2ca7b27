// The extension's small dialog of up to three labelled fields, shown with one of
// seven templates chosen by fieldKind. A label in square brackets marks an
// optional field; user-ID fields offer the recipient list.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

class QComboBox;
class QLineEdit;

// The inputs and results, shared by every use for the whole process.
struct FieldDialogData {
    std::string caption;
    std::string label1, label2, label3;
    bool optional1 = false, optional2 = false, optional3 = false;
    int fieldKind = 5;
    std::string entry1, entry2, entry3;
    bool ok = false;
    // The PGP directory that Browse opens on (DOS path, with or without the backslash).
    std::string pgpDirectory;
};
FieldDialogData &fieldDialog();

class FieldDialog : public QDialog {
    Q_OBJECT
public:
    explicit FieldDialog(QWidget *parent = nullptr);
    ~FieldDialog() override;

    // Runs the dialog of fieldDialog().fieldKind modally; true on a valid OK.
    static bool run(QWidget *parent);

    // Template of a kind; nullptr for a kind that has none.
    static const char *templateName(int kind);

protected:
    void reject() override;

private:
    struct Forms;
    void loadRecipients();
    void accept() override;
    void browse(int buttonId);
    QString fieldText(int id) const;

    std::unique_ptr<Forms> forms_;
    int kind_;
};

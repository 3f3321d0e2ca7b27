// The file operation dialog: one class behind the templates FMSIMPLE_DIALOG,
// FILEMNG_DIALOG, FILEMNG2_DIALOG and SELSPLIT_DIALOG. A caption of the operation
// title and the current file; one field, two fields with a path check (Hide), or
// a list of part sizes (Split).
#pragma once

#include <QDialog>
#include <string>

class QComboBox;
class QLineEdit;

class FileOperationDialog : public QDialog {
    Q_OBJECT
public:
    enum class Outcome { Accepted, Cancelled, Stopped };
    enum class Template { Simple, Single, Double, SizeList };

    struct Form {
        std::string title;       // caption: title, a blank, the current file shortened to 35
        std::string label;       // label 222
        bool required = true;    // Ok with an empty field is refused
        int maxLength = 253;
        Template kind = Template::Simple; // FMSIMPLE, FILEMNG, FILEMNG2, SELSPLIT
        std::string secondLabel = {}; // label 223 (FILEMNG2_DIALOG)
    };

    FileOperationDialog(const Form &form, const std::string &currentFile, QWidget *parent);
    ~FileOperationDialog() override;

    Outcome run();
    // The fields' texts after Ok (8-bit bytes as typed); the second one completed
    // by the path check.
    const std::string &firstField() const { return firstField_; }
    const std::string &secondField() const { return secondField_; }
    // The size-list form's part size in KB.
    int16_t partSizeKB() const { return partSizeKB_; }

    static const char *templateName(Template kind);

public slots:
    void reject() override;

private:
    void pressed(int id);
    void okOneField();
    void okTwoFields();
    void okSizeList();
    void browse();
    void refuse(const char *text);

    Form form_;
    QLineEdit *first_ = nullptr;
    QLineEdit *second_ = nullptr;
    QComboBox *sizes_ = nullptr;
    Outcome outcome_ = Outcome::Cancelled;
    std::string firstField_;
    std::string secondField_;
    int16_t partSizeKB_ = 64;
};

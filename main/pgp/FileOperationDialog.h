// The file operation dialog in its one-field form (template FMSIMPLE_DIALOG): a
// caption of the operation title and the current file, a label and one field.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

namespace Ui {
class FMSIMPLE_DIALOG;
}

class FileOperationDialog : public QDialog {
    Q_OBJECT
public:
    enum class Outcome { Accepted, Cancelled, Stopped };

    struct Form {
        std::string title;       // caption: title, a blank, the current file shortened to 35
        std::string label;       // label 222
        bool required = true;    // Ok with an empty field is refused
        int maxLength = 253;
    };

    FileOperationDialog(const Form &form, const std::string &currentFile, QWidget *parent);
    ~FileOperationDialog() override;

    Outcome run();
    // The field's text after Ok (8-bit bytes as typed).
    const std::string &firstField() const { return firstField_; }

public slots:
    void reject() override;

private:
    void pressed(int id);

    std::unique_ptr<Ui::FMSIMPLE_DIALOG> ui_;
    Form form_;
    Outcome outcome_ = Outcome::Cancelled;
    std::string firstField_;
};

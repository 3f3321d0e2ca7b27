// The dialog of template DICTMNGR_DIALOG: which dictionaries the pass phrase check
// uses, and single words looked up, added to and deleted from one of them.
#pragma once

#include <QDialog>
#include <array>
#include <memory>
#include <optional>
#include <string>

namespace Ui {
class DICTMNGR_DIALOG;
}
class QCheckBox;

class DictMngrDialog : public QDialog {
    Q_OBJECT
public:
    explicit DictMngrDialog(QWidget *parent);
    ~DictMngrDialog() override;

    int run();

    // The files in the order of the [Dictionaries] keys.
    static const std::array<const char *, 6> &files();

public slots:
    void reject() override;

private:
    enum class WordCommand { Add, Search, Delete };
    void showFlags();
    void takeFlags();
    void save();
    void wordCommand(WordCommand command);
    // The steps the three commands share; the word as typed, or nothing to do.
    std::optional<std::string> takeWord(WordCommand command);
    void addWord(std::string word, const char *file);

    std::unique_ptr<Ui::DICTMNGR_DIALOG> ui_;
    std::array<QCheckBox *, 6> boxes_{};
};

/*
 * Asks for the operands of one file operation: a single text, a source and a target, or a part
 * size. The constructor builds the form's template and looks up its controls by number, so a
 * control the template lacks stays a null pointer. run() opens the dialog, pressed() sends each
 * button to its handler, and a handler that accepts stores its results and outcome_ before calling
 * done(). The results are meaningful once run() has returned Accepted.
 */
#include "FileOperationDialog.h"

#include "ListEntries.h"
#include "TemplateDialog.h"
#include "ui_FILEMNG2_DIALOG.h"
#include "ui_FILEMNG_DIALOG.h"
#include "ui_FMSIMPLE_DIALOG.h"
#include "ui_SELSPLIT_DIALOG.h"

#include "vellkit.h"

#include "platform/dialogs/dialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <cstring>

namespace {

constexpr int kOk = 141;
constexpr int kBrowse = 224;
constexpr int kStop = 280;

// The split sizes; position p gives parts of 2^(p+2) KB.
constexpr std::array<const char *, 10> kSplitSizes = {
    "4 KB", "8 KB", "16 KB", "32 KB", "64 KB", "128 KB", "256 KB", "512 KB", "1 MB", "2 MB"};
// Position 4 is 2^(4+2) = 64 KB, the same value partSizeKB_ starts with.
constexpr int kDefaultSplit = 4;

template <typename Ui> void build(QDialog &dialog)
{
    // The Ui object may go at once: setupUi makes the widgets children of the dialog, which keeps
    // them.
    Ui ui;
    ui.setupUi(&dialog);
}

// A field's text in a caller's 256-byte buffer.
std::array<char, 256> buffer(const std::string &text)
{
    // Copying at most 255 bytes into a zeroed array leaves a terminating null; longer text is cut.
    std::array<char, 256> b{};
    std::strncpy(b.data(), text.c_str(), b.size() - 1);
    return b;
}

} // namespace

const char *FileOperationDialog::templateName(Template kind)
{
    switch (kind) {
    case Template::Single: return "FILEMNG_DIALOG";
    case Template::Double: return "FILEMNG2_DIALOG";
    case Template::SizeList: return "SELSPLIT_DIALOG";
    case Template::Simple: break;
    }
    return "FMSIMPLE_DIALOG";
}

FileOperationDialog::FileOperationDialog(const Form &form, const std::string &currentFile,
                                         QWidget *parent)
    : QDialog(parent), form_(form)
{
    switch (form.kind) {
    case Template::Simple: build<Ui::FMSIMPLE_DIALOG>(*this); break;
    case Template::Single: build<Ui::FILEMNG_DIALOG>(*this); break;
    case Template::Double: build<Ui::FILEMNG2_DIALOG>(*this); break;
    case Template::SizeList: build<Ui::SELSPLIT_DIALOG>(*this); break;
    }
    setUpTemplateDialog(*this, [this](int id) { pressed(id); });
    setWindowTitle(QString::fromStdString(form.title + " " + condensePath(currentFile, 35)));
    using platform::dialogs::control;
    if (auto *label = qobject_cast<QLabel *>(control(this, 222)))
        label->setText(QString::fromStdString(form.label));
    if (auto *label = qobject_cast<QLabel *>(control(this, 223)))
        label->setText(QString::fromStdString(form.secondLabel));
    first_ = qobject_cast<QLineEdit *>(control(this, 220));
    second_ = qobject_cast<QLineEdit *>(control(this, 221));
    for (QLineEdit *field : {first_, second_})
        if (field)
            field->setMaxLength(form.maxLength);
    sizes_ = qobject_cast<QComboBox *>(control(this, 290));
    if (sizes_) {
        for (const char *text : kSplitSizes)
            sizes_->addItem(QString::fromLatin1(text));
        sizes_->setCurrentIndex(kDefaultSplit);
    }
    // The cast is unchecked, so control 141 has to be a push button wherever it exists. As the
    // default button it answers Enter.
    if (QWidget *ok = control(this, kOk))
        static_cast<QPushButton *>(ok)->setDefault(true);
}

FileOperationDialog::~FileOperationDialog() = default;

FileOperationDialog::Outcome FileOperationDialog::run()
{
    outcome_ = Outcome::Cancelled;
    platform::dialogs::execDialog(*this, templateName(form_.kind));
    return outcome_;
}

void FileOperationDialog::pressed(int id)
{
    if (id == kOk) {
        if (form_.kind == Template::SizeList)
            okSizeList();
        else if (form_.kind == Template::Double)
            okTwoFields();
        else
            okOneField();
    } else if (id == kBrowse) {
        browse();
    } else if (id == kStop) {
        outcome_ = Outcome::Stopped;
        done(id);
    } else {
        reject();
    }
}

void FileOperationDialog::refuse(const char *text)
{
    platform::dialogs::messageBox(this, text, "Vellora", platform::dialogs::Icon::Exclamation,
                                  platform::dialogs::Buttons::OK);
}

void FileOperationDialog::okOneField()
{
    // first_ is not tested for null, so both templates handled here, Simple and Single, need
    // control 220. An empty text passes when the form does not require one.
    const QString text = first_->text();
    if (form_.required && text.isEmpty()) {
        refuse("Please fill in all the required fields.");
        return;
    }
    firstField_ = text.toStdString();
    outcome_ = Outcome::Accepted;
    done(kOk);
}

void FileOperationDialog::okTwoFields()
{
    const std::string first = first_->text().toStdString();
    const std::string second = second_->text().toStdString();
    // Both fields must be filled here, whatever form_.required says.
    if (first.empty() || second.empty()) {
        refuse("Please fill in all the required fields.");
        return;
    }
    auto source = buffer(first);
    auto target = buffer(second);
    // On 0 the paths are read back from the buffers, because _Synchronize may have completed them
    // in place. 2 cancels the dialog, 3 means both paths are the same, and other results leave it
    // open for another try.
    switch (_Synchronize(source.data(), target.data(), 3, form_.title.c_str())) {
    case 0:
        firstField_ = source.data();
        secondField_ = target.data();
        outcome_ = Outcome::Accepted;
        done(kOk);
        return;
    case 2:
        reject();
        return;
    case 3:
        refuse("Source and destination PCX have to be differents !");
        return;
    default:
        // The path check has said what is wrong: the user may mend it here.
        return;
    }
}

void FileOperationDialog::okSizeList()
{
    const QString chosen = sizes_->currentText();
    // The match is by text and the table's order sets the size: "256 KB" stands at i = 6 and gives
    // 1 << 8 = 256. The last entry, "2 MB", gives 1 << 11 = 2048, which fits int16_t.
    for (std::size_t i = 0; i < kSplitSizes.size(); ++i)
        if (chosen == QLatin1String(kSplitSizes[i]))
            partSizeKB_ = static_cast<int16_t>(1 << (i + 2));
    outcome_ = Outcome::Accepted;
    done(kOk);
}

// The PCX chooser: its choice replaces the first field, lower-cased as the List
// keeps paths.
void FileOperationDialog::browse()
{
    platform::dialogs::FileDialog chooser;
    chooser.title = "Browse";
    chooser.filters = platform::dialogs::parseFilterList("PCX Files|*.pcx|");
    chooser.flags = platform::dialogs::OfnHideReadOnly | platform::dialogs::OfnPathMustExist |
                    platform::dialogs::OfnNoReadOnlyReturn;
    const auto chosen = platform::dialogs::getOpenFileName(this, chooser);
    // Leaving the chooser without a file keeps the typed text.
    if (chosen && !chosen->empty())
        first_->setText(QString::fromStdString(listPath(chosen->front())));
}

void FileOperationDialog::reject()
{
    // Escape and the close box come through here as well as Cancel, so all of them report the same
    // outcome.
    outcome_ = Outcome::Cancelled;
    QDialog::reject();
}

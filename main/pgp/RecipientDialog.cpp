/*
 * Fills one of six dialog templates from the user IDs in recip.lst and turns the user's choice
 * into the texts that a PGP command line needs. The constructor builds the template, looks its
 * controls up by number and loads the lists; run() then shows the dialog and returns the result.
 * For variants 1 to 5 the result travels through pgpBuffers(), where ok() puts the texts before it
 * sets runState. The choice is also kept in the "Selection" section of vellora.ini and offered
 * again by the encryption variants. Controls that a template lacks stay null, so shared code tests
 * for them.
 */
#include "RecipientDialog.h"

#include "MainWindowFace.h"
#include "PgpBuffers.h"
#include "Program.h"
#include "StockFonts.h"
#include "ui_CLIPENCS_DIALOG.h"
#include "ui_CLIPENCU_DIALOG.h"
#include "ui_FILEENCS_DIALOG.h"
#include "ui_FILEENCU_DIALOG.h"
#include "ui_SELUSER_DIALOG.h"
#include "ui_SIGNCLIP_DIALOG.h"

#include "platform/dialogs/dialogs.h"
#include "platform/dosfs/dosfs.h"
#include "platform/profile/profile.h"
#include "vellkit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>

#include <array>
#include <string_view>
#include <vector>

namespace dlg = platform::dialogs;
namespace profile = platform::profile;

namespace {

// The button's control number doubles as the dialog's result code: done() gets it and run()
// compares against it.
constexpr int kOk = 141;
constexpr int kCancel = 2;
constexpr std::string_view kIni = "vellora.ini";
constexpr std::string_view kSelection = "Selection";
const QString kDefaultUser = QStringLiteral("Default user");

// Invalid UTF-8 becomes replacement characters, so such bytes do not come back unchanged through
// toBytes().
QString fromBytes(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// At most `max` bytes of the text's UTF-8, never ending inside a character.
std::string toBytes(const QString &text, std::size_t max = pgp::kBufferText)
{
    QByteArray bytes = text.toUtf8();
    std::size_t n = std::min(static_cast<std::size_t>(bytes.size()), max);
    // Only a real cut needs care: when the first byte left out is a continuation byte, the cut
    // lies inside a character and moves back to its lead byte. With max 254 and a two-byte
    // character at offsets 253 and 254, n goes from 254 to 253 and the character is dropped whole.
    if (n < static_cast<std::size_t>(bytes.size()))
        while (n > 0 && (static_cast<unsigned char>(bytes[static_cast<qsizetype>(n)]) & 0xC0) == 0x80)
            --n;
    return std::string(bytes.constData(), n);
}

// The user IDs of recip.lst in the program directory, built first when it is
// missing. A line ends at its line feed or at the end of the file.
std::vector<std::string> recipientLines()
{
    // By its full path: the library keeps a current directory of its own.
    std::string home = program().programDirectory;
    // An empty programDirectory would make the path relative, so the directory is looked up
    // instead.
    if (home.empty())
        home = findProgramDirectory();
    const std::string path = home + "recip.lst";
    // This reader is a temporary that only probes for the file; the one below opens it afresh,
    // after a possible build.
    if (!platform::dosfs::TextReader(path).isOpen())
        _UpdateRL(0);
    std::vector<std::string> lines;
    platform::dosfs::TextReader reader(path, std::size_t(1) << 20);
    for (std::string line; reader.readLine(line);) {
        // Files with CR LF line ends leave the CR on the line; it would otherwise become part of
        // the user ID.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

// "Key Holder <kh@example.org>" -> "Key Holder": the text before the first "<"
// without the blank in front of it; a line without "<" whole.
std::string withoutAddress(const std::string &userId)
{
    const std::size_t cut = userId.find('<');
    if (cut == std::string::npos)
        return userId;
    std::string name = userId.substr(0, cut);
    if (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

// The part of a "List" item that names its recipient: after its last "<" (the
// address with its closing bracket); an item without "<" whole.
std::string_view recipientPart(std::string_view item)
{
    const std::size_t cut = item.rfind('<');
    return cut == std::string_view::npos ? item : item.substr(cut + 1);
}

// From the first "<" on, when there is one before the last character.
void keepAddress(std::string &text)
{
    const std::size_t cut = text.find('<');
    if (!text.empty() && cut < text.size() - 1)
        text.erase(0, cut);
}

void writeSelection(std::string_view key, std::string_view value)
{
    profile::write(kSelection, key, value, kIni);
}

std::string selectionKey(int i)
{
    return "#" + std::to_string(i);
}

// Null when the control is not of type T, so a wrong number shows up as a missing control.
template <typename T> T *controlOf(QWidget *dialog, int id)
{
    return qobject_cast<T *>(dlg::control(dialog, id));
}

} // namespace

const char *RecipientDialog::templateName(int variant)
{
    static constexpr std::array<const char *, 6> names = {"SIGNCLIP_DIALOG", "FILEENCU_DIALOG",
                                                         "FILEENCS_DIALOG", "CLIPENCU_DIALOG",
                                                         "CLIPENCS_DIALOG", "SELUSER_DIALOG"};
    // A number out of range gives the FILEENCU template, the same fallback as variant_ in the
    // constructor; the two must agree, since run() passes this name for the dialog built there.
    return variant >= 1 && variant <= 6 ? names[static_cast<std::size_t>(variant - 1)] : names[1];
}

RecipientDialog::RecipientDialog(int variant, QWidget *parent)
    : QDialog(parent), variant_(variant >= 1 && variant <= 6 ? variant : FileUnsigned)
{
    // The Ui objects may be temporaries: setupUi() makes the widgets children of this dialog,
    // which owns them from then on.
    switch (variant_) {
    case SignClipboard: Ui::SIGNCLIP_DIALOG().setupUi(this); break;
    case FileUnsigned: Ui::FILEENCU_DIALOG().setupUi(this); break;
    case FileSigned: Ui::FILEENCS_DIALOG().setupUi(this); break;
    case ClipUnsigned: Ui::CLIPENCU_DIALOG().setupUi(this); break;
    case ClipSigned: Ui::CLIPENCS_DIALOG().setupUi(this); break;
    default: Ui::SELUSER_DIALOG().setupUi(this); break;
    }
    setFixedSize(size());
    for (QWidget *w : findChildren<QWidget *>())
        w->setFont(stockfonts::varFont());
    userId_ = controlOf<QComboBox>(this, 285);
    recipients_ = controlOf<QComboBox>(this, 286);
    user_ = controlOf<QComboBox>(this, 290);
    all_ = controlOf<QListWidget>(this, 284);
    chosen_ = controlOf<QListWidget>(this, 287);
    saveOriginal_ = controlOf<QLineEdit>(this, 288);
    saveOutput_ = controlOf<QLineEdit>(this, 289);

    // The current user variant has its own OK handler because it has none of the recipient
    // controls that ok() reads.
    connect(controlOf<QPushButton>(this, kOk), &QPushButton::clicked, this,
            variant_ == CurrentUser ? &RecipientDialog::okCurrentUser : &RecipientDialog::ok);
    connect(controlOf<QPushButton>(this, kCancel), &QPushButton::clicked, this, &RecipientDialog::reject);
    if (auto *add = controlOf<QPushButton>(this, 118))
        connect(add, &QPushButton::clicked, this, &RecipientDialog::moveToList);
    if (auto *remove = controlOf<QPushButton>(this, 120))
        connect(remove, &QPushButton::clicked, this, &RecipientDialog::removeFromList);

    _GoHome();
    fillFromList();
}

RecipientDialog::~RecipientDialog() = default;

int16_t RecipientDialog::run()
{
    // Cleared first, so that a dialog closed without OK leaves 0 and not the result of an earlier
    // operation.
    pgp::pgpBuffers().runState = 0;
    const int pressed = dlg::execDialog(*this, templateName(variant_));
    // okCurrentUser() does not touch runState, so here the button code decides.
    if (variant_ == CurrentUser)
        return pressed == kOk ? 1 : 0;
    return pgp::pgpBuffers().runState;
}

void RecipientDialog::reject()
{
    // QDialog's own reject() would end with 0; this way Escape and closing the window give the
    // same code as the Cancel button.
    done(kCancel);
}

void RecipientDialog::fillFromList()
{
    const std::vector<std::string> lines = recipientLines();
    if (variant_ == CurrentUser) {
        user_->addItem(kDefaultUser);
        for (const std::string &line : lines) {
            const std::string name = withoutAddress(line);
            // A line that starts with "<" has no name in front and would add a blank entry.
            if (!name.empty())
                user_->addItem(fromBytes(name));
        }
        // When the current user is not in the list, findText() gives -1 and nothing is selected;
        // okCurrentUser() then leaves MyName alone.
        user_->setCurrentIndex(user_->findText(face::currentUserText(), Qt::MatchExactly));
        return;
    }
    for (const std::string &line : lines) {
        const QString item = fromBytes(line);
        for (QComboBox *combo : {userId_, recipients_})
            if (combo)
                combo->addItem(item);
        if (all_)
            all_->addItem(item);
    }
    // The fields start empty; items are only offered.
    for (QComboBox *combo : {userId_, recipients_}) {
        // A combo box selects its first item by itself as soon as one is added, so the selection
        // and the text are both reset.
        if (combo) {
            combo->setCurrentIndex(-1);
            combo->setEditText(QString());
        }
    }
    // In Sign Clipboard control 286 holds the signer's user ID, so saved recipients are not
    // offered there.
    if (variant_ != SignClipboard)
        restoreSelection();
}

void RecipientDialog::restoreSelection()
{
    // "Type" tells how ok() saved the choice: nonzero for list items under "#0" to "#Number-1", 0
    // for one typed text under "#0". A single blank is the default for a missing key and counts as
    // no value.
    if (profile::getInt(kSelection, "Type", 0, kIni) != 0) {
        const int number = profile::getInt(kSelection, "Number", 0, kIni);
        for (int i = 0; i < number; ++i) {
            const std::string value = profile::getString(kSelection, selectionKey(i), " ", kIni);
            if (!value.empty() && value != " ")
                chosen_->addItem(fromBytes(value));
        }
    } else {
        const std::string typed = profile::getString(kSelection, "#0", " ", kIni);
        if (typed != " ")
            recipients_->setEditText(fromBytes(typed));
    }
}

void RecipientDialog::moveToList()
{
    // ok() uses the list only when this field is empty, so text left here would override the items
    // being added.
    recipients_->setEditText(QString());
    for (;;) {
        QListWidgetItem *first = nullptr;
        for (int i = 0; i < all_->count() && !first; ++i)
            if (all_->item(i)->isSelected())
                first = all_->item(i);
        if (!first)
            break;
        // An item already in "List" is not added twice, but it is still deselected below. Without
        // that the search would find the same item again and the loop would not end.
        if (chosen_->findItems(first->text(), Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty())
            chosen_->addItem(first->text());
        first->setSelected(false);
    }
}

void RecipientDialog::removeFromList()
{
    // Deleting an item also takes it out of its list widget; selectedItems() returned a list of
    // its own, so the loop is not disturbed.
    for (QListWidgetItem *item : chosen_->selectedItems())
        delete item;
}

void RecipientDialog::ok()
{
    auto &buffers = pgp::pgpBuffers();
    buffers.recipientText = toBytes(recipients_->currentText());
    if (userId_)
        buffers.userIdText = toBytes(userId_->currentText());
    if (saveOriginal_ && saveOutput_) {
        buffers.saveOriginalPath = toBytes(saveOriginal_->text());
        buffers.saveOutputPath = toBytes(saveOutput_->text());
    }

    // Typed text wins: n stays 0 when the field has any, and the list is then ignored.
    const int n = buffers.recipientText.empty() && chosen_ ? chosen_->count() : 0;
    if (buffers.recipientText.empty() && n == 0) {
        dlg::messageBox(nullptr, "Please fill in all the required fields.", "Vellora", dlg::Icon::Exclamation,
                        dlg::Buttons::OK);
        // runState is still 0 and the dialog stays open for another try.
        return;
    }
    if (n > 0) {
        // The list form: one quoted recipient per item, the last item first.
        writeSelection("Type", "1");
        writeSelection("Number", std::to_string(n));
        std::string &text = buffers.recipientText;
        text.clear();
        for (int k = 0; k < n; ++k) {
            // No length limit here, so the saved item and the address taken from it are complete.
            const std::string item = toBytes(chosen_->item(n - 1 - k)->text(), std::string::npos);
            writeSelection(selectionKey(k), item);
            text += recipientPart(item);
            text += "\" \"";
        }
        // Drops the last three characters, leaving quotes only between recipients. Items ending in
        // "<a@x>" and "<b@x>", in this order, give b@x>" "a@x> with no quote at either end.
        text.resize(text.size() - 3);
    } else {
        // Saved before keepAddress() shortens it, so the next dialog shows the text as it was
        // typed.
        writeSelection("Type", "0");
        writeSelection("#0", buffers.recipientText);
        keepAddress(buffers.userIdText);
        keepAddress(buffers.recipientText);
    }
    buffers.runState = 1;
    done(kOk);
}

void RecipientDialog::okCurrentUser()
{
    if (user_->currentIndex() >= 0) {
        const QString chosen = user_->currentText();
        if (chosen != kDefaultUser) {
            // Zero-filled and larger than the 128 bytes copied at most, so the value always ends
            // with a NUL.
            std::array<char, 256> value{};
            const std::string bytes = toBytes(chosen, pgp::kPassPhraseMax);
            std::copy(bytes.begin(), bytes.end(), value.begin());
            _SetPGPParam("MyName", value.data(), 1);
        }
    }
    if (QWidget *owner = parentWidget()) {
        if (auto *main = qobject_cast<QMainWindow *>(owner); main && main->centralWidget())
            main->centralWidget()->update();
        owner->update();
    }
    done(kOk);
}

/*
 * Lets the user browse a fixed table of PGP parameters, see the value of one, and change it
 * through a dialog or by opening the settings file in an editor. A release over the list reaches
 * listReleased, which loads the description, the setting text and the remembered name and quote
 * flag. Painting and the script's pane log read those texts. modify works on the remembered
 * parameter, so one has to be displayed before it can be changed.
 */
#include "PgpConfigWindow.h"

#include "FieldDialog.h"
#include "StockFonts.h"

#include "vellkit.h"

#include "platform/dialogs/dialogs.h"
#include "platform/shell/shell.h"

#include <QListWidget>
#include <QPainter>

#include <array>
#include <cstdlib>

// Rows line up with the list box: list row 3 is kParameters[3], CharSet. The flag goes to the
// kit's get and set calls, and makes modify put quotes around the new value it displays.
const PgpConfigWindow::Parameter PgpConfigWindow::kParameters[18] = {
    {"Armorlines", "Size of ASCII armor multipart files.", false},
    {"BakRing", "Filename for backup secret keyring.", true},
    {"Cert_Depth", "How deep may introducers be nested.", false},
    {"CharSet", "Specifies local character set for text files.", false},
    {"Completes_Needed", "Number of completely trusted introducers needed.", false},
    {"Compress", "Enable compression.", false},
    {"Interactive", "Ask for confirmation for key adds.", false},
    {"KeepBinary", "Keep binary ciphertext files after decrypting.", false},
    {"Language", "Foreign language selector.", false},
    {"Marginals_Needed", "Number of marginally trusted introducers needed.", false},
    {"NoManual", "Let PGP generate keys without the manual.", false},
    {"Pager", "Selects shell command to display plaintext output.", true},
    {"PubRing", "Filename for your public keyring.", true},
    {"RandSeed", "Filename for random number seed.", true},
    {"SecRing", "Filename for your secret keyring.", true},
    {"ShowPass", "Echo pass phrase to user.", false},
    {"TMP", "Directory pathname for temporary files.", true},
    {"Verbose", "Quiet, normal, or verbose messages.", false},
};

namespace {

constexpr const char *kCaption = "PGP Configuration";

} // namespace

PgpConfigWindow::PgpConfigWindow(QWidget *parent)
    : ToolWindow(*extension::modeInfo(extension::PgpConfiguration), parent)
{
    addGroupBox(QStringLiteral(" Description "), QRect(10, 138, 330, 40));
    addGroupBox(QStringLiteral(" Current Setting "), QRect(10, 186, 330, 40));
    list_ = new QListWidget(this);
    list_->setGeometry(12, 30, 326, 100);
    list_->setProperty("ctlId", 300);
    list_->setFont(stockfonts::varFont());
    // Sorting would break the match between row number and table index that showSelected relies
    // on.
    list_->setSortingEnabled(false);
    for (const Parameter &p : kParameters)
        list_->addItem(QString::fromLatin1(p.name));
    // Starts with no entry chosen, so both texts stay empty until the first release over a
    // selected entry.
    list_->setCurrentRow(-1);
    list_->clearSelection();
    watchListReleases(list_);
    addButton(301, QStringLiteral("Manual &Edition"), QRect(10, 244, 80, 25));
    addButton(302, QStringLiteral("&Modify"), QRect(169, 244, 80, 25));
    addButton(206, QStringLiteral("&Close"), QRect(259, 244, 80, 25));
    list_->setFocus();
}

void PgpConfigWindow::listReleased()
{
    showSelected();
}

void PgpConfigWindow::showSelected()
{
    const int i = list_->currentRow();
    // A row can be current without being selected, so both are tested. The index test comes first
    // because currentItem() is null when no row is current. If either fails, the previous texts
    // stay.
    if (i >= 0 && i < static_cast<int>(std::size(kParameters)) && list_->currentItem()->isSelected()) {
        const Parameter &p = kParameters[i];
        description_ = QString::fromLatin1(p.description);
        // Each display starts from an empty buffer: an unreadable file shows no old value.
        std::array<char, 256> result{};
        _GetPGPParam(p.name, result.data(), p.quoted ? 1 : 0);
        setting_ = QString::fromLatin1(p.name) + QStringLiteral(" = ") + QString::fromLatin1(result.data());
        // Kept for modify, which takes the name and quote flag from here and not from the list's
        // current row.
        shownName_ = p.name;
        shownQuoted_ = p.quoted;
    }
    update();
}

void PgpConfigWindow::buttonCommand(int id)
{
    switch (id) {
    case 301: manualEdition(); break;
    case 302: modify(); break;
    default: ToolWindow::buttonCommand(id);
    }
}

void PgpConfigWindow::modify()
{
    if (list_->currentRow() < 0 || !list_->currentItem()->isSelected() || shownName_.empty())
        return;
    // The dialog's run takes only the parent window, so its caption and label go in, and the typed
    // text comes back, through this shared record. It has to be filled before run.
    FieldDialogData &field = fieldDialog();
    field.fieldKind = 5;
    field.caption = "Modify \"" + shownName_ + "\"";
    field.label1 = "New value";
    field.optional1 = false;
    if (!FieldDialog::run(this))
        return;
    std::array<char, 256> value{};
    // At most 255 bytes are copied, which leaves the last zero of the array as terminator: an
    // entry of 300 bytes is cut to its first 255.
    const size_t n = std::min(field.entry1.size(), value.size() - 1);
    std::copy_n(field.entry1.begin(), n, value.begin());
    _SetPGPParam(shownName_.c_str(), value.data(), shownQuoted_ ? 1 : 0);
    // Puts the possibly shortened value back into the shared record, so it matches what was passed
    // to the kit.
    field.entry1 = value.data();
    const QString stored = QString::fromLatin1(value.data());
    // Built from the value just entered, not read back from the file. A quoted parameter appears
    // as TMP = "value", an unquoted one as Verbose = value.
    setting_ = QString::fromStdString(shownName_)
               + (shownQuoted_ ? QStringLiteral(" = \"") + stored + QStringLiteral("\"") : QStringLiteral(" = ") + stored);
    repaint();
}

void PgpConfigWindow::manualEdition()
{
    const char *env = std::getenv("PGPPATH");
    std::string path = env ? env : "";
    if (path.empty() || path.back() != '\\')
        path += '\\';
    std::array<char, 32> name{};
    _GetPGPIniName(name.data());
    path += name.data();
    if (platform::shell::shellExecuteText(path) < 32)
        platform::dialogs::messageBox(this, "Can't find a text editor on your system...\nPlease, install at least the NotePad.",
                                      kCaption, platform::dialogs::Icon::Exclamation,
                                      platform::dialogs::Buttons::OK);
}

std::vector<std::string> PgpConfigWindow::panes() const
{
    return {description_.toLatin1().toStdString(), setting_.toLatin1().toStdString()};
}

void PgpConfigWindow::paintTool(QPainter &painter)
{
    painter.drawText(10, 10 + painter.fontMetrics().ascent(), QStringLiteral("Parameters List :"));
    paintSeparator(painter, 11, 339, 234);
    // A QRect made from two corners includes both, so each field is 320 by 20 pixels.
    painter.fillRect(QRect(QPoint(15, 150), QPoint(334, 169)), QColor(192, 192, 192));
    painter.fillRect(QRect(QPoint(15, 200), QPoint(334, 219)), QColor(192, 192, 192));
    // Clipping cuts a long text off at the edge of its field instead of letting it run across the
    // window.
    painter.setClipRect(QRect(QPoint(15, 150), QPoint(334, 169)));
    painter.drawText(15, 155 + painter.fontMetrics().ascent(), description_);
    painter.setClipRect(QRect(QPoint(15, 200), QPoint(334, 219)));
    painter.drawText(15, 205 + painter.fontMetrics().ascent(), setting_);
    painter.setClipping(false);
}

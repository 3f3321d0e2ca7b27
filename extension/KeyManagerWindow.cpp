#include "KeyManagerWindow.h"

#include "FieldDialog.h"
#include "KeyMngDialog.h"
#include "KeyStamp.h"
#include "Program.h"
#include "StockFonts.h"

#include "vellkit.h"

#include "platform/base/fd.h"
#include "platform/base/replace.h"
#include "platform/clipboard/clipboard.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dosfs/dosfs.h"
#include "platform/exec/exec.h"
#include "platform/profile/profile.h"
#include "platform/script/idle.h"
#include "platform/windows/windows.h"

#include <QListWidget>
#include <QPainter>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char *kCaption = "Key Manager";
constexpr const char *kPgpTitle = "Pretty Good Privacy";
constexpr size_t kClipboardLimit = 262144;
const QRect kInfoArea(QPoint(10, 140), QPoint(329, 279));

struct ButtonSpec {
    int id;
    const char *text;
    int y;
};
constexpr ButtonSpec kButtons[] = {
    {110, "&Generate", 27},
    {111, "&Add from a File", 57},
    {112, "Add &from the Clipboard", 82},
    {113, "&Sign && Certify", 112},
    {114, "&Edit", 142},
    {115, "E&xtract to a File", 182},
    {116, "Ex&tract (Radix-64)", 207},
    {117, "Extract t&o the Clipboard", 232},
    {118, "&Remove", 272},
    {119, "&Disable/Reenable", 297},
    {120, "Remove Sig&nature", 322},
    {121, "&Panorama >>", 360},
    {206, "&Close", 395},
};

using platform::replaceFile;

void box(QWidget *owner, const std::string &text, const char *caption, platform::dialogs::Icon icon)
{
    platform::dialogs::messageBox(owner, text, caption, icon, platform::dialogs::Buttons::OK);
}

// A file operand goes in double quotes when it holds a blank.
std::string fileOperand(const std::string &path)
{
    return path.find(' ') == std::string::npos ? path : "\"" + path + "\"";
}

std::string readWhole(const std::string &native)
{
    // In one piece: the listing of a big keyring runs to a megabyte.
    std::string text;
    const platform::UniqueFd fd(::open(native.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (fd && ::fstat(fd.get(), &st) == 0 && st.st_size > 0)
        text.reserve(static_cast<size_t>(st.st_size));
    if (!fd || !platform::readAll(fd.get(), text))
        text.clear();
    return text;
}

std::string nativeOf(const std::string &dos)
{
    return platform::dosfs::toNative(dos).value_or(std::string());
}

// The PGP directory, where every command runs.
void enterPgpDirectory(const std::string &pgpExePath)
{
    const size_t slash = pgpExePath.rfind('\\');
    if (slash != std::string::npos)
        platform::dosfs::changeDirectory(pgpExePath.substr(0, slash == 2 ? 3 : slash));
}

} // namespace

KeyManagerWindow::KeyManagerWindow(std::string pgpExePath, QWidget *parent)
    : ToolWindow(*extension::modeInfo(extension::KeyManager), parent), pgpExePath_(std::move(pgpExePath)),
      programDirectory_(findProgramDirectory())
{
    addGroupBox(QStringLiteral(" Informations "), QRect(10, 138, 347, 82));
    addGroupBox(QStringLiteral(" Trust/Validity "), QRect(10, 230, 347, 50));
    addGroupBox(QStringLiteral(" Attached Signatures "), QRect(10, 290, 347, 130));
    keys_ = new QListWidget(this);
    keys_->setGeometry(12, 30, 343, 100);
    keys_->setProperty("ctlId", 100);
    keys_->setFont(stockfonts::varFont());
    keys_->setUniformItemSizes(true);
    watchListReleases(keys_);
    signatures_ = new QListWidget(this);
    signatures_->setGeometry(21, 310, 325, 100);
    signatures_->setProperty("ctlId", 101);
    signatures_->setFont(stockfonts::varFont());
    signatures_->setSortingEnabled(true);
    for (const ButtonSpec &b : kButtons)
        addButton(b.id, QString::fromLatin1(b.text), QRect(370, b.y, 120, 25));
    keys_->setFocus();
}

void KeyManagerWindow::listReleased()
{
    showSelected();
}

void KeyManagerWindow::clearDisplay()
{
    shown_ = {};
    signatures_->clear();
    update(kInfoArea);
}

void KeyManagerWindow::showSelected()
{
    const int i = keys_->currentRow();
    if (i >= 0 && static_cast<size_t>(i) < listing_.keys.size() && keys_->currentItem()->isSelected()) {
        const KeyRecord &k = listing_.keys[static_cast<size_t>(i)];
        shown_ = {k.bits, k.keyId, k.date, k.userName, k.email, k.fingerprint, k.trust, k.validity};
        signatures_->setUpdatesEnabled(false);
        signatures_->clear();
        for (size_t signer : k.signers)
            signatures_->addItem(QString::fromLatin1(signerEntry(listing_, signer).c_str()));
        signatures_->setUpdatesEnabled(true);
    }
    update(kInfoArea);
}

KeyManagerWindow::ListingRun KeyManagerWindow::startListing(const std::string &pgpExePath,
                                                            const std::string &programDirectory)
{
    using namespace platform;
    ListingRun run;
    // pgp.pif beside pgp.exe while the batch runs, unless it is there already.
    const std::string pgpDir = pgpExePath.substr(0, pgpExePath.size() - 7);
    run.pifMoved = !dosfs::exists(pgpDir + "pgp.pif");
    if (run.pifMoved)
        _Move((programDirectory + "pgp.pif").c_str(), (pgpDir + "pgp.pif").c_str(), 1);
    _GoHome();
    dosfs::removeFile("recip.tmp");
    const std::string batch = "@" + pgpExePath + " -kc\r\n"
                              "@cls\r\n"
                              "@" + pgpExePath + " -kvc > dump.tmp\r\n"
                              "@echo #VelloraSeparator >> dump.tmp\r\n"
                              "@" + pgpExePath + " -kc >> dump.tmp\r\n"
                              "@ren dump.tmp recip.tmp\r\n"
                              "@del " + programDirectory + "vellora.bat > nul";
    // A batch not written whole is never run.
    if (replaceFile(nativeOf(programDirectory + "vellora.bat"), batch)
        && exec::winExec("vellora.bat", exec::SwShowNormal) > 31) {
        run.ran = true;
        run.pid = exec::lastStartedPid();
    }
    return run;
}

void KeyManagerWindow::finishListing(const ListingRun &run)
{
    using namespace platform;
    script::BusyScope busy(this);
    const std::string pgpDir = pgpExePath_.substr(0, pgpExePath_.size() - 7);
    if (run.ran) {
        if (profile::getInt("Settings", "NT4", 0, "vellora.ini") != 0) {
            dialogs::messageBox(nullptr, "Click on Ok to continue...", "Vellora", dialogs::Icon::None,
                                dialogs::Buttons::OK);
        } else {
            // The waits end with the batch's window, whether or not it left a listing;
            // meanwhile the window paints but takes no input.
            windows::waitForTitleServing(kPgpTitle, true, run.pid);
            windows::waitForTitleServing(kPgpTitle, false, run.pid);
        }
    }
    _GoHome();
    const std::string listingPath = nativeOf(programDirectory_ + "recip.tmp");
    KeyListing listing;
    if (run.ran && ::access(listingPath.c_str(), R_OK) == 0)
        listing = parseKeyListing(readWhole(listingPath));
    dosfs::removeFile(programDirectory_ + "recip.tmp");
    dosfs::removeFile(programDirectory_ + "vellora.bat");
    if (run.pifMoved)
        _Move((pgpDir + "pgp.pif").c_str(), (programDirectory_ + "pgp.pif").c_str(), 1);

    if (!run.ran) {
        box(this, "Error : PGP could not be started.", kCaption, dialogs::Icon::Stop);
        return;
    }
    if (!listing.complete) {
        // A damaged ring or a killed PGP: keep what is shown and recip.lst as they are.
        box(this, "Error : PGP could not list your public keyring.\nThe key list was not updated.", kCaption,
            dialogs::Icon::Stop);
        return;
    }
    if (refreshRecipients_)
        writeRecipients(listing);
    listing_ = std::move(listing);
    keys_->setUpdatesEnabled(false);
    keys_->clear();
    for (const KeyRecord &k : listing_.keys)
        keys_->addItem(QString::fromLatin1(k.userName.c_str()));
    keys_->setUpdatesEnabled(true);
    clearDisplay();
    update();
    if (!listing_.unreadLines.empty()) {
        char text[512];
        std::snprintf(text, sizeof text, "Some lines of PGP's key listing could not be read:\n%s",
                      listing_.unreadLines.front().substr(0, 400).c_str());
        box(this, text, kCaption, dialogs::Icon::Exclamation);
    }
}

void KeyManagerWindow::writeRecipients(const KeyListing &listing)
{
    // Replaced whole: a reader never sees half a list, and a failed write keeps the old one.
    std::string text;
    for (const std::string &name : recipientNames(listing))
        text += name + "\r\n";
    replaceFile(nativeOf(programDirectory_ + "recip.lst"), text);
}

pid_t KeyManagerWindow::startPgp(const std::string &commandLine, const char *caption)
{
    using namespace platform;
    enterPgpDirectory(pgpExePath_);
    _MovePif(0);
    if (exec::winExec(commandLine, exec::SwShowNormal) <= 31) {
        _RemovePif(0);
        box(this, "Error : PGP could not be started.", caption, dialogs::Icon::Stop);
        return 0;
    }
    const pid_t pid = exec::lastStartedPid();
    // The DOS window has read the PIF once its window is there.
    const bool appeared = windows::waitForTitleServing(kPgpTitle, true, pid);
    _RemovePif(0);
    if (appeared && profile::getInt("Settings", "AlwaysOnTop", 0, "vellora.ini") != 0)
        if (const windows::Hwnd h = windows::findWindow(kPgpTitle))
            windows::setTopmost(h, true);
    enterPgpDirectory(pgpExePath_);
    return pid;
}

bool KeyManagerWindow::runKeyCommand(const std::string &commandLine, bool refresh, const char *caption)
{
    const KeyStamp before = takeKeyStamp();
    const pid_t pid = startPgp(commandLine, caption);
    if (!pid)
        return false;
    platform::windows::waitForTitleServing(kPgpTitle, false, pid);
    if (!keyringsChanged(before, takeKeyStamp()))
        return false;
    refreshRecipients_ = refresh;
    listKeys();
    return true;
}

std::string KeyManagerWindow::selectedName(const char *caption)
{
    const int i = keys_->currentRow();
    if (i < 0 || static_cast<size_t>(i) >= listing_.keys.size() || !keys_->currentItem()->isSelected()) {
        box(this, "Please select a recipient in the List.", caption, platform::dialogs::Icon::Information);
        return {};
    }
    return selectionName(listing_.keys[static_cast<size_t>(i)]);
}

void KeyManagerWindow::buttonCommand(int id)
{
    struct OnSelected {
        int id;
        const char *caption;
        const char *option;
        bool refresh;
    };
    static constexpr OnSelected kOnSelected[] = {
        {113, "Sign & Certify", " -ks \"", false},
        {114, "Edit", " -ke \"", false},
        {118, "Remove", " -kr \"", true},
        {119, "Disable/Reenable", " -kd \"", true},
        {120, "Remove Signature", " -krs \"", false},
    };
    for (const OnSelected &c : kOnSelected) {
        if (c.id != id)
            continue;
        const std::string name = selectedName(c.caption);
        if (!name.empty())
            runKeyCommand(pgpExePath_ + c.option + name + "\"", c.refresh, c.caption);
        return;
    }
    FieldDialogData &field = fieldDialog();
    switch (id) {
    case 110:
        runKeyCommand(pgpExePath_ + " -kg", true, "Generate");
        break;
    case 111:
        field = FieldDialogData{};
        field.fieldKind = 0;
        field.caption = "Add from a File";
        field.label1 = "Keyfile";
        field.pgpDirectory = pgpExePath_.substr(0, pgpExePath_.size() - 8);
        if (FieldDialog::run(this)
            && !runKeyCommand(pgpExePath_ + " -ka " + fileOperand(field.entry1), true, "Add from a File"))
            box(this, "No key was added to your keyrings.", "Add from a File", platform::dialogs::Icon::Exclamation);
        break;
    case 112:
        addFromClipboard();
        break;
    case 115:
    case 116: {
        const char *caption = id == 115 ? "Extract to a file" : "Extract (Radix-64)";
        const std::string name = selectedName(caption);
        if (name.empty())
            break;
        field = FieldDialogData{};
        field.fieldKind = 0;
        field.caption = caption;
        field.label1 = "Keyfile";
        field.pgpDirectory = pgpExePath_.substr(0, pgpExePath_.size() - 8);
        if (FieldDialog::run(this))
            startPgp(pgpExePath_ + (id == 115 ? " -kx \"" : " -kxa \"") + name + "\" " + fileOperand(field.entry1),
                     caption);
        break;
    }
    case 117:
        extractToClipboard();
        break;
    case 121:
        panorama();
        break;
    default:
        ToolWindow::buttonCommand(id);
    }
}

void KeyManagerWindow::addFromClipboard()
{
    constexpr const char *caption = "Add from the Clipboard";
    const std::optional<std::string> block = platform::clipboard::textBlock();
    if (!block) {
        box(this, "There is no valid key in the clipboard !", caption, platform::dialogs::Icon::Exclamation);
        return;
    }
    if (block->size() > kClipboardLimit) {
        box(this, "Too much data in the clipboard (Max 256 KB)", caption, platform::dialogs::Icon::Stop);
        return;
    }
    const std::string dump = programDirectory_ + "~cbdump.tmp";
    if (!replaceFile(nativeOf(dump), *block)) {
        box(this, "The file \"" + dump + "\" could not be written !", caption, platform::dialogs::Icon::Stop);
        return;
    }
    const bool added = runKeyCommand(pgpExePath_ + " -ka " + fileOperand(dump), true, caption);
    platform::dosfs::removeFile(dump);
    if (!added)
        box(this, "No key was added to your keyrings.", caption, platform::dialogs::Icon::Exclamation);
}

void KeyManagerWindow::extractToClipboard()
{
    constexpr const char *caption = "Extract to the Clipboard";
    const std::string name = selectedName(caption);
    if (name.empty())
        return;
    const std::string dump = programDirectory_ + "~cbdump.asc";
    // An old extraction must never reach the clipboard.
    platform::dosfs::removeFile(dump);
    const pid_t pid = startPgp(pgpExePath_ + " -kxa \"" + name + "\" " + fileOperand(dump), caption);
    if (!pid)
        return;
    platform::windows::waitForTitleServing(kPgpTitle, false, pid);
    const std::string native = nativeOf(dump);
    if (::access(native.c_str(), R_OK) != 0) {
        box(this, "Error during extraction, original clipboard intact.", caption, platform::dialogs::Icon::Stop);
        return;
    }
    const std::string text = readWhole(native);
    if (text.size() > kClipboardLimit)
        box(this, "Too much data to send to the clipboard (Max 256 KB)", caption, platform::dialogs::Icon::Stop);
    else
        platform::clipboard::setText(text);
    platform::dosfs::removeFile(dump);
}

void KeyManagerWindow::panorama()
{
    int id = 2;
    {
        KeyMngDialog dialog(this);
        id = dialog.run();
    }
    struct Command {
        int id;
        int kind;
        const char *caption;
        const char *labels[3];
        const char *option;
        bool quoteFirst;   // the first field goes in double quotes
        bool runAndWait;
        bool refresh;
    };
    static constexpr Command kCommands[] = {
        {126, 6, "Sign and Certify a Key", {"User ID", "[Your User ID]", "[Keyring]"}, " -ks ", true, true, false},
        {127, 2, "Add a Key to a Keyring", {"Keyfile", "[Keyring]", ""}, " -ka ", false, true, true},
        {128, 4, "View Keyring Contents", {"[User ID]", "[Keyring]", ""}, " -mkv ", true, false, false},
        {129, 4, "View Signatures on a Keyring", {"[User ID]", "[Keyring]", ""}, " -mkvv ", true, false, false},
        {130, 4, "View Fingerprint of a Key", {"[User ID]", "[Keyring]", ""}, " -mkvc ", true, false, false},
        {133, 4, "Check the Certifying Signatures", {"[User ID]", "[Keyring]", ""}, " -mkc ", true, false, false},
        {131, 7, "Extract a Key from a Keyring", {"User ID", "Keyfile", "[Keyring]"}, " -kx ", true, false, false},
        {132, 7, "Extract a Key from a Keyring (E-mail)", {"User ID", "Keyfile", "[Keyring]"}, " -kxa ", true, false, false},
        {134, 4, "Edit Userid/Pass Phrase for a Key", {"User ID", "[Keyring]", ""}, " -ke ", true, true, false},
        {135, 4, "Remove Key/Userid from a Keyring", {"User ID", "[Keyring]", ""}, " -kr ", true, true, true},
        {136, 4, "Remove Signatures", {"User ID", "[Keyring]", ""}, " -krs ", true, true, false},
        {137, 1, "Revoke, Disable or Reenable a Key", {"User ID", "", ""}, " -kd ", true, true, true},
    };
    if (id == 125) {
        runKeyCommand(pgpExePath_ + " -kg", true, "Generate a Key Pair");
        return;
    }
    for (const Command &c : kCommands) {
        if (c.id != id)
            continue;
        FieldDialogData &field = fieldDialog();
        field = FieldDialogData{};
        field.fieldKind = c.kind;
        field.caption = c.caption;
        field.label1 = c.labels[0];
        field.label2 = c.labels[1];
        field.label3 = c.labels[2];
        field.optional1 = field.label1.starts_with('[');
        field.optional2 = field.label2.starts_with('[');
        field.optional3 = field.label3.starts_with('[');
        field.pgpDirectory = pgpExePath_.substr(0, pgpExePath_.size() - 8);
        if (!FieldDialog::run(this))
            return;
        std::string line = pgpExePath_ + c.option;
        if (!field.entry1.empty())
            line += c.quoteFirst ? "\"" + field.entry1 + "\"" : fileOperand(field.entry1);
        if (id == 126) {
            if (!field.entry2.empty())
                line += " -u \"" + field.entry2 + "\"";
            if (!field.entry3.empty())
                line += " " + fileOperand(field.entry3);
        } else if (c.kind == 7) {
            line += " " + fileOperand(field.entry2);
            if (!field.entry3.empty())
                line += " " + fileOperand(field.entry3);
        } else if (!field.entry2.empty()) {
            line += " " + fileOperand(field.entry2);
        }
        if (c.runAndWait) {
            const bool changed = runKeyCommand(line, c.refresh, c.caption);
            if (id == 127 && field.entry2.empty() && !changed)
                box(this, "No key was added to your keyrings.", c.caption, platform::dialogs::Icon::Exclamation);
        } else {
            startPgp(line, c.caption);
        }
        return;
    }
}

std::vector<std::string> KeyManagerWindow::panes() const
{
    std::vector<std::string> out(shown_.begin(), shown_.end());
    for (int i = 0; i < signatures_->count(); ++i)
        out.push_back("signer " + signatures_->item(i)->text().toLatin1().toStdString());
    return out;
}

void KeyManagerWindow::paintTool(QPainter &painter)
{
    const int ascent = painter.fontMetrics().ascent();
    auto text = [&](int x, int y, const QString &s) { painter.drawText(x, y + ascent, s); };
    text(10, 10, QStringLiteral("Public Keys List :"));
    char count[48];
    std::snprintf(count, sizeof count, "%4d Public Keys in the List.", keys_->count());
    text(220, 10, QString::fromLatin1(count));
    painter.fillRect(QRect(QPoint(65, 155), QPoint(334, 214)), QColor(192, 192, 192));
    painter.fillRect(QRect(QPoint(200, 245), QPoint(334, 274)), QColor(192, 192, 192));
    struct Label {
        const char *label;
        int lx, ly;
        int value;
        int vx, vy;
        int right; // values are clipped to their zone
    };
    static constexpr Label kLabels[] = {
        {"User ID", 15, 155, 3, 65, 155, 228},
        {"KeyID", 230, 155, 1, 260, 155, 335},
        {"E-mail", 15, 170, 4, 65, 170, 335},
        {"Date", 15, 185, 2, 65, 185, 228},
        {"Bits", 230, 185, 0, 260, 185, 335},
        {"FingerPrint", 15, 200, 5, 65, 200, 335},
        {"Your personal trust of this person is", 15, 245, 6, 200, 245, 335},
        {"The validity (trustworthiness) is", 15, 260, 7, 200, 260, 335},
    };
    for (const Label &l : kLabels) {
        text(l.lx, l.ly, QString::fromLatin1(l.label));
        painter.save();
        painter.setClipRect(QRect(QPoint(l.vx, l.vy), QPoint(l.right, l.vy + 14)));
        text(l.vx, l.vy, QStringLiteral(": ") + QString::fromLatin1(shown_[static_cast<size_t>(l.value)].c_str()));
        painter.restore();
    }
    // Between the lists and the buttons, and between the button groups.
    painter.setPen(QColor(127, 127, 127));
    painter.drawLine(363, 28, 363, 420);
    painter.setPen(Qt::white);
    painter.drawLine(364, 28, 364, 420);
    for (int y : {174, 264, 353})
        paintSeparator(painter, 370, 489, y);
}

#include "ClipboardCommands.h"

#include "CommandLineBuffer.h"
#include "EncryptClipboardDialog.h"
#include "FileOperationDialog.h"
#include "MainWindow.h"
#include "PassPhraseDialog.h"
#include "PgpBuffers.h"
#include "PgpRun.h"
#include "Program.h"
#include "RecipientDialog.h"
#include "ToolBoxes.h"

#include "vellkit.h"

#include "platform/base/fd.h"
#include "platform/clipboard/clipboard.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dosfs/dosfs.h"
#include "platform/exec/exec.h"
#include "platform/feedback/feedback.h"

#include <array>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace dosfs = platform::dosfs;
using tools::Icon;
using tools::PathBuffer;
using tools::pathBuffer;

// The most the clipboard takes or gives: a block of 256 KB, NUL included.
constexpr std::size_t kMaxBlock = 262144;

std::string dumpPath()
{
    return program().programDirectory + "~cbdump.tmp";
}
// PGP's armoured output: the dump's name with "ASC" for its last three characters.
std::string armouredPath()
{
    const std::string dump = dumpPath();
    return dump.substr(0, dump.size() - 3) + "ASC";
}
// PGP's decrypted output: the dump's name without its extension.
std::string decryptedPath()
{
    const std::string dump = dumpPath();
    return dump.substr(0, dump.size() - 4);
}

void box(MainWindow &window, const std::string &text, const char *caption, Icon icon)
{
    tools::box(&window, text, caption, icon);
}

// The plaintext and PGP's outputs exist only while a command runs: whatever an
// interrupted run left is fast-wiped before the command starts, and whatever this
// one leaves is fast-wiped on every way out.
class DumpFiles {
public:
    DumpFiles() { wipeAll(); }
    ~DumpFiles() { wipeAll(); }
    DumpFiles(const DumpFiles &) = delete;
    DumpFiles &operator=(const DumpFiles &) = delete;

private:
    // Every ~cbdump* of the program directory: PGP may also have split its armour
    // into parts (~cbdump.as1, ...).
    static void wipeAll()
    {
        std::vector<std::string> names;
        dosfs::Finder finder;
        dosfs::FindData found;
        for (bool more = finder.first(program().programDirectory + "~cbdump*", 0, found); more;
             more = finder.next(found))
            names.push_back(found.name);
        for (const std::string &name : names)
            wipe(program().programDirectory + name);
    }
    // A link is removed, never followed; a read-only leftover is made writable so
    // that it can be wiped; what still stands is deleted, so that no old output
    // can pass for this run's.
    static void wipe(const std::string &path)
    {
        const std::optional<std::string> native = dosfs::toNative(path);
        struct stat st{};
        if (!native || ::lstat(native->c_str(), &st) != 0)
            return;
        if (S_ISREG(st.st_mode)) {
            if (!(st.st_mode & S_IWUSR))
                ::chmod(native->c_str(), (st.st_mode & 07777) | S_IWUSR);
            if (_WipeOut(path.c_str(), 0) == 0)
                return;
        }
        ::unlink(native->c_str());
    }
};

// The clipboard's text, read once at the first step: what another program puts
// there during the dialogs does not reach PGP. Wiped when the command ends.
class ClipboardText {
public:
    ~ClipboardText() { pgp::wipe(block_); }
    // The first step of Encrypt, Decrypt and Sign; false ends the command (the
    // message, if any, has been shown).
    bool read(MainWindow &window, const char *caption, const char *noText)
    {
        std::optional<std::string> block = platform::clipboard::textBlock();
        if (!block) {
            box(window, noText, caption, Icon::Exclamation);
            return false;
        }
        block_ = std::move(*block);
        if (block_.size() > kMaxBlock) {
            box(window, "Too much data in the clipboard (Max 256 KB)", caption, Icon::Stop);
            return false;
        }
        return true;
    }
    // The text without its NUL.
    std::string_view text() const { return std::string_view(block_).substr(0, block_.size() - 1); }

private:
    std::string block_;
};

// Creates `path` for this user alone (0600) and writes `bytes` whole.
bool writePrivateFile(const std::string &path, std::string_view bytes)
{
    const std::optional<std::string> native = dosfs::toNative(path);
    if (!native)
        return false;
    platform::UniqueFd fd(::open(native->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd)
        return false;
    const bool written = platform::writeAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
    return ::close(fd.release()) == 0 && written;
}

// A copy for a save path; a copy that was not fully written is said so.
bool saveCopy(MainWindow &window, const std::string &from, const std::string &to, const char *caption)
{
    if (to.empty())
        return false;
    if (_Copy(from.c_str(), to.c_str(), 1) == 0)
        return true;
    box(window, "The file \"" + to + "\" could not be written !", caption, Icon::Stop);
    return false;
}

void runClipboardPgp(MainWindow &window, const char *action, const CommandLineBuffer &line)
{
    std::array<char, 100> status{};
    _LoadStatus(status.data(), action, "clipboard", 41);
    window.setStatusText(QString::fromLatin1(status.data()));
    runPgpAndWait(line.text(), false, true);
    window.setStatusText(QStringLiteral("Ready."));
}

enum class Output { Missing, TooLarge, OnClipboard };

// PGP's output file back to the clipboard, text up to its first NUL.
Output putOutputOnClipboard(const std::string &path)
{
    const std::optional<std::string> native = dosfs::toNative(path);
    if (!native)
        return Output::Missing;
    platform::UniqueFd fd(::open(native->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st{};
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return Output::Missing;
    if (static_cast<unsigned long long>(st.st_size) > kMaxBlock)
        return Output::TooLarge;
    std::string bytes;
    const bool read = platform::readAll(fd.get(), bytes);
    if (read && bytes.size() <= kMaxBlock) {
        platform::clipboard::setText(std::string_view(bytes.c_str()));
    }
    pgp::wipe(bytes);
    return read ? Output::OnClipboard : Output::Missing;
}

struct Messages {
    const char *caption;
    const char *action;
    const char *failure;
    const char *tooLarge;
    const char *completed;
};

// The output step shared by the three commands. After a too-large output the
// completion follows only when the output reached the second save path.
void takeOutput(MainWindow &window, const Messages &m, const std::string &output,
                const std::string &secondSavePath)
{
    switch (putOutputOnClipboard(output)) {
    case Output::Missing:
        box(window, m.failure, m.caption, Icon::Stop);
        return;
    case Output::TooLarge:
        box(window, m.tooLarge, m.caption, Icon::Stop);
        if (saveCopy(window, output, secondSavePath, m.caption))
            box(window, m.completed, m.caption, Icon::Information);
        return;
    case Output::OnClipboard:
        saveCopy(window, output, secondSavePath, m.caption);
        platform::feedback::restoreCursor();
        box(window, m.completed, m.caption, Icon::Information);
        return;
    }
}

// The command line did not fit its 255 characters: refused before any file is written.
void refuseLongLine(MainWindow &window, const char *caption)
{
    box(window,
        "The PGP command line would be longer than 255 characters: the recipients, "
        "the user ID or the pass phrase are too long.",
        caption, Icon::Stop);
}

// Writes the dump and its "[Save Original]" copy; false (after a stop box) when
// the dump could not be written whole.
bool writeDump(MainWindow &window, const ClipboardText &text, const std::string &saveOriginal,
               const char *caption)
{
    if (!writePrivateFile(dumpPath(), text.text())) {
        box(window, "The file \"" + dumpPath() + "\" could not be written !", caption, Icon::Stop);
        return false;
    }
    saveCopy(window, dumpPath(), saveOriginal, caption);
    return true;
}

// recipientText after _ExpandID, or nullopt when it does not fit the kit's buffer.
std::optional<std::string> expandedRecipients()
{
    const std::string &text = pgp::pgpBuffers().recipientText;
    std::array<char, 256> buffer{};
    if (text.size() >= buffer.size())
        return std::nullopt;
    std::memcpy(buffer.data(), text.data(), text.size());
    _ExpandID(buffer.data(), 0);
    return std::string(buffer.data());
}

bool askPassPhrase(MainWindow &window, PassPhraseDialog::Mode mode)
{
    return PassPhraseDialog::ask(mode, &window) == 1;
}

// What a clipboard command holds from its first step to its end: the pass phrase
// (overwritten at the end), the dump files (wiped before and after) and the text.
class ClipboardSession {
public:
    ClipboardSession(MainWindow &window, const Messages &messages) : window_(window), m_(messages) {}

    // Reads the clipboard; false ends the command.
    bool begin(const char *noText) { return text_.read(window_, m_.caption, noText); }
    // False, after saying so, when the command line does not fit.
    bool fits(const CommandLineBuffer &line)
    {
        if (!line.fits())
            refuseLongLine();
        return line.fits();
    }
    void refuseLongLine() { ::refuseLongLine(window_, m_.caption); }
    bool writeDump(const std::string &saveOriginal) { return ::writeDump(window_, text_, saveOriginal, m_.caption); }
    void runPgp(const CommandLineBuffer &line)
    {
        runClipboardPgp(window_, m_.action, line);
        pgp::pgpBuffers().passPhrase.overwrite();
    }
    void takeOutput(const std::string &output, const std::string &secondSavePath)
    {
        ::takeOutput(window_, m_, output, secondSavePath);
    }

private:
    MainWindow &window_;
    const Messages &m_;
    const pgp::PassPhraseGuard passPhraseGuard_;
    const DumpFiles dumps_;
    ClipboardText text_;
};

} // namespace

void encryptClipboard(MainWindow &window)
{
    static constexpr Messages m{"Encrypt Clipboard", "Encryption",
                                "Error during encryption, original clipboard intact.",
                                "Too much encrypted data to send to the clipboard (Max 256 KB)",
                                "Encryption completed !"};
    ClipboardSession session(window, m);
    if (!session.begin("There is no text in the clipboard !"))
        return;
    using Kind = EncryptClipboardDialog::Kind;
    const EncryptClipboardDialog::Choice choice = EncryptClipboardDialog(&window).run();
    if (choice.kind == Kind::None)
        return;
    // Save paths come only from this command's confirmed recipient dialog.
    std::string saveOriginal, saveOutput;
    if (choice.kind != Kind::Conventional) {
        saveOriginal = pgp::pgpBuffers().saveOriginalPath;
        saveOutput = pgp::pgpBuffers().saveOutputPath;
    }
    if (choice.kind == Kind::Conventional && !askPassPhrase(window, PassPhraseDialog::Mode::Twice))
        return;
    if (choice.kind == Kind::Signed && !askPassPhrase(window, PassPhraseDialog::Mode::Single))
        return;

    CommandLineBuffer line;
    line << program().pgpExePath;
    line << (choice.kind == Kind::Conventional ? " -cwa" : choice.kind == Kind::Unsigned ? " -ewa" : " -eswa");
    if (choice.textMode)
        line << 't';
    if (choice.eyesOnly)
        line << 'm';
    line << ' ' << dumpPath();
    const pgp::PgpBuffers &buffers = pgp::pgpBuffers();
    if (choice.kind != Kind::Conventional) {
        const std::optional<std::string> recipients = expandedRecipients();
        // Too long for the kit's buffer: too long for the command line.
        if (!recipients)
            return session.refuseLongLine();
        line << " \"" << *recipients << '"';
        if (choice.kind == Kind::Signed && !buffers.userIdText.empty())
            line << " -u \"" << buffers.userIdText << '"';
    }
    if (choice.kind != Kind::Unsigned)
        line << " -z \"" << buffers.passPhrase.view() << '"';
    if (!session.fits(line) || !session.writeDump(saveOriginal))
        return;
    // The command line keeps its copy of the pass phrase until PGP has it.
    pgp::pgpBuffers().passPhrase.overwrite();
    session.runPgp(line);
    session.takeOutput(armouredPath(), saveOutput);
}

void decryptClipboard(MainWindow &window)
{
    static constexpr Messages m{"Decrypt Clipboard", "Decryption",
                                "No output file created during decryption. Original clipboard intact.",
                                "Too much decrypted data to send to the clipboard (Max 256 KB)",
                                "Decryption completed !"};
    ClipboardSession session(window, m);
    if (!session.begin("There is no PGP text in the clipboard !") ||
        !askPassPhrase(window, PassPhraseDialog::Mode::Single))
        return;
    CommandLineBuffer line;
    line << program().pgpExePath << ' ' << dumpPath() << " -z \"" << pgp::pgpBuffers().passPhrase.view() << '"';
    // Decrypt keeps no copies: it has no save fields of its own.
    if (!session.fits(line) || !session.writeDump({}))
        return;
    // PGP writes its output beside the dump.
    const std::string &home = program().programDirectory;
    dosfs::setCurrentDrive(home.empty() ? 'C' : home[0]);
    dosfs::changeDirectory(home.size() > 3 ? home.substr(0, home.size() - 1) : home);
    session.runPgp(line);
    session.takeOutput(decryptedPath(), {});
}

void signClipboard(MainWindow &window)
{
    static constexpr Messages m{"Sign Clipboard", "Signing", "Error during signing, original clipboard intact.",
                                "Too much data to send to the clipboard (Max 256 KB)", "Signing completed !"};
    ClipboardSession session(window, m);
    if (!session.begin("There is no text in the clipboard !") ||
        RecipientDialog(RecipientDialog::SignClipboard, &window).run() != 1)
        return;
    const std::string saveOriginal = pgp::pgpBuffers().saveOriginalPath;
    const std::string saveSigned = pgp::pgpBuffers().saveOutputPath;
    if (!askPassPhrase(window, PassPhraseDialog::Mode::Single))
        return;
    const pgp::PgpBuffers &buffers = pgp::pgpBuffers();
    CommandLineBuffer line;
    // No blank between -z and its quote here.
    line << program().pgpExePath << " -sta" << ' ' << dumpPath() << " +clearsig -z\"" << buffers.passPhrase.view()
         << '"';
    if (!buffers.recipientText.empty())
        line << " -u \"" << buffers.recipientText << '"';
    if (!session.fits(line) || !session.writeDump(saveOriginal))
        return;
    session.runPgp(line);
    session.takeOutput(armouredPath(), saveSigned);
    platform::feedback::restoreCursor();
}

void saveClipboardContents(MainWindow &window)
{
    static constexpr const char *kCaption = "Save Clipboard Contents";
    FileOperationDialog dialog({kCaption, "File name :"}, " ", &window);
    if (dialog.run() != FileOperationDialog::Outcome::Accepted)
        return;
    PathBuffer base = pathBuffer(program().programDirectory + "x");
    PathBuffer name = pathBuffer(dialog.firstField());
    switch (_Synchronize(base.data(), name.data(), 1, kCaption)) {
    case 0:
        break;
    case 3:
        tools::box(&window, "Invalid file name !", "Vellora", Icon::Stop);
        return;
    default:
        return;
    }
    const std::string path(name.data());
    window.setStatusText(QStringLiteral("Saving..."));
    if (std::optional<std::string> block = platform::clipboard::textBlock(); !block) {
        box(window, "There is no text in the clipboard !", kCaption, Icon::Exclamation);
    } else if (block->size() > kMaxBlock) {
        pgp::wipe(*block);
        box(window, "Too much data in the clipboard (Max 256 KB)", kCaption, Icon::Stop);
    } else {
        platform::AtomicFile file;
        const bool saved = dosfs::createReplacing(path, file) &&
                           file.write(std::string_view(*block).substr(0, block->size() - 1)) && file.commit();
        pgp::wipe(*block);
        if (saved)
            box(window, "Clipboard contents saved.", kCaption, Icon::Information);
        else
            box(window, "The file \"" + path + "\" could not be written !", kCaption, Icon::Stop);
    }
    window.setStatusText(QStringLiteral("Ready."));
}

void viewClipboard()
{
    platform::exec::winExec("clipbrd.exe", platform::exec::SwShowNormal);
}

/*
 * Turns the choices in operationState() and the texts in pgpBuffers() into PGP command lines for
 * Encrypt, Decrypt and Sign / Check. For each file the driver calls statusText, buildCommandLine,
 * prepare and run in that order, so the options dialog and the pass phrase step must already have
 * filled the shared state. passPhraseFor and buildCommandLine have to agree: a choice that asks
 * for a pass phrase also puts -z on the line.
 */
#include "FileOperations.h"

#include "CommandLineBuffer.h"
#include "DecryptOptionsDialog.h"
#include "EncryptOptionsDialog.h"
#include "OperationState.h"
#include "PgpBuffers.h"
#include "PgpRun.h"
#include "Program.h"
#include "SignOptionsDialog.h"

#include "vellkit.h"

#include "platform/dosfs/dosfs.h"

#include <array>
#include <cctype>
#include <cstring>

namespace {

// "%s of %s in progress..." from the kit, the path shortened to `width`.
std::string loadStatus(const char *action, const std::string &path, int width)
{
    // With the path shortened to 41 the longest text is 10 + 4 + 41 + 15 = 70 characters, inside
    // the 100. A path over 255 gives the action word alone.
    std::array<char, 100> status{};
    if (path.size() > 255)
        return action;
    _LoadStatus(status.data(), action, path.c_str(), static_cast<int16_t>(width));
    return status.data();
}

void passPhraseOperand(CommandLineBuffer &line)
{
    // The quotes keep a pass phrase with blanks in it together as one argument.
    line << " -z \"" << pgp::pgpBuffers().passPhrase.view() << '"';
}

// _ExpandID on recipientText, in place. A text in list form may be longer than the
// kit's buffer; it holds double quotes, which _ExpandID leaves as they are.
void expandRecipientText()
{
    std::string &text = pgp::pgpBuffers().recipientText;
    std::array<char, 256> buffer{};
    // A text of 255 bytes still leaves a null at the end of the zeroed buffer; one of 256 or more
    // stays unexpanded.
    if (text.size() >= buffer.size())
        return;
    std::memcpy(buffer.data(), text.data(), text.size());
    _ExpandID(buffer.data(), 0);
    text = buffer.data();
}

} // namespace

// ---- Encrypt

void EncryptOperation::optionsDialog(QWidget *owner)
{
    EncryptOptionsDialog dialog(owner);
    dialog.run();
}

PassPhraseMode EncryptOperation::passPhraseFor(int16_t choice) const
{
    // A new conventional pass phrase is asked twice; the signing key's once.
    return choice == 1 ? PassPhraseMode::Twice
           : choice == 3 ? PassPhraseMode::Single
                         : PassPhraseMode::None;
}

std::string EncryptOperation::statusText(const std::string &path) const
{
    return loadStatus("Encryption", path, 41);
}

void EncryptOperation::buildCommandLine(const std::string &path, CommandLineBuffer &line)
{
    const OperationState &o = operationState();
    line << program().pgpExePath;
    if (o.dialogChoice == 1) {
        line << " -c";
        if (o.wipe)
            line << 'w';
        if (o.armor)
            line << 'a';
        line << ' ' << path;
        passPhraseOperand(line);
        return;
    }
    // The letters join the switch in a fixed order: choice 3 with armor and text mode gives "
    // -esat". Choice 1 has already returned, without recipients and without t or m.
    line << (o.dialogChoice == 3 ? " -es" : " -e");
    if (o.wipe)
        line << 'w';
    if (o.armor)
        line << 'a';
    if (o.textMode)
        line << 't';
    if (o.eyesOnly)
        line << 'm';
    line << ' ' << path;
    // Expanded each time: in Batch mode later files see the text already expanded,
    // which _ExpandID leaves as it is.
    expandRecipientText();
    const pgp::PgpBuffers &buffers = pgp::pgpBuffers();
    line << " \"" << buffers.recipientText << '"';
    if (o.dialogChoice == 3) {
        // With no user id the option is left out and PGP picks the signing key itself.
        if (!buffers.userIdText.empty())
            line << " -u \"" << buffers.userIdText << '"';
        passPhraseOperand(line);
    }
}

// ---- Decrypt

void DecryptOperation::optionsDialog(QWidget *owner)
{
    DecryptOptionsDialog dialog(owner);
    dialog.run();
}

PassPhraseMode DecryptOperation::passPhraseFor(int16_t) const
{
    return PassPhraseMode::Single;
}

std::string DecryptOperation::statusText(const std::string &path) const
{
    return loadStatus("Decryption", path, 41);
}

void DecryptOperation::buildCommandLine(const std::string &path, CommandLineBuffer &line)
{
    const OperationState &o = operationState();
    line << program().pgpExePath;
    switch (o.dialogChoice) {
    case 1: line << (o.recoverName ? " -p " : " "); break;
    case 2: line << " -d "; break;
    default: line << " -m "; break;
    }
    line << path;
    passPhraseOperand(line);
}

std::string workingDirectoryOf(const std::string &path)
{
    // For c:\docs\a.pgp the result is c:\docs. For c:\a.pgp the cut leaves c: and the backslash is
    // added below. A path without a backslash gives an empty string.
    const std::size_t cut = path.find_last_of('\\');
    std::string directory = path.substr(0, cut == std::string::npos ? 0 : cut);
    // "c:" alone names the drive's current directory, not the directory of the file.
    if (directory.size() == 2 && directory[1] == ':')
        directory += '\\';
    return directory;
}

void DecryptOperation::prepare(const std::string &path)
{
    namespace dosfs = platform::dosfs;
    const std::string directory = workingDirectoryOf(path);
    // A path without a drive letter, such as a bare name or a network path, leaves the working
    // directory as it is.
    if (directory.size() < 2 || directory[1] != ':')
        return;
    // DOS keeps a current directory for each drive, so changing the directory does not select the
    // drive; both calls are needed.
    dosfs::changeDirectory(directory);
    dosfs::setCurrentDrive(static_cast<char>(std::tolower(static_cast<unsigned char>(path[0]))));
}

// ---- Sign / Check

void SignOperation::optionsDialog(QWidget *owner)
{
    SignOptionsDialog dialog(owner);
    dialog.run();
}

PassPhraseMode SignOperation::passPhraseFor(int16_t choice) const
{
    return choice == 1 || choice == 3 ? PassPhraseMode::Single : PassPhraseMode::None;
}

std::string SignOperation::statusText(const std::string &) const
{
    return "Working...";
}

void SignOperation::buildCommandLine(const std::string &path, CommandLineBuffer &line)
{
    const OperationState &o = operationState();
    line << program().pgpExePath;
    switch (o.dialogChoice) {
    case 1:
        line << " -s";
        if (o.armor)
            line << 'a';
        if (o.textMode)
            line << 't';
        line << ' ' << path;
        passPhraseOperand(line);
        // Sign takes its user id from recipientText, where Encrypt takes it from userIdText.
        if (const std::string &userId = pgp::pgpBuffers().recipientText; !userId.empty())
            line << " -u \"" << userId << '"';
        break;
    case 2:
        line << ' ' << path;
        break;
    case 3:
        line << " -sb " << path;
        passPhraseOperand(line);
        break;
    default:
        line << " -b " << path;
        break;
    }
}

bool SignOperation::run(const CommandLineBuffer &line)
{
    // The choice is read again here, so dialogChoice must not change between buildCommandLine and
    // run.
    return operationState().dialogChoice == 2 ? runPgpBatchFile(line.text(), true)
                                              : runPgpAndWait(line.text(), true);
}

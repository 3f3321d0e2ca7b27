/*
 * Runs one operation, Encrypt, Decrypt or Sign / Check, on the selected files of the List or on
 * one dropped file. The operation object supplies the dialog, the texts and the command line,
 * while the drivers decide which file comes next and when to stop. The options dialog answers
 * through dialogChoice, acceptChoice turns that into a verdict in the shared runState, and only Go
 * leads on to runOnFile. program().currentFile must be set before the options dialog opens, since
 * its caption shows it.
 */
#include "FileDrivers.h"

#include "ClientArea.h"
#include "Commands.h"
#include "CommandLineBuffer.h"
#include "FileListBox.h"
#include "FileOperations.h"
#include "ListEntries.h"
#include "MainWindow.h"
#include "OperationState.h"
#include "PassPhraseDialog.h"
#include "PgpBuffers.h"
#include "PgpRun.h"
#include "Program.h"
#include "Sets.h"
#include "Settings.h"

#include "platform/dialogs/dialogs.h"
#include "platform/dosfs/dosfs.h"

#include <algorithm>
#include <vector>

namespace {

using platform::dialogs::Buttons;
using platform::dialogs::Icon;

constexpr std::string_view kListDump = "~fldump.tmp";
// The most selected positions an operation reads at a time.
constexpr std::size_t kMaxPositions = 2048;

// PassPhraseDialog writes 0, 1 and 2 into the same field as plain numbers, so these values must
// not be renumbered.
enum RunState : int16_t { NotAccepted = 0, Go = 1, Cancelled = 2, Stopped = 3 };

int16_t &runState()
{
    return pgp::pgpBuffers().runState;
}

void repaintWindow(MainWindow &window)
{
    window.update();
    window.clientArea()->update();
}

// After a choice greater than 0: the pass phrase step when the choice needs one.
void acceptChoice(QWidget *owner, const FileOperation &operation, int16_t choice)
{
    const PassPhraseMode mode = operation.passPhraseFor(choice);
    if (mode == PassPhraseMode::None)
        runState() = Go;
    else
        PassPhraseDialog::ask(mode == PassPhraseMode::Twice ? PassPhraseDialog::Mode::Twice
                                                            : PassPhraseDialog::Mode::Single,
                              owner);
}

// Status text, command line, preparation, PGP and "Ready." for one file. False when
// the command line does not fit its buffer or PGP could not be started: then the
// file is untouched and the run ends with a stop box saying why.
bool runOnFile(MainWindow &window, FileOperation &operation, const std::string &path)
{
    window.setStatusText(QString::fromStdString(operation.statusText(path)));
    CommandLineBuffer line;
    operation.buildCommandLine(path, line);
    const char *refusal = nullptr;
    if (!line.fits()) {
        refusal = "\nThe PGP command line would be longer than 255 characters: "
                  "the path or the recipients are too long.";
    } else {
        // prepare may change the working directory, as Decrypt does, so it runs only for a line
        // that fits and just before PGP starts.
        operation.prepare(path);
        if (!operation.run(line))
            refusal = "\nPGP could not be started: its DOS window did not open.";
    }
    window.setStatusText(QStringLiteral("Ready."));
    repaintWindow(window);
    if (refusal)
        platform::dialogs::messageBox(&window, "Can't process " + path + refusal,
                                      operation.completionCaption(), Icon::Stop, Buttons::OK);
    return refusal == nullptr;
}

void showCompletion(MainWindow &window, const FileOperation &operation)
{
    platform::dialogs::messageBox(&window, operation.completionText(),
                                  operation.completionCaption(), Icon::Information,
                                  Buttons::OK);
}

// Holds CheckPassword at 0 for the run when the operation asks it, and restores it.
class CheckPasswordHold {
public:
    // saved_ is initialised before the body clears the setting, so the destructor can bring the
    // old value back however the driver returns.
    explicit CheckPasswordHold(bool hold) : hold_(hold), saved_(settings().values.checkPassword)
    {
        if (hold_)
            settings().values.checkPassword = 0;
    }
    ~CheckPasswordHold()
    {
        if (hold_)
            settings().values.checkPassword = saved_;
    }
    CheckPasswordHold(const CheckPasswordHold &) = delete;
    CheckPasswordHold &operator=(const CheckPasswordHold &) = delete;

private:
    bool hold_;
    int16_t saved_;
};

} // namespace

bool FileOperation::run(const CommandLineBuffer &line)
{
    return runPgpAndWait(line.text());
}

// Rereads the selected positions on each pass, because removing a finished entry shifts the ones
// below it. In One by One mode each file gets its own dialog; Cancel skips that file and Stop ends
// the run. In Batch mode the first file's answers serve for the rest, and anything but Go ends the
// run.
void processListedFiles(MainWindow &window, FileOperation &operation)
{
    FileListBox &list = *window.list();
    const bool oneByOne = settings().values.processMode != 0;
    std::string &currentFile = program().currentFile;
    int16_t &choice = operationState().dialogChoice;

    const CheckPasswordHold hold(operation.holdsCheckPassword());
    const pgp::PassPhraseGuard passPhraseGuard;

    int autoSelected = 0;
    // With nothing selected the whole List is taken, and autoSelected remembers that this
    // selection was not the user's. An empty List leaves n at 0 and no dialog opens.
    if (list.selectedPositions().empty()) {
        list.setAllSelected(true);
        autoSelected = list.count();
    }
    int n = static_cast<int>(list.selectedPositions().size());
    bool listSaved = false;
    int done = 0;
    if (n > 0) {
        if (settings().values.keepList != 0) {
            listSaved = writeSetFile(list, kListDump, true);
            // A half-written copy must not replace the List afterwards.
            if (!listSaved)
                platform::dosfs::removeFile(program().programDirectory + std::string(kListDump));
        }
        // index counts the skipped files, which stay selected. With positions 2, 5 and 7, skipping
        // the first makes index 1, so 5 comes next; finishing it takes index from 2 back to 1,
        // where the entry that was at 7 is now found. This relies on removeEntry leaving the other
        // entries selected.
        std::size_t index = 0;
        bool first = true;
        while (n > 0) {
            std::vector<int> positions = list.selectedPositions();
            // n keeps the full count when more than 2048 are selected: finished entries leave the
            // List, so later ones move into range on the next pass.
            if (positions.size() > kMaxPositions)
                positions.resize(kMaxPositions);
            if (index >= positions.size())
                break;
            currentFile = entryToName(list.entry(positions[index]));
            ++index;

            if (oneByOne) {
                operation.optionsDialog(&window);
                if (choice > 0)
                    acceptChoice(&window, operation, choice);
                else
                    runState() = choice == kChoiceCancel ? Cancelled : Stopped;
            } else if (first) {
                const std::string path = currentFile;
                // The dialog's caption shows currentFile, so wording for the whole batch stands
                // there while it is open. The real path must be back before runOnFile uses it.
                currentFile = n == 1 ? "the highlighted file." : "the highlighted files.";
                operation.optionsDialog(&window);
                currentFile = path;
                if (choice > 0) {
                    first = false;
                    acceptChoice(&window, operation, choice);
                } else {
                    runState() = Cancelled;
                    n = 0;
                }
            }

            if (runState() == Go) {
                // A refused file stays in the List, since the break comes before removeEntry.
                if (!runOnFile(window, operation, currentFile)) {
                    runState() = Stopped;
                    break;
                }
                --index;
                list.removeEntry(positions[index]);
                ++done;
            }

            if (oneByOne ? runState() == Stopped : runState() != Go)
                break;
            --n;
        }
    }
    if (done > 0)
        showCompletion(window, operation);
    pgp::pgpBuffers().passPhrase.overwrite();
    if (listSaved)
        readSetFile(list, kListDump, true);
    else if (autoSelected > 0)
        list.setAllSelected(false);
    repaintWindow(window);
}

void processDroppedFile(MainWindow &window, FileOperation &operation)
{
    const CheckPasswordHold hold(operation.holdsCheckPassword());
    const pgp::PassPhraseGuard passPhraseGuard;
    operation.optionsDialog(&window);
    const int16_t choice = operationState().dialogChoice;
    // A single file has no next one to go on to, so Stop and Cancel both end as Cancelled.
    if (choice > 0)
        acceptChoice(&window, operation, choice);
    else
        runState() = Cancelled;
    if (runState() == Go && runOnFile(window, operation, program().currentFile)) {
        pgp::pgpBuffers().passPhrase.overwrite();
        showCompletion(window, operation);
    }
}

bool runFileCommand(MainWindow &window, int id, bool droppedFile)
{
    EncryptOperation encrypt;
    DecryptOperation decrypt;
    SignOperation sign;
    // The casts give the conditional one common pointer type. A result of true says that the id
    // belongs here, not that a file was processed.
    FileOperation *operation = id == cmd::Encrypt     ? static_cast<FileOperation *>(&encrypt)
                               : id == cmd::Decrypt   ? static_cast<FileOperation *>(&decrypt)
                               : id == cmd::SignCheck ? static_cast<FileOperation *>(&sign)
                                                      : nullptr;
    if (!operation)
        return false;
    if (droppedFile)
        processDroppedFile(window, *operation);
    else
        processListedFiles(window, *operation);
    return true;
}

// Message boxes, common file dialogs and modal dialogs built from templates,
// all routed through platform::script so tests can answer and log them.
#pragma once

#include "platform/dialogs/box.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;
class QDialog;

namespace platform::dialogs {

// MessageBox: runBox (box.h), asking with a window when a Qt application runs.
int messageBox(QWidget *owner, std::string_view text, std::string_view caption, Icon icon,
               Buttons buttons, int defaultButton = 0);

// The same for a box that shows a secret: the log gets `loggedText` instead.
int secretMessageBox(QWidget *owner, std::string_view text, std::string_view loggedText, std::string_view caption,
                     Icon icon, Buttons buttons, int defaultButton = 0);

// A Qt application runs that can show boxes.
bool canAsk();
// The windowed box alone, neither scripted nor logged: the answer of the button pressed.
int askBox(QWidget *owner, std::string_view text, std::string_view caption, Icon icon, Buttons buttons,
           Answer byDefault);

// MessageBeep.
void messageBeep();

struct FileFilter { std::string description; std::string patterns; }; // "*.txt; *.doc"
// "All files (*.*)|*.*|PGP files (*.pgp)|*.pgp|" -> filters
std::vector<FileFilter> parseFilterList(std::string_view list);

enum FileFlags : unsigned {
    OfnReadOnly = 0x1, OfnOverwritePrompt = 0x2, OfnHideReadOnly = 0x4,
    OfnNoChangeDir = 0x8, OfnAllowMultiSelect = 0x200, OfnPathMustExist = 0x800,
    OfnFileMustExist = 0x1000, OfnNoReadOnlyReturn = 0x8000,
};

struct FileDialog {
    std::string title;
    std::vector<FileFilter> filters;
    int filterIndex = 1;          // 1-based, as OPENFILENAME
    std::string initialDir;       // DOS path; empty = the current directory
    std::string fileName;         // initial name
    std::string defaultExt;       // without dot; empty = none
    unsigned flags = 0;
};
// GetOpenFileName / GetSaveFileName: the chosen DOS path(s); nullopt on Cancel.
// Scripted: takes a "file <DOS path>" or "file cancel" line; logs "file <title> -> <answer>".
std::optional<std::vector<std::string>> getOpenFileName(QWidget *owner, const FileDialog &dialog);
std::optional<std::string> getSaveFileName(QWidget *owner, const FileDialog &dialog);

// Runs a modal dialog built from template `templateName`. Its controls carry their
// numeric ids in the dynamic property "ctlId"; a button press ends the dialog through
// the dialog's own handlers (done(id)). Scripted: takes a "<TEMPLATE> id=text ... press <id>"
// line, fills the controls, clicks the button; a different template stops the program
// with an error naming both. Logs "dialog <TEMPLATE> \"<caption>\" -> press <id>".
// Returns the id of the button that ended it (dialog result).
int execDialog(QDialog &dialog, std::string_view templateName);

// The control with numeric id `id` inside `parent` (dynamic property "ctlId").
QWidget *control(QWidget *parent, int id);

} // namespace platform::dialogs

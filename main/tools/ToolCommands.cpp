/*
 * Routes a command id to the clipboard or file tool that carries it out, passing the window to
 * those that take it.
 */
#include "ToolCommands.h"

#include "ClipboardCommands.h"
#include "Commands.h"
#include "FileManagement.h"
#include "FileTools.h"

bool runToolCommand(MainWindow &window, int id)
{
    switch (id) {
    case cmd::EncryptClipboard: encryptClipboard(window); break;
    case cmd::DecryptClipboard: decryptClipboard(window); break;
    case cmd::SignClipboard: signClipboard(window); break;
    case cmd::SaveClipboard: saveClipboardContents(window); break;
    case cmd::ViewClipboard: viewClipboard(); break;
    case cmd::MoveFiles: moveFiles(window); break;
    case cmd::CopyFiles: copyFiles(window); break;
    case cmd::DeleteFiles: deleteFiles(window); break;
    case cmd::WipeFiles: wipeFiles(window); break;
    case cmd::HideFiles: hideFiles(window); break;
    case cmd::RevealFiles: revealFiles(window); break;
    case cmd::UuEncode: uuEncodeFiles(window); break;
    case cmd::UuDecode: uuDecodeFiles(window); break;
    case cmd::SplitFiles: splitFiles(window); break;
    case cmd::GlueFiles: glueFiles(window); break;
    // No tool has run at this point, so the caller may still handle the id. True means that a tool
    // was called, not that it succeeded.
    default: return false;
    }
    return true;
}

// SHELL: ShellExecute through the desktop's associations, and files dropped
// from the desktop's file managers (text/uri-list).
#pragma once

#include <string>
#include <string_view>
#include <vector>

class QWidget;
class QMimeData;

namespace platform::shell {

// ShellExecute(NULL, NULL, file, NULL, NULL, SW_SHOWNORMAL): > 32 on success,
// a value below 32 when no application is associated or it cannot start.
unsigned shellExecute(std::string_view dosPath);

// The same for a text file whose own type may have no application (an INI file):
// then the application for text/plain opens it.
unsigned shellExecuteText(std::string_view dosPath);
// The local files of a drop (text/uri-list), as DOS paths, in the order given.
std::vector<std::string> droppedFiles(const QMimeData *mime);

} // namespace platform::shell

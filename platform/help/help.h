// WinHelp: starts the help viewer (winhelp) on an HTML help document.
#pragma once

#include <string_view>

namespace platform::help {

enum Command : unsigned { HelpContext = 0x1, HelpQuit = 0x2, HelpIndex = 0x3, HelpContents = 0x3,
                          HelpHelpOnHelp = 0x4 };

// helpFile is a name in the program directory ("VELLORA.HLP") or a DOS path.
// HelpContext opens the anchor "context-<data>"; HelpIndex opens the contents.
// HelpHelpOnHelp opens WINHELP.HLP. Returns false when the viewer cannot start.
bool winHelp(std::string_view helpFile, unsigned command, unsigned long data = 0);

} // namespace platform::help

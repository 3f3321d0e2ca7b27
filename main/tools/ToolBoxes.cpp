#include "ToolBoxes.h"

#include "Program.h"
#include "Settings.h"

#include "vellkit.h"

#include "platform/dialogs/dialogs.h"
#include "platform/dosfs/dosfs.h"
#include "platform/profile/profile.h"

#include <string>

namespace dlg = platform::dialogs;

namespace tools {

void settingsNotWritten(QWidget *owner)
{
    const std::string native = platform::profile::profilePath(kIniFile);
    const std::string name = platform::dosfs::toDos(native).value_or(native);
    dlg::messageBox(owner, "The file \"" + name + "\" could not be written !", "Vellora", dlg::Icon::Stop,
                    dlg::Buttons::OK);
}

void warning(QWidget *owner, std::string_view text, std::string_view caption)
{
    dlg::messageBox(owner, text, caption, dlg::Icon::Exclamation, dlg::Buttons::OK);
}

void information(QWidget *owner, std::string_view text, std::string_view caption)
{
    dlg::messageBox(owner, text, caption, dlg::Icon::Information, dlg::Buttons::OK);
}

void goHome()
{
    _GoHome();
    const std::string &dir = program().programDirectory;
    if (dir.size() >= 2 && dir[1] == ':' && platform::dosfs::setCurrentDrive(dir[0]))
        platform::dosfs::changeDirectory(dir.size() > 3 && dir.back() == '\\' ? dir.substr(0, dir.size() - 1) : dir);
}

} // namespace tools

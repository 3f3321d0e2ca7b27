// The face's hooks on the real desktop: the kit's sounds and PGP parameters,
// the help viewer, vellora.ini and the scripted message boxes.
#include "FaceHooks.h"
#include "RecipientDialog.h"

#include "platform/dialogs/dialogs.h"
#include "platform/help/help.h"
#include "platform/profile/profile.h"
#include "vellkit.h"

#include <array>

void installDesktopFaceHooks()
{
    FaceHooks &hooks = faceHooks();
    hooks.playClick = [] { _PlayClick(); };
    hooks.playWind = [] { _PlayWind(); };
    hooks.helpContents = [] { platform::help::winHelp("VELLORA.HLP", platform::help::HelpIndex); };
    hooks.disableTips = [] {
        return platform::profile::getInt("Settings", "DisableTips", 0, "vellora.ini");
    };
    hooks.myName = [] {
        // Without a configuration file the call leaves the buffer as it was:
        // the parameter's default then.
        std::array<char, 256> value{"Default"};
        _GetPGPParam("MyName", value.data(), 0);
        value.back() = '\0';
        return QString::fromLocal8Bit(value.data());
    };
    hooks.currentUserDialog = [](QWidget *owner) {
        RecipientDialog(RecipientDialog::CurrentUser, owner).run();
    };
    hooks.information = [](QWidget *owner, const QString &text) {
        platform::dialogs::messageBox(owner, text.toStdString(), "Information",
                                      platform::dialogs::Icon::Information,
                                      platform::dialogs::Buttons::OK);
    };
}

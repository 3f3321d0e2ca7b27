// What the kit asks of the desktop. The kit itself links no window system: the
// programs with windows link libvellkitui.so, which publishes this table under the
// name `vellkit_desktop`, and the kit picks it up the first time it needs it. In a
// plain process there is none, and the calls do nothing (boxes answer from the script).
#pragma once

#include "platform/dialogs/box.h"

#include <string_view>

namespace kit {

enum class Sound { Click, Wind };

struct Desktop {
    // A Qt application runs in this process that can show a box.
    bool (*canAsk)();
    // The box a person answers, neither scripted nor logged.
    int (*askBox)(std::string_view text, std::string_view caption, platform::dialogs::Icon icon,
                  platform::dialogs::Buttons buttons, platform::dialogs::Answer byDefault);
    void (*beep)();
    void (*yield)();
    void (*showWaitFrame)(int frame); // 0..13
    bool (*playSound)(Sound sound);
    void (*release)();                // the library's end: lets the cursors go
};

inline constexpr const char *kDesktopSymbol = "vellkit_desktop";

// The table of the loaded desktop library, or null.
const Desktop *desktop();

// MessageBox for the kit's units (platform::dialogs::runBox with the desktop's box).
int messageBox(std::string_view text, std::string_view caption, platform::dialogs::Icon icon,
               platform::dialogs::Buttons buttons, int defaultButton = 0);
void messageBeep();
void yield();
void showWaitFrame(int frame);
bool playSound(Sound sound);
void releaseDesktop();

} // namespace kit

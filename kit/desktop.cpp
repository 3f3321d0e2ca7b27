// The kit's way to the desktop: the table of libvellkitui.so when a program loaded it.
#include "desktop.h"

#include <dlfcn.h>

namespace kit {

const Desktop *desktop()
{
    // Looked up once: the library is loaded with the program that links it, before
    // any of the kit's calls can need it.
    static const Desktop *const table = static_cast<const Desktop *>(::dlsym(RTLD_DEFAULT, kDesktopSymbol));
    return table;
}

int messageBox(std::string_view text, std::string_view caption, platform::dialogs::Icon icon,
               platform::dialogs::Buttons buttons, int defaultButton)
{
    platform::dialogs::AskBox ask;
    if (const Desktop *d = desktop(); d && d->canAsk())
        ask = [&](platform::dialogs::Answer byDefault) { return d->askBox(text, caption, icon, buttons, byDefault); };
    return platform::dialogs::runBox(text, text, caption, icon, buttons, defaultButton, ask);
}

void messageBeep()
{
    if (const Desktop *d = desktop())
        d->beep();
}

void yield()
{
    if (const Desktop *d = desktop())
        d->yield();
}

void showWaitFrame(int frame)
{
    if (const Desktop *d = desktop())
        d->showWaitFrame(frame);
}

bool playSound(Sound sound)
{
    const Desktop *d = desktop();
    return d && d->playSound(sound);
}

void releaseDesktop()
{
    if (const Desktop *d = desktop())
        d->release();
}

} // namespace kit

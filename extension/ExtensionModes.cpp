#include "ExtensionModes.h"

namespace extension {

namespace {

constexpr ModeInfo kModes[] = {
    {KeyManager, "/km", "Key Manager", 500, 450},
    {PasswordGenerator, "/pg", "Password Generator", 380, 395},
    {PgpConfiguration, "/pc", "PGP Configuration", 350, 300},
};

} // namespace

Mode modeFor(std::string_view arguments)
{
    for (const ModeInfo &info : kModes)
        if (arguments == info.switchText)
            return info.mode;
    return None;
}

const ModeInfo *modeInfo(Mode mode)
{
    for (const ModeInfo &info : kModes)
        if (info.mode == mode)
            return &info;
    return nullptr;
}

} // namespace extension

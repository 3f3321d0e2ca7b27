// The message boxes and path buffers the file tools share.
#pragma once

#include "platform/dialogs/dialogs.h"

#include <array>
#include <cstring>
#include <string>
#include <string_view>

class QWidget;

namespace tools {

using platform::dialogs::Buttons;
using platform::dialogs::Icon;

inline int box(QWidget *owner, std::string_view text, std::string_view caption, Icon icon,
               Buttons buttons = Buttons::OK)
{
    return platform::dialogs::messageBox(owner, text, caption, icon, buttons);
}

// A path in a 256-byte buffer of the kind the kit rewrites in place.
using PathBuffer = std::array<char, 256>;
inline PathBuffer pathBuffer(std::string_view text)
{
    PathBuffer b{};
    std::memcpy(b.data(), text.data(), std::min(text.size(), b.size() - 1));
    return b;
}

// "Can't move \" %s \" correctly !" and its kin.
inline std::string cannot(std::string_view verb, std::string_view path)
{
    return "Can't " + std::string(verb) + " \" " + std::string(path) + " \" correctly !";
}

} // namespace tools

// What several tools share: their message boxes, the finish of their dialogs and
// the path buffers the kit rewrites in place.
#pragma once

#include "platform/dialogs/dialogs.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

class QDialog;
class QWidget;

namespace tools {

using platform::dialogs::Buttons;
using platform::dialogs::Icon;

void warning(QWidget *owner, std::string_view text, std::string_view caption);
void information(QWidget *owner, std::string_view text, std::string_view caption);

inline int box(QWidget *owner, std::string_view text, std::string_view caption, Icon icon,
               Buttons buttons = Buttons::OK)
{
    return platform::dialogs::messageBox(owner, text, caption, icon, buttons);
}

// A dialog as the templates make them: its size fixed, the dialog font throughout,
// and no button taking Enter unless made the default.
void finishDialog(QDialog &dialog);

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

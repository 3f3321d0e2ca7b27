// Desktop entry values, as freedesktop desktop entries write them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::progman {

// The Exec value that runs `argv` exactly: arguments quoted where the desktop entry
// format reserves a character, '%' doubled, and the string escaped as a value. A program path
// holding '%' runs through env, because GLib looks the program up before it
// expands "%%".
std::string execValue(const std::vector<std::string> &argv);

// A string value: backslash, newline, tab and carriage return escaped.
std::string stringValue(std::string_view text);

// A file name made of the letters, digits and '-' of `text`, lower case ("Vellora 1.4d"
// -> "vellora-1-4d").
std::string fileId(std::string_view text);

} // namespace platform::progman

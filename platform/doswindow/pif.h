// The two things the DOS window takes from a program information file:
// the window title (30 bytes from offset 2, blank padded) and the flags byte
// at offset 99 (0x10: close the window when the program ends).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::doswindow {

struct PifSettings {
    std::string title;
    bool closeOnExit = true;
};

inline constexpr std::size_t kPifTitleOffset = 2;
inline constexpr std::size_t kPifTitleLength = 30;
inline constexpr std::size_t kPifFlagsOffset = 99;
inline constexpr unsigned char kPifCloseOnExit = 0x10;

// Reads a PIF file (native path). nullopt when it cannot be read or is too short.
std::optional<PifSettings> readPif(const std::string &nativePath);

// The PIF beside a program (native path): same directory, same base name with
// ".pif", found without regard to case. Empty when there is none.
std::string pifBeside(const std::string &nativeProgram);

// Settings for a program: its PIF, else its own name as title and close on exit.
PifSettings settingsFor(const std::string &nativeProgram, std::string_view dosName);

} // namespace platform::doswindow

// One line of a batch file, as command.com would read it: the built-in
// commands the system's batch files use, or a program with its tail.
#pragma once

#include "platform/doswindow/dosline.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform::doswindow {

struct BatchLine {
    enum Kind { Empty, Remark, Cd, Drive, Cls, Echo, EchoOn, EchoOff, EchoState, Pause,
                Del, Ren, Shell, Program };
    Kind kind = Empty;
    bool quiet = false;        // "@": the line itself is not shown
    std::string text;          // echo text, cd / del path, program line
    std::string target;        // ren: new name
    char drive = 0;            // X:
    std::optional<Redirection> redirection;
    std::string line;          // the line as written, without "@"
};

// `exists` tells whether a DOS path names an existing file (see splitRedirection).
BatchLine parseBatchLine(std::string_view raw, const FileTest &exists = {});

// The texts command.com showed.
inline constexpr const char *kBadCommand = "Bad command or file name";
inline constexpr const char *kPressAnyKey = "Press any key to continue . . .";
inline constexpr const char *kFileNotFound = "File not found";
inline constexpr const char *kInvalidDrive = "Invalid drive specification";
inline constexpr const char *kInvalidDirectory = "Invalid directory";
inline constexpr const char *kRenameFailed = "Duplicate file name or file not found";
inline constexpr const char *kParameterMissing = "Required parameter missing";
inline constexpr const char *kInvalidParameter = "Invalid parameter";

} // namespace platform::doswindow

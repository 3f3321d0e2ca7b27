// What the launcher hands to the DOS window through its private channel (an
// inherited socket), never through argv or the environment.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::doswindow {

struct LaunchRequest {
    std::string commandLine;   // without any -z operand
    char drive = 'C';          // current DOS drive
    std::string directory;     // its current directory, "c:\pgp"
    int showCmd = 1;
    std::string title;         // from the PIF
    bool closeOnExit = true;   // from the PIF
    std::optional<std::string> passPhrase; // from a -z operand of pgp.exe
};

// Fields as "<key>:<length>:<bytes>", so that any byte can be carried.
std::string encodeRequest(const LaunchRequest &request);
std::optional<LaunchRequest> decodeRequest(std::string_view data);

// The fd number at which doswindow finds the channel ("--channel <fd>").
inline constexpr int kChannelFd = 3;

} // namespace platform::doswindow

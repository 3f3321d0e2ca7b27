// Next on the destination page: the drive, the free space, the directory (made when
// missing), and the question before overwriting an earlier installation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class QWidget;

namespace install {

inline constexpr std::string_view kCaption = "Vellora 1.4d Installation";

// Shows its own boxes. The installation directory (DOS, ending in a backslash, made
// current), or nullopt to stay on the page.
std::optional<std::string> checkDestination(QWidget *owner, std::string_view fieldText, uint64_t requiredBytes);

// The characters a directory to be made may hold.
bool allowedInNewDirectory(std::string_view dosPath);

// Shows `text` in an information box with the installer's caption.
void inform(QWidget *owner, std::string_view text);

} // namespace install

// The clipboard's text as 8-bit blocks (CF_TEXT), over the desktop's CLIPBOARD
// selection. A block is the text's UTF-8 bytes and the terminating NUL.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::clipboard {

// The text block; nullopt when the clipboard holds no text (a picture only, or
// an empty text).
std::optional<std::string> textBlock();

// Replaces the clipboard's content with `bytes` (without a NUL): UTF-8 goes as it
// is, other bytes as one Latin-1 character each, so nothing turns into U+FFFD.
// False when there is no clipboard to write to.
bool setText(std::string_view bytes);

// Called as a program ends: when it owns the clipboard's text, the text outlives
// it. A running clipboard manager takes it over (Qt hands it over as the
// application goes); without one a detached keeper (the program `clipkeep`)
// serves it until another program takes the clipboard. Returns once the keeper
// owns the text, or has failed to.
void keepAfterExit();

} // namespace platform::clipboard

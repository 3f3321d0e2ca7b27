// The extension's modes: one tool per run, chosen by the whole argument string.
#pragma once

#include <string_view>

namespace extension {

enum Mode : int { None = 0, KeyManager = 1, PasswordGenerator = 2, PgpConfiguration = 3 };

struct ModeInfo {
    Mode mode;
    const char *switchText;
    const char *title;
    int outerWidth;
    int outerHeight;
};

// Exact, case-sensitive comparison with "/km", "/pg", "/pc"; anything else is None.
Mode modeFor(std::string_view arguments);
// nullptr for None.
const ModeInfo *modeInfo(Mode mode);

inline constexpr const char *kMainTitle = "Vellora 1.4d";
inline constexpr const char *kRefusalCaption = "Vellora Extension version 1.4d";
inline constexpr const char *kRefusalText = "This extension can't be run directly.";
// The frame the 1996 desktop drew around a fixed window: 1 pixel each side, caption 19.
inline constexpr int kFrameWidth = 2;
inline constexpr int kFrameHeight = 21;

} // namespace extension

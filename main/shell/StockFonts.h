// The stock fonts of the 1996 desktop on this one: the variable-pitch system
// font (ANSI_VAR_FONT) and the fixed-pitch one (ANSI_FIXED_FONT), at the pixel
// sizes the window's layout was made for.
#pragma once

#include <QFont>

namespace stockfonts {

// Sans-serif, cell height about 13 pixels, narrow enough for the status zones.
QFont varFont();
// Monospace, cell height about 13 pixels and exactly kFixedAdvance pixels per
// character, so that List entries line up under the column captions.
QFont fixedFont();

inline constexpr int kFixedAdvance = 8;

} // namespace stockfonts

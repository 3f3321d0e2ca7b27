// GetStockObject(ANSI_VAR_FONT) on this desktop: the 1996 variable-pitch font, 11
// pixels high, narrow and without smoothing, as the dialogs were laid out for it.
#pragma once

#include <QFont>

namespace platform::windows {

QFont ansiVarFont();

} // namespace platform::windows

#include "platform/windows/stockfont.h"

namespace platform::windows {

QFont ansiVarFont()
{
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    // The 1996 font is narrow: the main window's count zone has about 100 pixels for its text.
    font.setStretch(80);
    // A crisp bitmap-like look, as the desktop's system font had.
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

} // namespace platform::windows

#include "StockFonts.h"

#include "platform/windows/stockfont.h"

#include <QFontMetricsF>

namespace stockfonts {

QFont varFont()
{
    return platform::windows::ansiVarFont();
}

QFont fixedFont()
{
    QFont font(QStringLiteral("Monospace"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPixelSize(13);
    font.setStyleStrategy(QFont::NoAntialias);
    // Whatever monospace face the desktop has, keep the column pitch. The advance is
    // taken unrounded: a face 7.8 pixels wide would otherwise pass for 8 and drift
    // its columns left of the captions by a pixel every five characters.
    const qreal advance = QFontMetricsF(font).horizontalAdvance(QLatin1Char('0'));
    if (advance != kFixedAdvance)
        font.setLetterSpacing(QFont::AbsoluteSpacing, kFixedAdvance - advance);
    return font;
}

} // namespace stockfonts

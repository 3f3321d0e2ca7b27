#include "StockFonts.h"

#include <QFontMetricsF>

namespace stockfonts {

QFont varFont()
{
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    // The 1996 font is narrow: the count zone has about 100 pixels for its text.
    font.setStretch(80);
    // A crisp bitmap-like look, as the desktop's system font had.
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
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

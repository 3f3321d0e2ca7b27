#include "MainWindowFace.h"

#include "FaceHooks.h"
#include "StockFonts.h"

#include <QFontMetrics>
#include <QPainter>

namespace face {

namespace {

// Pen drawing as the 1996 desktop did it: one-pixel lines between a current
// point and the next one, the end point itself left out. Only horizontal and
// vertical lines are needed, and filled pixel rectangles make them exact.
class Pen {
public:
    Pen(QPainter &painter, QColor colour) : painter_(painter), colour_(colour) {}

    Pen &moveTo(int x, int y)
    {
        at_ = {x, y};
        return *this;
    }
    Pen &lineTo(int x, int y)
    {
        if (y == at_.y() && x != at_.x()) {
            const int from = x > at_.x() ? at_.x() : x + 1;
            painter_.fillRect(QRect(from, y, std::abs(x - at_.x()), 1), colour_);
        } else if (x == at_.x() && y != at_.y()) {
            const int from = y > at_.y() ? at_.y() : y + 1;
            painter_.fillRect(QRect(x, from, 1, std::abs(y - at_.y())), colour_);
        }
        at_ = {x, y};
        return *this;
    }

private:
    QPainter &painter_;
    QColor colour_;
    QPoint at_;
};

// Dark grey up the left side and along the top, white down the right side and
// along the bottom.
void sunkenBox(QPainter &painter, int x0, int y0, int x1, int y1)
{
    Pen(painter, kDarkGrey).moveTo(x0, y1).lineTo(x0, y0).lineTo(x1, y0);
    Pen(painter, Qt::white).moveTo(x1, y0).lineTo(x1, y1).lineTo(x0, y1);
}

// Text with its cell's top-left corner at (x, y), transparent background.
// `clip` keeps a long text inside its zone instead of over the zone's lines.
void textOut(QPainter &painter, int x, int y, const QString &text, const QRect &clip = {})
{
    painter.save();
    if (clip.isValid())
        painter.setClipRect(clip, Qt::IntersectClip);
    painter.setPen(Qt::black);
    painter.drawText(x, y + QFontMetrics(painter.font()).ascent(), text);
    painter.restore();
}

QRect inside(int x0, int y0, int x1, int y1)
{
    return QRect(QPoint(x0 + 1, y0 + 1), QPoint(x1 - 1, y1 - 1));
}

} // namespace

QString userZoneText(const QString &myName)
{
    return myName == QLatin1String("Default") ? QStringLiteral("Default user") : myName;
}

QString currentUserText()
{
    const FaceHooks &hooks = faceHooks();
    return userZoneText(hooks.myName ? hooks.myName() : QStringLiteral("Default"));
}

QString countText(int entries)
{
    return QStringLiteral("%1 file(s) in the List.").arg(entries, 4);
}

void paintFace(QPainter &painter, const FaceState &state, const QRect &area)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(area, kLightGrey);
    painter.setFont(stockfonts::varFont());

    // The List's frame, with a header band of 18 pixels above it.
    Pen(painter, Qt::black)
        .moveTo(X - 1, Y + LH - 1)
        .lineTo(X - 1, Y - 18)
        .lineTo(W - 8, Y - 18)
        .lineTo(W - 8, Y - 1)
        .lineTo(X - 1, Y - 1);
    Pen(painter, Qt::white).moveTo(W - 6, Y - 19).lineTo(W - 6, Y + LH + 1).lineTo(X - 3, Y + LH + 1);
    Pen(painter, kDarkGrey).moveTo(X - 2, Y + LH).lineTo(X - 2, Y - 19).lineTo(W - 6, Y - 19);
    Pen(painter, kDarkGrey).moveTo(X + 1, Y - 2).lineTo(W - 9, Y - 2).lineTo(W - 9, Y - 17);
    Pen(painter, Qt::white).moveTo(X, Y - 2).lineTo(X, Y - 17).lineTo(W - 8, Y - 17);

    // Column captions over the entry columns, and etched separators between them.
    const QRect band = inside(X, Y - 18, W - 9, Y - 1);
    struct Caption { int x; const char *text; };
    for (const Caption &caption : {Caption{4, "File"}, Caption{133, "Allocated"}, Caption{195, "Date"},
                                   Caption{275, "Time"}, Caption{333, "In"}})
        textOut(painter, X + caption.x, Y - 15, QString::fromLatin1(caption.text), band);
    for (int offset : {108, 189, 269, 325}) {
        const int x = X + offset;
        Pen(painter, kDarkGrey).moveTo(x, Y - 2).lineTo(x, Y - 17);
        Pen(painter, Qt::black).moveTo(x + 1, Y - 1).lineTo(x + 1, Y - 18);
        Pen(painter, Qt::white).moveTo(x + 2, Y - 2).lineTo(x + 2, Y - 17);
    }

    // Current user and count.
    sunkenBox(painter, X, H - 108, X + 253, H - 93);
    textOut(painter, X + 3, H - 107, state.userText, inside(X, H - 108, X + 253, H - 93));
    sunkenBox(painter, W - 112, H - 108, W - 6, H - 93);
    textOut(painter, W - 108, H - 107, countText(state.entryCount), inside(W - 112, H - 108, W - 6, H - 93));

    // Status line: what the program is doing, and the process mode.
    Pen(painter, Qt::white).moveTo(0, H - 63).lineTo(W - 2, H - 63);
    sunkenBox(painter, 3, H - 60, 3 + W - 77, H - 60 + 16);
    textOut(painter, 6, H - 58, state.statusText, inside(3, H - 60, 3 + W - 77, H - 60 + 16));
    sunkenBox(painter, W - 69, H - 60, W - 69 + 63, H - 60 + 16);
    textOut(painter, W - 66, H - 58, state.processModeText, inside(W - 69, H - 60, W - 69 + 63, H - 60 + 16));
    Pen(painter, kDarkGrey).moveTo(0, H - 41).lineTo(W - 2, H - 41);
    painter.restore();
}

QRect hintRect()
{
    // Rectangle (5, H-58) - (W-80, H-45): right and bottom edges excluded.
    return QRect(5, H - 58, (W - 80) - 5, (H - 45) - (H - 58));
}

void paintHint(QPainter &painter, const QString &statusText)
{
    painter.save();
    painter.fillRect(hintRect(), kLightGrey);
    painter.setFont(stockfonts::varFont());
    textOut(painter, 6, H - 58, statusText, inside(3, H - 60, 3 + W - 77, H - 60 + 16));
    painter.restore();
}

bool clickFace(QWidget *owner, QPoint pos)
{
    const FaceHooks &hooks = faceHooks();
    const int x = pos.x();
    const int y = pos.y();
    const bool tips = !(hooks.disableTips && hooks.disableTips() != 0);
    if (tips && hooks.information) {
        if (x < W - 72 && y > H - 60)
            hooks.information(owner, kStatusTip);
        if (x > W - 69 && y > H - 60)
            hooks.information(owner, kModeTip);
    }
    if (X + 3 < x && x < X + 253 && H - 109 < y && y < H - 93) {
        if (hooks.currentUserDialog)
            hooks.currentUserDialog(owner);
        return true;
    }
    return false;
}

} // namespace face

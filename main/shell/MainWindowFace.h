// The main window's own face: the List's frame and column header, the
// current-user and count zones and the two-zone status line, drawn over a
// QPainter in client coordinates; and what a click on those zones does.
#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>

class QPainter;
class QWidget;

namespace face {

// The layout is computed from the window's outer size and the List's place,
// not from the client size.
inline constexpr int W = 522;
inline constexpr int H = 345;
inline constexpr int X = 7;
inline constexpr int Y = 74;
inline constexpr int LH = 156;

inline const QColor kLightGrey{192, 192, 192};
inline const QColor kDarkGrey{127, 127, 127};

struct FaceState {
    int entryCount = 0;
    QString statusText;
    QString processModeText;
    QString userText; // currentUserText() at the time of the paint
};

// "Default user" for PGP's default "Default", otherwise `myName` itself.
QString userZoneText(const QString &myName);
// MyName read afresh through the hooks, as userZoneText() shows it.
QString currentUserText();
// "%4d file(s) in the List."
QString countText(int entries);

// Erases `area` (client coordinates) with the window background and draws the
// whole face over it.
void paintFace(QPainter &painter, const FaceState &state, const QRect &area = QRect(0, 0, W, H));

// The part of the status zone that a menu hint redraws at once.
QRect hintRect();
void paintHint(QPainter &painter, const QString &statusText);

// A left-button release at `pos`: the zone tips (unless DisableTips) and the
// current-user zone. Returns true when the click was on the current-user zone.
bool clickFace(QWidget *owner, QPoint pos);

inline const QString kStatusTip = QStringLiteral("This zone shows you what Vellora is doing.");
inline const QString kModeTip =
    QStringLiteral("This zone shows you the active process mode [Batch|One by One].");

} // namespace face

// Draws the main window's picture-button faces: facegen <output directory>.
// Each button gets an up face (raised), a down face (sunken, content one pixel
// right and down) and, for the buttons that turn grey while the List is empty,
// a grey face (desaturated, caption etched).
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

const QColor kFace(192, 192, 192);
const QColor kShadow(127, 127, 127);
const QColor kOutline(40, 40, 40);

using Picture = std::function<void(QPainter &)>; // drawn in a 24 x 24 box

// Sets the pen and brush for the shapes that follow and draws nothing itself. Both stay set until
// replaced, so a picture that wants another pen sets it after this call.
void outlined(QPainter &p, const QColor &fill)
{
    p.setPen(QPen(kOutline, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
}

// Draws a sheet 14 wide and 18 high with its top left corner at (x, y) and a folded corner of 4
// units. The four text lines run from y + 7.5 to y + 15. It leaves the text pen set, so callers
// choose their own pen afterwards.
void page(QPainter &p, double x, double y)
{
    QPainterPath sheet;
    sheet.moveTo(x, y);
    sheet.lineTo(x + 10, y);
    sheet.lineTo(x + 14, y + 4);
    sheet.lineTo(x + 14, y + 18);
    sheet.lineTo(x, y + 18);
    sheet.closeSubpath();
    outlined(p, Qt::white);
    p.drawPath(sheet);
    p.drawLine(QPointF(x + 10, y), QPointF(x + 10, y + 4));
    p.drawLine(QPointF(x + 10, y + 4), QPointF(x + 14, y + 4));
    p.setPen(QPen(QColor(110, 110, 160), 1));
    for (int line = 0; line < 4; ++line)
        p.drawLine(QPointF(x + 3, y + 7.5 + 2.5 * line), QPointF(x + 11, y + 7.5 + 2.5 * line));
}

void padlock(QPainter &p, bool open)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(90, 90, 100), 2.6, Qt::SolidLine, Qt::FlatCap));
    QPainterPath shackle;
    const double lift = open ? 4 : 0;
    shackle.moveTo(16.5, 11);
    shackle.lineTo(16.5, 7.5 - lift);
    // The arc starts at the right end of its box's middle line and runs over the top to the left.
    // Closed, that line is at 3 + 4.5 = 7.5, just where the right leg ended; the same lift on both
    // keeps them joined.
    shackle.arcTo(7.5, 3 - lift, 9, 9, 0, 180);
    shackle.lineTo(7.5, open ? 5 : 11);
    p.drawPath(shackle);
    outlined(p, open ? QColor(120, 200, 90) : QColor(230, 180, 40));
    p.drawRoundedRect(QRectF(4.5, 10.5, 15, 11), 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(kOutline);
    p.drawEllipse(QPointF(12, 14.5), 1.8, 1.8);
    p.drawRect(QRectF(11.3, 14.5, 1.4, 4));
}

void sign(QPainter &p)
{
    page(p, 3, 2);
    p.setPen(QPen(QColor(180, 0, 0), 1.3));
    QPainterPath squiggle;
    squiggle.moveTo(5, 19);
    squiggle.cubicTo(7, 15, 8, 22, 10, 18);
    squiggle.cubicTo(11, 16, 12, 20, 14, 18);
    p.setBrush(Qt::NoBrush);
    p.drawPath(squiggle);
    p.save();
    // The pen is drawn upright around the origin, then turned 35 degrees clockwise about (17, 12).
    // Its tip at (0, 9) lands near (11.8, 19.4), by the end of the signature.
    p.translate(17, 12);
    p.rotate(35);
    outlined(p, QColor(40, 70, 200));
    p.drawRect(QRectF(-1.8, -10, 3.6, 15));
    QPainterPath nib;
    nib.moveTo(-1.8, 5);
    nib.lineTo(1.8, 5);
    nib.lineTo(0, 9);
    nib.closeSubpath();
    outlined(p, QColor(240, 220, 150));
    p.drawPath(nib);
    p.restore();
}

void key(QPainter &p)
{
    outlined(p, QColor(230, 180, 40));
    QPainterPath shape;
    shape.addEllipse(QPointF(7, 12), 5, 5);
    shape.addRect(QRectF(11, 10.5, 11, 3));
    shape.addRect(QRectF(16, 13, 2.5, 4));
    shape.addRect(QRectF(19.5, 13, 2.5, 3));
    shape = shape.simplified();
    // The hole is added after simplified(), lying wholly inside the bow. The path's default
    // odd-even filling leaves it open, so the background shows through.
    shape.addEllipse(QPointF(6, 12), 1.8, 1.8);
    p.drawPath(shape);
}

void book(QPainter &p)
{
    outlined(p, Qt::white);
    p.drawRect(QRectF(6, 4, 14, 17));
    outlined(p, QColor(150, 30, 30));
    p.drawRect(QRectF(4, 2, 14, 17));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 220, 150));
    p.drawRect(QRectF(7, 6, 8, 5));
    p.setPen(QPen(kOutline, 1));
    p.drawLine(QPointF(8.5, 8.5), QPointF(13.5, 8.5));
}

void gear(QPainter &p)
{
    QPainterPath wheel;
    const int teeth = 8;
    for (int i = 0; i < teeth * 2; ++i) {
        const double angle = i * M_PI / teeth;
        const double radius = (i % 2 == 0) ? 10.5 : 7.5;
        const double half = M_PI / teeth / 2;
        const QPointF a(12 + radius * std::cos(angle - half), 12 + radius * std::sin(angle - half));
        const QPointF b(12 + radius * std::cos(angle + half), 12 + radius * std::sin(angle + half));
        if (i == 0)
            wheel.moveTo(a);
        else
            wheel.lineTo(a);
        wheel.lineTo(b);
    }
    wheel.closeSubpath();
    wheel.addEllipse(QPointF(12, 12), 3, 3);
    outlined(p, QColor(120, 140, 170));
    p.drawPath(wheel);
}

void question(QPainter &p)
{
    outlined(p, QColor(30, 60, 180));
    p.drawEllipse(QPointF(12, 12), 10, 10);
    QFont font(QStringLiteral("Sans Serif"));
    font.setBold(true);
    font.setPixelSize(15);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(2, 2.5, 20, 20), Qt::AlignCenter, QStringLiteral("?"));
}

void door(QPainter &p)
{
    outlined(p, QColor(150, 100, 50));
    p.drawRect(QRectF(3, 2, 10, 20));
    p.setPen(Qt::NoPen);
    p.setBrush(kOutline);
    p.drawEllipse(QPointF(11, 12.5), 1, 1);
    QPainterPath arrow;
    arrow.moveTo(13, 10);
    arrow.lineTo(18, 10);
    arrow.lineTo(18, 6.5);
    arrow.lineTo(23, 12);
    arrow.lineTo(18, 17.5);
    arrow.lineTo(18, 14);
    arrow.lineTo(13, 14);
    arrow.closeSubpath();
    outlined(p, QColor(40, 170, 40));
    p.drawPath(arrow);
}

// Covers the lower right of the box, from 11 to 23 both ways, so it must be drawn after the page
// it marks. Without `plus` only the horizontal bar is drawn, a minus.
void badge(QPainter &p, const QColor &colour, bool plus)
{
    outlined(p, colour);
    p.drawEllipse(QPointF(17, 17), 6, 6);
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(13.5, 17), QPointF(20.5, 17));
    if (plus)
        p.drawLine(QPointF(17, 13.5), QPointF(17, 20.5));
}

void magnifier(QPainter &p)
{
    // The handle goes first, so the lens covers its inner end.
    p.setPen(QPen(QColor(110, 70, 30), 3.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(15, 15), QPointF(21.5, 21.5));
    outlined(p, QColor(190, 225, 250));
    p.setPen(QPen(kOutline, 2));
    p.drawEllipse(QPointF(10, 10), 7, 7);
}

void bin(QPainter &p)
{
    outlined(p, QColor(160, 170, 180));
    QPainterPath can;
    can.moveTo(5, 7);
    can.lineTo(19, 7);
    can.lineTo(17.5, 22);
    can.lineTo(6.5, 22);
    can.closeSubpath();
    p.drawPath(can);
    p.drawRect(QRectF(3.5, 4, 17, 3));
    p.drawRect(QRectF(9.5, 2, 5, 2));
    p.setPen(QPen(kOutline, 1));
    for (double x : {9.0, 12.0, 15.0})
        p.drawLine(QPointF(x, 10), QPointF(x, 19.5));
}

// One row of the table in main(). `name` is the stem of the file names, while `caption` is the
// text on the face.
struct Button {
    const char *name;
    const char *caption;
    // Large faces are 65 x 50 with the caption below the picture; the others are 130 x 25 with it
    // to the right.
    bool large;
    // Whether a 'G' face is written as well.
    bool grey;
    Picture picture;
};

// Draws the picture alone on a transparent image of the face's full size. face() can then shift it
// or turn it grey without touching the background or the caption.
QImage content(const Button &button, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double box = button.large ? 26 : 19;
    // A large picture is centred: (65 - 26) / 2 = 19.5 from the left, ending at y = 31, just above
    // the caption at 32. A small one ends at x = 29, before its caption at 36.
    const QPointF at = button.large ? QPointF((size.width() - box) / 2, 5) : QPointF(10, 3);
    p.save();
    p.translate(at);
    // Pictures are written in units of a 24 box, so a large one grows by 26 / 24 and a small one
    // shrinks by 19 / 24, line widths included.
    p.scale(box / 24, box / 24);
    button.picture(p);
    p.restore();
    return image;
}

QRect captionRect(const Button &button, QSize size)
{
    return button.large ? QRect(2, 32, size.width() - 4, 14) : QRect(36, 3, size.width() - 44, 18);
}

QFont captionFont()
{
    QFont font(QStringLiteral("Sans Serif"));
    // Sized in pixels, not points, so the caption does not change with the screen's resolution
    // setting.
    font.setPixelSize(11);
    font.setBold(true);
    font.setStretch(94); // "Dictionary" within its 65 pixels
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

void raised(QPainter &p, QSize size)
{
    // The last pixel's index, not the width: 64 for a face 65 wide.
    const int r = size.width() - 1;
    const int b = size.height() - 1;
    p.setPen(Qt::white);
    p.drawLine(0, 0, r - 1, 0);
    p.drawLine(0, 0, 0, b - 1);
    p.setPen(Qt::black);
    // Black comes after white and runs the full length, so it owns the top right and bottom left
    // corners.
    p.drawLine(r, 0, r, b);
    p.drawLine(0, b, r, b);
    p.setPen(kShadow);
    p.drawLine(r - 1, 1, r - 1, b - 1);
    p.drawLine(1, b - 1, r - 1, b - 1);
}

void sunken(QPainter &p, QSize size)
{
    const int r = size.width() - 1;
    const int b = size.height() - 1;
    p.setPen(Qt::black);
    p.drawLine(0, 0, r, 0);
    p.drawLine(0, 0, 0, b);
    p.setPen(kShadow);
    p.drawLine(1, 1, r - 1, 1);
    p.drawLine(1, 1, 1, b - 1);
    p.setPen(Qt::white);
    // White starts at 1, leaving those two corners to the black drawn before.
    p.drawLine(r, 1, r, b);
    p.drawLine(1, b, r, b);
}

// Changes colour only and keeps each pixel's alpha, so soft edges still blend into the face.
QImage desaturated(const QImage &source)
{
    // Without premultiplied alpha the colour channels can be read and replaced on their own,
    // whatever the pixel's transparency.
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            // Pale grey: halfway between the pixel's luminance and the face colour.
            const int luminance = qGray(pixel);
            // Squeezes the range towards the face colour: black gives 384 / 3 - 8 = 120 and white
            // 639 / 3 - 8 = 205.
            const int grey = (luminance + 2 * 192) / 3 - 8;
            line[x] = qRgba(grey, grey, grey, qAlpha(pixel));
        }
    }
    return image;
}

// Builds one finished face: 'U' up, 'D' down, 'G' grey. Background, picture, caption and border
// are painted in that order, so nothing covers the border. A grey face has the raised border and
// no shift.
QImage face(const Button &button, char kind)
{
    const QSize size = button.large ? QSize(65, 50) : QSize(130, 25);
    QImage image(size, QImage::Format_RGB32);
    image.fill(kFace);
    QPainter p(&image);
    const int shift = kind == 'D' ? 1 : 0;
    QImage picture = content(button, size);
    if (kind == 'G')
        picture = desaturated(picture);
    p.drawImage(shift, shift, picture);

    p.setFont(captionFont());
    const QRect text = captionRect(button, size).translated(shift, shift);
    const int align = (button.large ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
    const QString caption = QString::fromLatin1(button.caption);
    if (kind == 'G') {
        // Etched, as the desktop draws unavailable text.
        p.setPen(Qt::white);
        // The white copy goes down first, one pixel right and below, so the shadow-coloured text
        // lies over it and leaves a light edge.
        p.drawText(text.translated(1, 1), align, caption);
        p.setPen(kShadow);
        p.drawText(text, align, caption);
    } else {
        p.setPen(Qt::black);
        p.drawText(text, align, caption);
    }
    if (kind == 'D')
        sunken(p, size);
    else
        raised(p, size);
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before the application object is made, as that is when Qt picks its platform; no
    // display is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Checked after the application has taken Qt's own options out of argc and argv. A wrong call
    // returns 2, a failure to create or write returns 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: facegen <output directory>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "facegen: cannot create %s\n", argv[1]);
        return 1;
    }
    const Button buttons[] = {
        {"ENCRYPT", "Encrypt", true, true, [](QPainter &p) { padlock(p, false); }},
        {"DECRYPT", "Decrypt", true, true, [](QPainter &p) { padlock(p, true); }},
        {"SIGN", "Sign", true, true, sign},
        {"KEYMNGR", "Keys", true, false, key},
        {"DICT", "Dictionary", true, false, book},
        {"SETTINGS", "Settings", true, false, gear},
        {"HELP", "Help", true, false, question},
        {"EXIT", "Exit", true, false, door},
        {"ADD", "Add", false, false, [](QPainter &p) { page(p, 2, 1); badge(p, QColor(30, 150, 30), true); }},
        {"FIND", "Find", false, false, magnifier},
        {"REMOVE", "Remove", false, true, [](QPainter &p) { page(p, 2, 1); badge(p, QColor(200, 30, 30), false); }},
        {"CLEAR", "Clear", false, true, bin},
    };
    // Twelve buttons give an up and a down face each, and five of them a grey one: 29 files, such
    // as ENCRYPTU.png. The first failed write ends the run, and files already written stay.
    for (const Button &button : buttons) {
        for (char kind : {'U', 'D', 'G'}) {
            if (kind == 'G' && !button.grey)
                continue;
            const QString name = QString::fromLatin1(button.name) + QLatin1Char(kind) + ".png";
            if (!face(button, kind).save(out.filePath(name))) {
                std::fprintf(stderr, "facegen: cannot write %s\n", qPrintable(out.filePath(name)));
                return 1;
            }
        }
    }
    return 0;
}

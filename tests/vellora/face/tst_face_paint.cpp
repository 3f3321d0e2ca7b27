// The main window's face at the layout's coordinates, and the zone clicks.
#include "FaceHooks.h"
#include "FaceTestEnv.h"
#include "MainWindowFace.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QtTest>

using namespace face;

namespace {

// Paints a complete face into a fresh 520 x 306 image, so tests can look at single pixels without
// a window.
QImage render(const FaceState &state)
{
    QImage image(520, 306, QImage::Format_RGB32);
    // Red is not among the colours that lines expects, so a gap in the painting cannot pass for
    // background.
    image.fill(Qt::red); // anything left unpainted shows
    QPainter painter(&image);
    paintFace(painter, state, image.rect());
    return image;
}

// The values are the file count, the status text, the mode and the user name, in that order. Each
// is non-empty, so each zone has something to draw.
FaceState sample()
{
    return {3, QStringLiteral("Ready."), QStringLiteral("Batch"), QStringLiteral("Key Holder")};
}

} // namespace

class FacePaintTest : public QObject {
    Q_OBJECT
private slots:
    // Starts each row with empty hooks, so a lambda that refers to an earlier test's local
    // variables cannot be called.
    void init() { faceHooks() = FaceHooks{}; }

    // Each row names one point and its colour. Rows at the ends of a line sit beside rows just
    // past them, so a line that is one pixel too long or too short is caught.
    void lines_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<QColor>("colour");
        // The List's frame: black inner box, white outer right/bottom, dark grey outer left/top.
        QTest::newRow("frame black left, first point") << X - 1 << Y + LH - 1 << kBlack;
        QTest::newRow("frame black left") << X - 1 << Y + 50 << kBlack;
        QTest::newRow("frame black top") << 200 << Y - 18 << kBlack;
        QTest::newRow("frame black right") << W - 8 << Y - 10 << kBlack;
        QTest::newRow("frame black above List") << 200 << Y - 1 << kBlack;
        QTest::newRow("frame white right") << W - 6 << Y + 100 << kWhite;
        QTest::newRow("frame white top-right corner") << W - 6 << Y - 19 << kWhite;
        QTest::newRow("frame white bottom") << 200 << Y + LH + 1 << kWhite;
        // The white bottom line starts at X - 2: this point, one pixel further left, must still be
        // background.
        QTest::newRow("frame white bottom ends before X-3") << X - 3 << Y + LH + 1 << kLightGrey;
        QTest::newRow("frame white bottom last pixel") << X - 2 << Y + LH + 1 << kWhite;
        QTest::newRow("frame dark left") << X - 2 << Y + 100 << kDarkGrey;
        QTest::newRow("frame dark left, first point") << X - 2 << Y + LH << kDarkGrey;
        QTest::newRow("frame dark top") << 200 << Y - 19 << kDarkGrey;
        QTest::newRow("band dark bottom") << 200 << Y - 2 << kDarkGrey;
        QTest::newRow("band dark right") << W - 9 << Y - 10 << kDarkGrey;
        QTest::newRow("band white left") << X << Y - 10 << kWhite;
        QTest::newRow("band white top") << 200 << Y - 17 << kWhite;
        // Column W - 9 is dark grey at Y - 10 but white here, so the corner pixel belongs to the
        // white top line and not to the dark right one.
        QTest::newRow("band white top ends at W-9") << W - 9 << Y - 17 << kWhite;
        QTest::newRow("band inside") << X + 60 << Y - 4 << kLightGrey;
        // The inside of the List shows plain background, since the face paints only the frame
        // around it.
        QTest::newRow("List area untouched") << 200 << Y + 50 << kLightGrey;
        // Etched separators: dark grey, black one right, white two right.
        for (int offset : {108, 189, 269, 325}) {
            const QByteArray name = "separator " + QByteArray::number(offset);
            QTest::newRow(name + " dark") << X + offset << Y - 10 << kDarkGrey;
            QTest::newRow(name + " black") << X + offset + 1 << Y - 10 << kBlack;
            QTest::newRow(name + " white") << X + offset + 2 << Y - 10 << kWhite;
            // Row Y - 17 is the band's white top line, so the black column has to replace white at
            // the crossing. Swapping the drawing order of the two would break this row.
            QTest::newRow(name + " black reaches the frame") << X + offset + 1 << Y - 17 << kBlack;
            QTest::newRow(name + " after") << X + offset + 3 << Y - 10 << kLightGrey;
        }
        // Current-user and count zones.
        QTest::newRow("user zone left") << X << H - 100 << kDarkGrey;
        QTest::newRow("user zone top") << X + 200 << H - 108 << kDarkGrey;
        QTest::newRow("user zone right") << X + 253 << H - 100 << kWhite;
        QTest::newRow("user zone bottom") << X + 200 << H - 93 << kWhite;
        QTest::newRow("count zone left") << W - 112 << H - 100 << kDarkGrey;
        QTest::newRow("count zone top") << W - 60 << H - 108 << kDarkGrey;
        QTest::newRow("count zone right") << W - 6 << H - 100 << kWhite;
        QTest::newRow("count zone bottom") << W - 60 << H - 93 << kWhite;
        // Status line.
        QTest::newRow("white line start") << 0 << H - 63 << kWhite;
        QTest::newRow("white line end") << 519 << H - 63 << kWhite;
        QTest::newRow("status box left") << 3 << H - 50 << kDarkGrey;
        QTest::newRow("status box top") << 300 << H - 60 << kDarkGrey;
        QTest::newRow("status box right") << 3 + W - 77 << H - 50 << kWhite;
        QTest::newRow("status box bottom") << 300 << H - 44 << kWhite;
        QTest::newRow("mode box left") << W - 69 << H - 50 << kDarkGrey;
        QTest::newRow("mode box top") << W - 40 << H - 60 << kDarkGrey;
        QTest::newRow("mode box right") << W - 6 << H - 50 << kWhite;
        QTest::newRow("mode box bottom") << W - 40 << H - 44 << kWhite;
        // The status box ends at 3 + W - 77 = W - 74 and the mode box begins at W - 69, so W - 72
        // lies in the gap.
        QTest::newRow("between the boxes") << W - 72 << H - 50 << kLightGrey;
        QTest::newRow("dark line start") << 0 << H - 41 << kDarkGrey;
        QTest::newRow("dark line end") << 519 << H - 41 << kDarkGrey;
        // One row below the dark line at H - 41 the background must resume.
        QTest::newRow("below everything") << 200 << H - 40 << kLightGrey;
        QTest::newRow("button row background") << 200 << 20 << kLightGrey;
    }
    void lines()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(QColor, colour);
        const QImage image = render(sample());
        QCOMPARE(image.pixelColor(x, y), colour);
    }

    // hasInk looks for pure black, and each rectangle stays within its zone's dark and white
    // borders, so a hit means text.
    void textsInTheirZones()
    {
        const QImage full = render(sample());
        QVERIFY(hasInk(full, QRect(X + 1, Y - 17, 100, 15)));            // "File"
        QVERIFY(hasInk(full, QRect(X + 1, H - 107, 252, 14)));           // user
        QVERIFY(hasInk(full, QRect(W - 111, H - 107, 104, 14)));         // count
        QVERIFY(hasInk(full, QRect(4, H - 59, W - 79, 15)));             // status
        QVERIFY(hasInk(full, QRect(W - 68, H - 59, 61, 15)));            // mode

        // With no texts these zones must stay free of ink. The count zone is left out because a
        // count of 0 still produces a text.
        const QImage empty = render({0, QString(), QString(), QString()});
        QVERIFY(!hasInk(empty, QRect(X + 1, H - 107, 252, 14)));
        QVERIFY(!hasInk(empty, QRect(4, H - 59, W - 79, 15)));
        QVERIFY(!hasInk(empty, QRect(W - 68, H - 59, 61, 15)));
    }

    // Uses texts far wider than their zones to show that drawing is clipped at the zone's edge.
    void longTextsStayInsideTheirZone()
    {
        const QString longText(99, QLatin1Char('W'));
        const QImage image = render({0, longText, QString(), longText});
        // Starts on the status box's right edge at W - 74 and covers ten columns, which takes in
        // the gap and the first columns of the mode box.
        QVERIFY(!hasInk(image, QRect(3 + W - 77, H - 60, 10, 17)));  // status box edge and beyond
        QVERIFY(!hasInk(image, QRect(W - 68, H - 59, 61, 15)));      // the mode zone stays empty
        QVERIFY(!hasInk(image, QRect(X + 253, H - 108, 150, 16)));   // right of the user zone
        // The ink checks notice black only, so the two border pixels are also compared with white
        // to show that the text did not cover them.
        QCOMPARE(image.pixelColor(3 + W - 77, H - 50), kWhite);
        QCOMPARE(image.pixelColor(X + 253, H - 100), kWhite);
    }

    void texts()
    {
        // The number is padded with blanks to four places, so 3 gets three blanks. A longer number
        // such as 12345 is written in full and not cut.
        QCOMPARE(countText(3), QStringLiteral("   3 file(s) in the List."));
        QCOMPARE(countText(0), QStringLiteral("   0 file(s) in the List."));
        QCOMPARE(countText(12345), QStringLiteral("12345 file(s) in the List."));
        // Only the exact spelling "Default" gets the word "user" added. The lower-case form and
        // other names are shown as they are.
        QCOMPARE(userZoneText(QStringLiteral("Default")), QStringLiteral("Default user"));
        QCOMPARE(userZoneText(QStringLiteral("default")), QStringLiteral("default"));
        QCOMPARE(userZoneText(QStringLiteral("Key Holder <kh@example.org>")),
                 QStringLiteral("Key Holder <kh@example.org>"));
        QCOMPARE(userZoneText(QString()), QString());
    }

    // The name is fetched through the hook on each call, so a changed name appears at the next
    // paint. Two calls must give two reads.
    void myNameReadAtEachPaint()
    {
        int reads = 0;
        QString name = QStringLiteral("Default");
        faceHooks().myName = [&] {
            ++reads;
            return name;
        };
        QCOMPARE(currentUserText(), QStringLiteral("Default user"));
        name = QStringLiteral("Alice");
        QCOMPARE(currentUserText(), QStringLiteral("Alice"));
        QCOMPARE(reads, 2);
        // Without a hook the text falls back to the one for "Default".
        faceHooks().myName = nullptr;
        QCOMPARE(currentUserText(), QStringLiteral("Default user"));
    }

    // The immediate hint redraw leaves the zone exactly as a full paint would.
    void hintRedrawMatchesFullPaint()
    {
        FaceState state = sample();
        // A longer text is painted first, so any part of it that the short hint failed to erase
        // would make the images differ.
        state.statusText = QStringLiteral("Encryption of c:\\docs\\letter.txt in progress...");
        QImage image = render(state);
        {
            // The inner scope ends the painter before the image is compared.
            QPainter painter(&image);
            paintHint(painter, QStringLiteral("Wipe file(s)."));
        }
        state.statusText = QStringLiteral("Wipe file(s).");
        const QImage expected = render(state);
        // Compares the whole image, so the redraw must clear the old text and also leave the box's
        // borders and the other zones alone.
        QCOMPARE(image, expected);
        // Both corners are included in the rectangle: it covers rows H - 58 to H - 46, 13 in all,
        // and lies inside the box edges at 3 and W - 74.
        QCOMPARE(hintRect(), QRect(QPoint(5, H - 58), QPoint(W - 81, H - 46)));
    }

    // box is the tip expected for the click, with an empty string for no tip. currentUser says
    // whether the click must open the user dialog.
    void clicks_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("disableTips");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("currentUser");
        const QString none;
        QTest::newRow("status zone") << 10 << H - 50 << 0 << kStatusTip << false;
        // The zone that reacts reaches one pixel past the painted edge at W - 74. The next row, at
        // W - 70, belongs to no zone.
        QTest::newRow("status zone right end") << W - 73 << H - 59 << 0 << kStatusTip << false;
        QTest::newRow("gap between zones") << W - 70 << H - 50 << 0 << none << false;
        QTest::newRow("mode zone") << W - 68 << H - 50 << 0 << kModeTip << false;
        // The top edge at H - 60 does not react, while H - 59 in the row above does.
        QTest::newRow("on the status line's top edge") << 10 << H - 60 << 0 << none << false;
        QTest::newRow("status zone, tips off") << 10 << H - 50 << 1 << none << false;
        QTest::newRow("mode zone, tips off (any non-zero)") << W - 68 << H - 50 << 7 << none << false;
        QTest::newRow("current user") << X + 100 << H - 100 << 0 << none << true;
        // Turning the tips off silences the two tips but leaves the user dialog working.
        QTest::newRow("current user, tips off") << X + 100 << H - 100 << 1 << none << true;
        QTest::newRow("current user, left edge") << X + 3 << H - 100 << 0 << none << false;
        // Here the top edge does react, unlike the status zone's. The bottom edge at H - 93 in the
        // next row does not.
        QTest::newRow("current user, top") << X + 100 << H - 108 << 0 << none << true;
        QTest::newRow("current user, below") << X + 100 << H - 93 << 0 << none << false;
        QTest::newRow("count zone") << W - 60 << H - 100 << 0 << none << false;
        QTest::newRow("List") << 100 << 100 << 0 << none << false;
    }
    void clicks()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, disableTips);
        QFETCH(QString, box);
        QFETCH(bool, currentUser);
        QStringList boxes;
        int dialogs = 0;
        // The three hooks replace the setting, the message box and the dialog, so a click can be
        // observed without a window opening.
        faceHooks().disableTips = [&] { return disableTips; };
        faceHooks().information = [&](QWidget *, const QString &text) { boxes << text; };
        faceHooks().currentUserDialog = [&](QWidget *) { ++dialogs; };
        // The return value tells whether the click hit the user zone. A tip alone gives false.
        QCOMPARE(clickFace(nullptr, QPoint(x, y)), currentUser);
        QCOMPARE(boxes, box.isEmpty() ? QStringList() : QStringList{box});
        QCOMPARE(dialogs, currentUser ? 1 : 0);
    }

    // The setting takes the values 0, 1 and 0 over three clicks. It is read each time, giving
    // three reads, and the middle click shows nothing, giving two boxes.
    void disableTipsReadAtEachClick()
    {
        int value = 0;
        int reads = 0;
        int boxes = 0;
        faceHooks().disableTips = [&] {
            ++reads;
            return value;
        };
        faceHooks().information = [&](QWidget *, const QString &) { ++boxes; };
        clickFace(nullptr, QPoint(10, H - 50));
        value = 1;
        clickFace(nullptr, QPoint(10, H - 50));
        value = 0;
        clickFace(nullptr, QPoint(10, H - 50));
        QCOMPARE(reads, 3);
        QCOMPARE(boxes, 2);
    }
};

FACE_TEST_MAIN(FacePaintTest)
#include "tst_face_paint.moc"

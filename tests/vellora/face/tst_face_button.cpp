// The picture buttons: their faces, the grey faces while the List is empty,
// the focus mark, the click sound, the command on release, F1.
#include "BitmapButton.h"
#include "FaceHooks.h"
#include "FaceTestEnv.h"
#include "MainWindowFace.h"

#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Describes one button's picture set. The letters U, D and G are appended to base to name the up,
// down and grey faces. grey says whether a G face must exist, and large picks the expected size,
// 65 x 50 or 130 x 25.
struct FaceCase {
    const char *base;
    bool grey;
    bool large;
};

// A false in the second column is checked too: faceResources requires that loading a G face for
// such a button yields a null pixmap, so a stray grey picture fails the test.
const FaceCase kButtons[] = {
    {"ENCRYPT", true, true},   {"DECRYPT", true, true}, {"SIGN", true, true},
    {"KEYMNGR", false, true},  {"DICT", false, true},   {"SETTINGS", false, true},
    {"HELP", false, true},     {"EXIT", false, true},   {"ADD", false, false},
    {"FIND", false, false},    {"REMOVE", true, false}, {"CLEAR", true, false},
};

// QImage comparison treats images of different formats as unequal, so both sides of a comparison
// are brought to RGB32 first. After that, equality means equal size and equal pixels.
QImage image(const QPixmap &pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class FaceButtonTest : public QObject {
    Q_OBJECT
private:
    // empty_ and sound_ are read through the queries installed in init, so a test can change them
    // after the button exists and the button sees the new value the next time it asks.
    bool empty_ = true;
    bool sound_ = true;
    int clicks_ = 0;
    int helps_ = 0;
    // Owns the parent window, and through Qt's parent rule the button inside it.
    std::unique_ptr<QWidget> window_;

    // Puts a new button at the top left of a new window. The returned pointer belongs to that
    // window, so it stays valid until the next call of make or until cleanup.
    BitmapButton *make(const QString &base, bool grey, bool large = true)
    {
        window_ = std::make_unique<QWidget>();
        // The window is larger than either button size, which leaves room for a release outside
        // the button.
        window_->resize(200, 100);
        return new BitmapButton(110, base, grey, large ? QRect(0, 0, 65, 50) : QRect(0, 0, 130, 25),
                                window_.get());
    }

private slots:
    // Qt Test runs this before each test function and before each data row, so a row cannot
    // inherit counters or hooks from the one before.
    void init()
    {
        // The reset comes before the assignments below, because replacing the whole hooks object
        // would otherwise wipe playClick and helpContents again.
        faceHooks() = FaceHooks{};
        empty_ = true;
        sound_ = true;
        clicks_ = 0;
        helps_ = 0;
        BitmapButton::setListEmptyQuery([this] { return empty_; });
        BitmapButton::setSoundQuery([this] { return sound_; });
        faceHooks().playClick = [this] { ++clicks_; };
        faceHooks().helpContents = [this] { ++helps_; };
    }
    // Runs after each row, even when a check failed and the test function returned early, so the
    // button is gone before the next init.
    void cleanup() { window_.reset(); }

    // Every face exists at its button's size; grey faces are grey and differ from
    // the up face; the down face differs from the up face.
    void faceResources()
    {
        for (const FaceCase &button : kButtons) {
            const QString base = QString::fromLatin1(button.base);
            const QSize size = button.large ? QSize(65, 50) : QSize(130, 25);
            const QPixmap up = BitmapButton::loadFace(base + "U");
            const QPixmap down = BitmapButton::loadFace(base + "D");
            QCOMPARE(up.size(), size);
            QCOMPARE(down.size(), size);
            QVERIFY2(image(up) != image(down), button.base);
            const QPixmap grey = BitmapButton::loadFace(base + "G");
            // One comparison covers both cases: KEYMNGR has grey false and must give a null
            // pixmap, while ENCRYPT has grey true and must give a real one.
            QCOMPARE(grey.isNull(), !button.grey);
            if (!button.grey)
                continue;
            QCOMPARE(grey.size(), size);
            const QImage greyImage = image(grey);
            QVERIFY(greyImage != image(up));
            for (int y = 0; y < greyImage.height(); ++y)
                for (int x = 0; x < greyImage.width(); ++x) {
                    // A pixel counts as grey when its three channels are equal. One tinted pixel
                    // fails the test, and the message names the button.
                    const QColor c = greyImage.pixelColor(x, y);
                    QVERIFY2(c.red() == c.green() && c.green() == c.blue(), button.base);
                }
        }
    }

    void faceShown_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("grey");
        QTest::addColumn<bool>("listEmpty");
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("grey button, empty List") << "ENCRYPT" << true << true << false << "ENCRYPTG";
        // Pressing does not change the face while the List is empty: the grey face takes
        // precedence over the down face for a button that has one.
        QTest::newRow("grey button, empty List, pressed") << "ENCRYPT" << true << true << true << "ENCRYPTG";
        QTest::newRow("grey button, one entry") << "ENCRYPT" << true << false << false << "ENCRYPTU";
        QTest::newRow("grey button, one entry, pressed") << "ENCRYPT" << true << false << true << "ENCRYPTD";
        QTest::newRow("other button, empty List") << "KEYMNGR" << false << true << false << "KEYMNGRU";
        QTest::newRow("other button, empty List, pressed") << "KEYMNGR" << false << true << true << "KEYMNGRD";
        QTest::newRow("lower row grey") << "CLEAR" << true << true << false << "CLEARG";
        QTest::newRow("lower row pressed") << "ADD" << false << false << true << "ADDD";
    }
    void faceShown()
    {
        QFETCH(QString, base);
        QFETCH(bool, grey);
        QFETCH(bool, listEmpty);
        QFETCH(bool, pressed);
        QFETCH(QString, expected);
        // Only the CLEAR and ADD rows use the lower row's 130 x 25 size; the other rows use large
        // buttons.
        const bool large = base != "CLEAR" && base != "ADD";
        BitmapButton *button = make(base, grey, large);
        // Set after the button was made, so the face has to come from asking the query later and
        // not from a value kept at construction.
        empty_ = listEmpty;
        if (pressed)
            QTest::mousePress(button, Qt::LeftButton, {}, QPoint(10, 10));
        // grab paints the widget without showing the window, so the button has no focus mark here
        // and must equal the picture pixel for pixel.
        QCOMPARE(image(button->grab()), image(BitmapButton::loadFace(expected)));
        if (pressed)
            QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(10, 10));
        // Adding a file turns the face back at the next paint.
        empty_ = false;
        // The button was released above, so the up face is expected whatever the row started with.
        // The first row, for example, goes from ENCRYPTG to ENCRYPTU.
        QCOMPARE(image(button->grab()), image(BitmapButton::loadFace(base + "U")));
    }

    void focusMark_data()
    {
        QTest::addColumn<bool>("large");
        QTest::newRow("65 x 50") << true;
        QTest::newRow("130 x 25") << false;
    }
    // Takes one picture without focus and one with it, then requires that they differ in the dots
    // of the focus rectangle and nowhere else.
    void focusMark()
    {
        QFETCH(bool, large);
        BitmapButton *button = make(large ? "HELP" : "FIND", false, large);
        const QImage plain = image(button->grab());
        window_->show();
        // A widget gets keyboard focus only in an active window, so the test waits for activation
        // before it calls setFocus.
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        button->setFocus();
        QTRY_VERIFY(button->hasFocus());
        const QImage focused = image(button->grab());
        // The rectangle runs from 1 to the size minus 3: 65 - 3 = 62 and 50 - 3 = 47 for the large
        // button, 130 - 3 = 127 and 25 - 3 = 22 for the small one.
        const int right = large ? 62 : 127;
        const int bottom = large ? 47 : 22;
        for (int y = 0; y < focused.height(); ++y) {
            for (int x = 0; x < focused.width(); ++x) {
                const bool onRect = (x >= 1 && x <= right && (y == 1 || y == bottom)) ||
                                    (y >= 1 && y <= bottom && (x == 1 || x == right));
                // Every second pixel of the outline is set, chosen by the parity of x + y. Point
                // (1,1) has the sum 2 and is a dot, (2,1) has 3 and is not, and the corner (62,47)
                // has 109 and stays plain.
                const bool dot = onRect && (x + y) % 2 == 0;
                const QColor expected = dot ? face::kDarkGrey : plain.pixelColor(x, y);
                if (focused.pixelColor(x, y) != expected)
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
            }
        }
    }

    // A click is expected when the sound is on, unless the button has a grey face and the List is
    // empty at the same time.
    void clickSound_data()
    {
        QTest::addColumn<bool>("grey");
        QTest::addColumn<bool>("listEmpty");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<int>("clicks");
        QTest::newRow("grey button, empty List: silent") << true << true << true << 0;
        QTest::newRow("grey button, entries") << true << false << true << 1;
        QTest::newRow("other button, empty List") << false << true << true << 1;
        QTest::newRow("other button, entries") << false << false << true << 1;
        QTest::newRow("sound off") << false << false << false << 0;
        QTest::newRow("sound off, grey with entries") << true << false << false << 0;
    }
    void clickSound()
    {
        QFETCH(bool, grey);
        QFETCH(bool, listEmpty);
        QFETCH(bool, sound);
        QFETCH(int, clicks);
        BitmapButton *button = make(grey ? "SIGN" : "EXIT", grey);
        empty_ = listEmpty;
        sound_ = sound;
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(20, 20));
        // The pressed state is set even for the silent row, where the button shows its grey face.
        // This flag follows the mouse and not the picture.
        QVERIFY(button->isPressedFace());
        // Checked before the release, because the sound belongs to the press.
        QCOMPARE(clicks_, clicks);
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(!button->isPressedFace());
        // Released over the button, its command runs, grey or not.
        QCOMPARE(clicked.count(), 1);
        // Still the same number, so the release adds no second sound.
        QCOMPARE(clicks_, clicks);
        // The right button neither presses nor sounds.
        QTest::mousePress(button, Qt::RightButton, {}, QPoint(20, 20));
        QVERIFY(!button->isPressedFace());
        QCOMPARE(clicks_, clicks);
    }

    // The button covers 65 x 50, so a release at (150,80) lies outside it. The press is taken back
    // without running the command.
    void releaseOutsideRunsNothing()
    {
        BitmapButton *button = make("ENCRYPT", true);
        // With entries in the List the final face must be the up face; with an empty List this
        // button would show the grey one.
        empty_ = false;
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(20, 20));
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(150, 80));
        QVERIFY(!button->isPressedFace());
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(image(button->grab()), image(BitmapButton::loadFace("ENCRYPTU")));
    }

    // F1 goes to the help hook and is kept from acting as a click, while the space bar clicks and
    // leaves the help count alone.
    void keys()
    {
        BitmapButton *button = make("SETTINGS", false);
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        QTest::keyClick(button, Qt::Key_F1);
        QCOMPARE(helps_, 1);
        QCOMPARE(clicked.count(), 0);
        // Other keys keep the ordinary behaviour: the space bar clicks.
        QTest::keyClick(button, Qt::Key_Space);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(helps_, 1);
        // The number given first to the constructor in make can be read back as the dynamic
        // property ctlId.
        QCOMPARE(button->property("ctlId").toInt(), 110);
    }
};

FACE_TEST_MAIN(FaceButtonTest)
#include "tst_face_button.moc"

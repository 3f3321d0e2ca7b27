// The real main window on the X server: screenshots with an empty List and with
// three entries (vellora-face-empty.png, vellora-face-3.png in the build
// directory), held against the face's coordinates.
#include "BitmapButton.h"
#include "ClientArea.h"
#include "FaceTestEnv.h"
#include "FileListBox.h"
#include "MainWindow.h"
#include "MainWindowFace.h"
#include "vellkit.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QtTest>

#include <array>
#include <cstring>

using namespace face;

namespace {

// Shows a real MainWindow on the X server and compares the pixels the server returns with fixed
// positions. Both window tests take the same path: build a window, fill its List or leave it
// empty, let shoot() grab it and cut it to the client area, probe edges and text zones with
// checkLines(), then compare button areas with the bitmaps loaded by name. initTestCase has to
// create c/docs before makeEntry can write there. Screenshots go to VELLORA_BUILD_DIR, or to the
// current directory when that variable is unset.
QString outputPath(const QString &name)
{
    const QString dir = qEnvironmentVariable("VELLORA_BUILD_DIR", QDir::currentPath());
    return QDir(dir).filePath(name);
}

} // namespace

class FaceScreenTest : public QObject {
    Q_OBJECT
public:
    explicit FaceScreenTest(QString root) : root_(std::move(root)) {}

private:
    QString root_;

    // The window as the X server shows it, cut to the client area.
    QImage shoot(MainWindow &window, const QString &name)
    {
        window.show();
        window.raise();
        window.activateWindow();
        // A null image tells the caller that the window was never exposed; both tests check for it
        // before reading pixels.
        if (!QTest::qWaitForWindowExposed(&window))
            return {};
        window.clientArea()->repaint();
        // Grab until the server shows the painted face (frame and status line drawn).
        const QPoint origin = window.clientArea()->mapTo(&window, QPoint(0, 0));
        QImage shot;
        // At least one grab is made, and after ten seconds the last one is used as it is, so a
        // face that was never painted fails in checkLines instead of hanging the test.
        QDeadlineTimer deadline(10000);
        do {
            QTest::qWait(20);
            shot = window.screen()->grabWindow(window.winId()).toImage();
        } while (!deadline.hasExpired() &&
                 (shot.pixelColor(origin + QPoint(X - 1, Y + 50)) != kBlack ||
                  shot.pixelColor(origin + QPoint(0, H - 41)) != kDarkGrey));
        // The saved picture holds the whole window and is written before any pixel check, so it
        // exists even when a comparison fails.
        shot.save(outputPath(name));
        return shot.copy(QRect(origin, QSize(520, 306))).convertToFormat(QImage::Format_RGB32);
    }

    // QImage's == also compares formats, so this and shoot() both convert to RGB32.
    static QImage face(const QString &name)
    {
        return BitmapButton::loadFace(name).toImage().convertToFormat(QImage::Format_RGB32);
    }

    // A failed check returns from this helper only; the calling test carries on, already marked as
    // failed.
    static void checkLines(const QImage &client)
    {
        struct Pixel { int x, y; QColor colour; };
        // Neighbouring pixels pin an edge to its exact column: at Y - 10, X + 108 is dark grey, X
        // + 109 black and X + 110 white, so a shift of one pixel to the right puts dark grey where
        // black is expected.
        const Pixel pixels[] = {
            {X - 1, Y + 50, kBlack},          {200, Y - 18, kBlack},
            {W - 8, Y - 10, kBlack},          {W - 6, Y + 100, kWhite},
            {200, Y + LH + 1, kWhite},        {X - 2, Y + 100, kDarkGrey},
            {200, Y - 19, kDarkGrey},         {X + 108, Y - 10, kDarkGrey},
            {X + 109, Y - 10, kBlack},        {X + 110, Y - 10, kWhite},
            {X + 325, Y - 10, kDarkGrey},     {X, H - 100, kDarkGrey},
            {X + 253, H - 100, kWhite},       {W - 112, H - 100, kDarkGrey},
            {W - 6, H - 100, kWhite},         {0, H - 63, kWhite},
            {519, H - 63, kWhite},            {3, H - 50, kDarkGrey},
            {3 + W - 77, H - 50, kWhite},     {W - 69, H - 50, kDarkGrey},
            {W - 6, H - 50, kWhite},          {0, H - 41, kDarkGrey},
            {519, H - 41, kDarkGrey},         {200, H - 40, kLightGrey},
        };
        for (const Pixel &p : pixels) {
            if (client.pixelColor(p.x, p.y) != p.colour)
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is %3, not %4")
                                     .arg(p.x).arg(p.y)
                                     .arg(client.pixelColor(p.x, p.y).name(), p.colour.name())));
        }
        // The user zone shows MyName, the status zones "Ready." and "Batch".
        QVERIFY(hasInk(client, QRect(X + 1, H - 107, 252, 14)));
        // The rectangles stay between the edges tested above: 104 columns from W - 111 end at W -
        // 8, inside the lines at W - 112 and W - 6, so an edge cannot pass for text.
        QVERIFY(hasInk(client, QRect(W - 111, H - 107, 104, 14)));
        QVERIFY(hasInk(client, QRect(4, H - 59, W - 79, 15)));
        QVERIFY(hasInk(client, QRect(W - 68, H - 59, 61, 15)));
    }

    // Creates the file, then has _NameToEntry turn its DOS name into a List entry in place, inside
    // the 256-byte buffer. For letter.txt the path has 18 characters and 19 bytes are copied, the
    // terminator included. An empty string reports failure.
    std::string makeEntry(const QString &name)
    {
        QFile file(root_ + "/c/docs/" + name);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write("some text\n");
        file.close();
        std::array<char, 256> buffer{};
        const std::string path = "c:\\docs\\" + name.toStdString();
        std::memcpy(buffer.data(), path.c_str(), path.size() + 1);
        if (_NameToEntry(buffer.data()) != 1)
            return {};
        return buffer.data();
    }

private slots:
    void initTestCase() { QDir(root_).mkpath("c/docs"); }

    void emptyList()
    {
        MainWindow window;
        window.setupWindow();
        const QImage client = shoot(window, "vellora-face-empty.png");
        QVERIFY(!client.isNull());
        checkLines(client);
        QVERIFY(!hasInk(client, QRect(X + 2, Y + 2, 400, 100))); // the List is empty
        // The first tuple fixes the element type for the plain braces after it.
        for (const auto &[name, x, y] : {std::tuple{"ENCRYPTG", 0, 0}, {"DECRYPTG", 65, 0}, {"SIGNG", 130, 0},
                                         {"KEYMNGRU", 195, 0}, {"EXITU", 455, 0}, {"FINDU", 130, 257},
                                         {"REMOVEG", 260, 257}, {"CLEARG", 390, 257}}) {
            const QImage expected = face(QString::fromLatin1(name));
            QVERIFY2(client.copy(QRect(QPoint(x, y), expected.size())) == expected, name);
        }
    }

    void threeEntries()
    {
        MainWindow window;
        window.setupWindow();
        for (const char *name : {"letter.txt", "notes.doc", "plan.pgp"}) {
            const std::string entry = makeEntry(QString::fromLatin1(name));
            QVERIFY2(!entry.empty(), name);
            window.list()->appendEntry(entry);
        }
        const QImage client = shoot(window, "vellora-face-3.png");
        QVERIFY(!client.isNull());
        checkLines(client);
        // Entries in the List, under the "File" column and under "In".
        QVERIFY(hasInk(client, QRect(X + 1, Y + 1, 100, 14)));
        QVERIFY(hasInk(client, QRect(X + 333, Y + 1, 100, 14)));
        for (const auto &[name, x, y] : {std::tuple{"ENCRYPTU", 0, 0}, {"DECRYPTU", 65, 0}, {"SIGNU", 130, 0},
                                         {"REMOVEU", 260, 257}, {"CLEARU", 390, 257}}) {
            const QImage expected = face(QString::fromLatin1(name));
            QVERIFY2(client.copy(QRect(QPoint(x, y), expected.size())) == expected, name);
        }
    }
};

int main(int argc, char **argv)
{
    // Without a display there is nothing to grab from, so the program leaves before QApplication
    // is constructed.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return 77;
    FaceTestEnv env;
    QDir(env.path()).mkpath("c/pgp");
    QFile config(env.path() + "/c/pgp/config.txt");
    if (!config.open(QIODevice::WriteOnly))
        return 1;
    // checkLines expects ink in the user zone, which this name supplies.
    config.write("MyName = \"Key Holder <kh@example.org>\"\r\n");
    config.close();
    qputenv("PGPPATH", "c:\\pgp");
    qputenv("TZ", "UTC");
    QApplication app(argc, argv);
    FaceScreenTest test(env.path());
    return QTest::qExec(&test, argc, argv);
}
#include "tst_face_screen.moc"

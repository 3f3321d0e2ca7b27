// Under a real X server with a window manager: a DOS window titled "Pretty Good
// Privacy" showing a program's prompt, framed with its title bar, saved as
// doswindow-prompt.png in the build directory.
//
// The shared test display has no window manager (and must not get one), so the
// binary runs itself again on a private Xvfb of its own, where it starts twm.
#include "fixture.h"

#include "platform/dosfs/dosfs.h"
#include "platform/doswindow/DosWindow.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace platform::doswindow;
using namespace doswtest;

namespace {

// Set in the copy that runs on the private display.
constexpr const char *kPrivateDisplayVar = "VELLORA_DOSW_PRIVATE_DISPLAY";

const QStringList kTools = {"xvfb-run", "xauth", "twm", "import", "xdotool", "xprop"};

// Title colours are fixed here so the title bar can be told apart from the
// text in it; no default buttons or bindings, so only the name is drawn in
// the title colour.
constexpr const char *kTwmrc = R"(NoDefaults
RandomPlacement
NoGrabServer
NoTitleHighlight
TitleFont "fixed"
ResizeFont "fixed"
MenuFont "fixed"
IconFont "fixed"
IconManagerFont "fixed"
BorderWidth 2
Color
{
    BorderColor "#808080"
    TitleBackground "#000080"
    TitleForeground "#ffffff"
}
)";
const QRgb kTitleBackground = qRgb(0x00, 0x00, 0x80);
const QRgb kTitleForeground = qRgb(0xff, 0xff, 0xff);

struct Run {
    int code = -1;
    QByteArray out;
};

Run runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    Run r;
    if (!p.waitForStarted(30000) || !p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(5000);
        return r;
    }
    r.out = p.readAllStandardOutput();
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

QImage grabRoot(const QString &file)
{
    const Run r = runTool("import", {"-window", "root", file});
    return r.code == 0 ? QImage(file) : QImage();
}

// What the screenshot shows of the window: the title bar strip above the
// client and the client itself.
struct FrameCheck {
    int titleText = 0;     // title-colour pixels in the strip
    int titleLeft = 0, titleRight = -1;
    int titleBar = 0;      // title-background pixels in the strip
    int strip = 0;         // pixels in the strip (bar and frame borders)
    int clientLit = 0;     // light text pixels in the client
};

FrameCheck inspect(const QImage &img, const QRect &frame, const QRect &client)
{
    FrameCheck c;
    c.titleLeft = frame.right();
    const QRect strip = QRect(client.left(), frame.top(), client.width(), client.top() - frame.top())
                            .intersected(img.rect());
    c.strip = strip.width() * strip.height();
    for (int y = strip.top(); y <= strip.bottom(); ++y)
        for (int x = strip.left(); x <= strip.right(); ++x) {
            const QRgb px = img.pixel(x, y) & RGB_MASK;
            if (px == (kTitleForeground & RGB_MASK)) {
                ++c.titleText;
                c.titleLeft = std::min(c.titleLeft, x);
                c.titleRight = std::max(c.titleRight, x);
            } else if (px == (kTitleBackground & RGB_MASK)) {
                ++c.titleBar;
            }
        }
    const QRect body = client.intersected(img.rect());
    for (int y = body.top(); y <= body.bottom(); ++y)
        for (int x = body.left(); x <= body.right(); ++x)
            c.clientLit += qGray(img.pixel(x, y)) > 100;
    return c;
}

} // namespace

class DosWindowX11Test : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        setUpDesktop();
        platform::dosfs::reloadDriveMap();
        const QString rc = root().path() + "/twmrc";
        writeFile(rc, kTwmrc);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LC_ALL", "C"); // one charset, so the core "fixed" font covers it
        wm_.setProcessEnvironment(env);
        wm_.setProcessChannelMode(QProcess::ForwardedChannels);
        wm_.start("twm", {"-f", rc});
        QVERIFY2(wm_.waitForStarted(30000), "twm did not start");
    }

    void cleanupTestCase()
    {
        if (wm_.state() != QProcess::NotRunning) {
            wm_.terminate();
            if (!wm_.waitForFinished(10000)) {
                wm_.kill();
                wm_.waitForFinished(10000);
            }
        }
    }

    void framedPromptScreenshot()
    {
        writeFile(cPath("pgp/pgp.exe"), kStandInPgp, true);
        QVERIFY(platform::dosfs::changeDirectory("c:\\pgp"));
        DosWindow w("Pretty Good Privacy", true);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.run("c:\\pgp\\pgp.exe -prompt");
        QTRY_VERIFY_WITH_TIMEOUT(w.terminal().screenText().contains("Enter pass phrase:"), 30000);
        QCOMPARE(w.windowTitle(), QString("Pretty Good Privacy"));

        // Framed by the window manager: a title bar above the client.
        QTRY_VERIFY_WITH_TIMEOUT(w.frameGeometry().top() < w.geometry().top(), 30000);
        QVERIFY(wm_.state() == QProcess::Running);

        // The server knows the window by exactly that name.
        const QString wid = QString::number(w.winId());
        const Run found = runTool("xdotool", {"search", "--sync", "--name", "^Pretty Good Privacy$"});
        QCOMPARE(found.code, 0);
        QVERIFY2(found.out.split('\n').contains(wid.toLatin1()), found.out.constData());
        for (const char *prop : {"WM_NAME", "_NET_WM_NAME"}) {
            const Run p = runTool("xprop", {"-id", wid, "-notype", prop});
            QCOMPARE(p.code, 0);
            QCOMPARE(p.out.trimmed(), QByteArray(prop) + " = \"Pretty Good Privacy\"");
        }

        // The screen shows the title drawn in its bar and the prompt in the
        // client; both arrive asynchronously, so look until they are there.
        const QString rawFile = root().path() + "/root.png";
        QImage shot;
        FrameCheck c;
        QRect frame, client;
        QDeadlineTimer deadline(30000);
        do {
            QTest::qWait(50);
            frame = w.frameGeometry();
            client = w.geometry();
            shot = grabRoot(rawFile);
            QVERIFY2(!shot.isNull(), "import -window root failed");
            c = inspect(shot, frame, client);
        } while ((c.titleText < 60 || c.titleBar <= c.strip / 2 || c.clientLit <= 50)
             && !deadline.hasExpired());

        // Keep the window, also when it fails, with its border and title.
        const QRect keep = frame.adjusted(-2, -2, 2, 2).intersected(shot.rect());
        const QString out = qEnvironmentVariable("VELLORA_BUILD_DIR", ".") + "/doswindow-prompt.png";
        QVERIFY(shot.copy(keep).save(out));

        // Title text, not an empty or garbled bar: many text pixels spread over
        // the width of a 19-character name, on a bar of the title colour.
        QVERIFY2(c.titleText >= 60, qPrintable(QString("title text pixels: %1").arg(c.titleText)));
        const int spread = c.titleRight - c.titleLeft + 1;
        QVERIFY2(spread >= 19 * 4 && spread < client.width() / 2,
                 qPrintable(QString("title text spans %1 px").arg(spread)));
        QVERIFY2(c.titleBar > c.strip / 2,
                 qPrintable(QString("title bar pixels: %1 of %2").arg(c.titleBar).arg(c.strip)));
        QVERIFY2(c.clientLit > 50, qPrintable(QString("lit client pixels: %1").arg(c.clientLit)));

        QTest::keyClicks(&w, "x");
        QTest::keyClick(&w, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(w.session().isFinished(), 30000);
    }

private:
    QProcess wm_;
};

int main(int argc, char **argv)
{
    if (!std::getenv("DISPLAY"))
        return 77; // no X server: skipped
    if (!std::getenv(kPrivateDisplayVar)) {
        for (const QString &tool : kTools)
            if (QStandardPaths::findExecutable(tool).isEmpty()) {
                std::fprintf(stderr, "skipped: %s is not installed\n", qPrintable(tool));
                return 77;
            }
        // Again, on a display of its own (xvfb-run -a picks a free number).
        ::setenv(kPrivateDisplayVar, "1", 1);
        std::vector<char *> args = {const_cast<char *>("xvfb-run"), const_cast<char *>("-a"),
                                    const_cast<char *>("-s"),
                                    const_cast<char *>("-screen 0 1024x768x24")};
        // Our own path, not argv[0], which need not name a file.
        std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        args.push_back(self.data());
        args.insert(args.end(), argv + 1, argv + argc);
        args.push_back(nullptr);
        ::execvp("xvfb-run", args.data());
        std::perror("xvfb-run");
        return 1;
    }
    setUpDesktop();
    QApplication app(argc, argv);
    DosWindowX11Test test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_doswindow_x11.moc"

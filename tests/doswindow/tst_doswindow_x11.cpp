// Under a real X server: a DOS window titled "Pretty Good Privacy" showing a
// program's prompt, saved as doswindow-prompt.png in the build directory.
#include "fixture.h"

#include "platform/dosfs/dosfs.h"
#include "platform/doswindow/DosWindow.h"

#include <QScreen>
#include <QtTest>

#include <cstdlib>

using namespace platform::doswindow;
using namespace doswtest;

class DosWindowX11Test : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        setUpDesktop();
        platform::dosfs::reloadDriveMap();
    }

    void promptScreenshot()
    {
        writeFile(cPath("pgp/pgp.exe"), kStandInPgp, true);
        QVERIFY(platform::dosfs::changeDirectory("c:\\pgp"));
        DosWindow w("Pretty Good Privacy", true);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.run("c:\\pgp\\pgp.exe -prompt");
        QTRY_VERIFY_WITH_TIMEOUT(w.terminal().screenText().contains("Enter pass phrase:"), 30000);
        QCOMPARE(w.windowTitle(), QString("Pretty Good Privacy"));
        QTest::qWait(100); // let the last paint reach the server
        const QPixmap shot = w.screen()->grabWindow(w.winId());
        QVERIFY(!shot.isNull());
        // Text pixels in the default light grey on black.
        const QImage img = shot.toImage();
        int lit = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                lit += qGray(img.pixel(x, y)) > 100;
        QVERIFY(lit > 50);
        const QString out = qEnvironmentVariable("VELLORA_BUILD_DIR", ".") + "/doswindow-prompt.png";
        QVERIFY(shot.save(out));
        QTest::keyClicks(&w, "x");
        QTest::keyClick(&w, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(w.session().isFinished(), 30000);
    }
};

int main(int argc, char **argv)
{
    if (!std::getenv("DISPLAY"))
        return 77; // no X server: skipped
    setUpDesktop();
    QApplication app(argc, argv);
    DosWindowX11Test test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_doswindow_x11.moc"

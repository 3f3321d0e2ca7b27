// The help viewer's window: anchors, links, Contents and Back, and a screenshot.
#include "HelpViewer.h"
#include "testenv.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>

// Drives a real HelpViewer with mouse and keys and judges where it went by the text of its top
// line. The tests open a document before showing the window, then act through click() and press()
// and wait in atTop() for the result. Each test makes its own viewer, so no history passes from
// one to the next.
class ViewerTest : public QObject {
    Q_OBJECT

    QString helpFile(const char *name)
    {
        return QStringLiteral(HELP_DIR "/") + name;
    }

    static bool atTop(HelpViewer &v, const QString &heading)
    {
        // Handles events while it waits, up to ten seconds, so scrolling and layout can finish.
        // The result is returned for the caller to check.
        return QTest::qWaitFor([&] { return v.topLineText() == heading; }, 10000);
    }

    static void click(HelpViewer &v, const QString &text)
    {
        // The first occurrence on the screen, not above it.
        QTextCursor top = v.browser()->cursorForPosition(QPoint(0, 0));
        QTextCursor found = v.browser()->document()->find(text, top);
        // A failure here is recorded but leaves only this helper; the calling test goes on to its
        // next step.
        QVERIFY2(!found.isNull(), qPrintable(text));
        QTextCursor middle(found);
        // Aims at the middle of the text, so a match from 100 to 120 is clicked at 110, well
        // inside the link and not on its edge.
        middle.setPosition((found.selectionStart() + found.selectionEnd()) / 2);
        // The rectangle is in viewport coordinates, which is why the click goes to the viewport
        // and not to the browser.
        QRect r = v.browser()->cursorRect(middle);
        QTest::mouseClick(v.browser()->viewport(), Qt::LeftButton, {}, r.center());
    }

    static void press(HelpViewer &v, const QString &actionText)
    {
        auto *bar = v.findChild<QToolBar *>();
        for (QAction *a : bar->actions()) {
            // The text is compared with its ampersand, so callers write "&Back" and not "Back".
            if (a->text() == actionText) {
                // A disabled button would swallow the click, and the failure would only show up
                // later as a wrong heading.
                QVERIFY(a->isEnabled());
                QTest::mouseClick(bar->widgetForAction(a), Qt::LeftButton);
                return;
            }
        }
        QFAIL(qPrintable("no button " + actionText));
    }

private slots:
    // Qt Test runs the function of the same name without "_data" once for each row, and the row's
    // name appears in its messages.
    void opensEachContextAtItsHeading_data()
    {
        QTest::addColumn<QString>("anchor");
        QTest::addColumn<QString>("heading");
        QTest::newRow("302") << "context-302" << "PGP Startup Guide";
        QTest::newRow("301") << "context-301" << "Trouble Shooting & Tips";
        QTest::newRow("300") << "context-300" << "Automation Guide";
        QTest::newRow("contents") << "contents" << "Vellora Help: Contents";
    }
    void opensEachContextAtItsHeading()
    {
        QFETCH(QString, anchor);
        QFETCH(QString, heading);
        HelpViewer viewer;
        QVERIFY(viewer.open(helpFile("VELLORA.HLP"), anchor));
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        // On failure the message shows the line that was on top instead.
        QVERIFY2(atTop(viewer, heading), qPrintable(viewer.topLineText()));
        QCOMPARE(viewer.windowTitle(), QString("Vellora Help"));
    }

    void screenshotAtTheStartupGuide()
    {
        HelpViewer viewer;
        QVERIFY(viewer.open(helpFile("VELLORA.HLP"), "context-302"));
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        QVERIFY(atTop(viewer, "PGP Startup Guide"));
        // Declared outside the lambda so that the last picture taken is still there for the checks
        // below.
        QImage shot;
        // Painted once it shows more than one colour.
        QVERIFY(QTest::qWaitFor([&] {
            // Taken from the screen and not rendered from the widget, so it shows what was really
            // painted.
            shot = viewer.screen()->grabWindow(viewer.winId()).toImage();
            // The centre pixel is compared with a grid of every seventh pixel each way. An evenly
            // filled window has no difference and is grabbed again.
            QRgb first = shot.pixel(shot.width() / 2, shot.height() / 2);
            for (int y = 0; y < shot.height(); y += 7)
                for (int x = 0; x < shot.width(); x += 7)
                    if (shot.pixel(x, y) != first)
                        return true;
            return false;
        }, 10000));
        // The picture is in device pixels: a window of 400x300 at a ratio of 2 gives 800x600.
        QCOMPARE(shot.size(), viewer.size() * viewer.devicePixelRatio());
        // On other platforms the picture is checked but not saved.
        if (QGuiApplication::platformName() == "xcb") {
            QString out = QString::fromLocal8Bit(qgetenv("VELLORA_BUILD_DIR")) + "/winhelp-302.png";
            QVERIFY(shot.save(out));
        }
    }

    void linksContentsAndBack()
    {
        HelpViewer viewer;
        QVERIFY(viewer.open(helpFile("VELLORA.HLP"), "contents"));
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        QVERIFY(atTop(viewer, "Vellora Help: Contents"));
        click(viewer, "Trouble Shooting & Tips");
        QVERIFY2(atTop(viewer, "Trouble Shooting & Tips"), qPrintable(viewer.topLineText()));
        // Back has to return to the place left by the link, here the top of the contents.
        press(viewer, "&Back");
        QVERIFY2(atTop(viewer, "Vellora Help: Contents"), qPrintable(viewer.topLineText()));
        click(viewer, "PGP Startup Guide");
        QVERIFY(atTop(viewer, "PGP Startup Guide"));
        press(viewer, "&Contents");
        QVERIFY(atTop(viewer, "Vellora Help: Contents"));

        // The same from the keyboard.
        click(viewer, "Automation Guide");
        QVERIFY(atTop(viewer, "Automation Guide"));
        // The shortcuts are matched in the active window, so the keys must wait until it has the
        // focus.
        viewer.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&viewer));
        QTest::keyClick(&viewer, Qt::Key_B, Qt::AltModifier);
        QVERIFY(atTop(viewer, "Vellora Help: Contents"));
        click(viewer, "Automation Guide");
        QVERIFY(atTop(viewer, "Automation Guide"));
        QTest::keyClick(&viewer, Qt::Key_C, Qt::AltModifier);
        QVERIFY(atTop(viewer, "Vellora Help: Contents"));

        // A link to the other help document opens it, titled from its own <title>.
        click(viewer, "How to use this help viewer");
        // The title is awaited first because it tells the two documents apart.
        QVERIFY(QTest::qWaitFor([&] { return viewer.windowTitle() == "How to Use Help"; }, 10000));
        QVERIFY(atTop(viewer, "How to Use Help"));
        press(viewer, "&Back");
        // Going back crosses from one document to the other, so the title has to change back too.
        QVERIFY(QTest::qWaitFor([&] { return viewer.windowTitle() == "Vellora Help"; }, 10000));
    }

    void refusesAMissingFile()
    {
        HelpViewer viewer;
        QVERIFY(!viewer.open(helpFile("NOSUCH.HLP")));
        // The directory exists but is no document, so a test for existence alone would not be
        // enough.
        QVERIFY(!viewer.open(QStringLiteral(HELP_DIR)));
    }
};

int main(int argc, char **argv)
{
    // With xcb and no display, QApplication would end the process with an error. Leaving before it
    // is built gives the caller a distinct status, 77, instead.
    if (qgetenv("QT_QPA_PLATFORM") == "xcb" && qgetenv("DISPLAY").isEmpty())
        return 77;
    // Comes before QApplication so that Qt and the viewer see the private directories from the
    // start.
    desk2::isolate();
    QApplication app(argc, argv);
    ViewerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "viewer_test.moc"

// The installer's window and pages as drawn: sizes, the places of the pictures and
// buttons with their ids, the teal window, and the progress bar's fill.
#include "CompletePage.h"
#include "Distribution.h"
#include "DestinationPage.h"
#include "InstallWindow.h"
#include "InstallingPage.h"
#include "WelcomePage.h"

#include "platform/dosfs/dosfs.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Finds a button by the dialog id kept in its ctlId property. A button without that property
// counts as id 0, so only nonzero ids are worth looking up.
QPushButton *button(QWidget *page, int id)
{
    for (QPushButton *b : page->findChildren<QPushButton *>())
        if (b->property("ctlId").toInt() == id)
            return b;
    return nullptr;
}

// The three large pages: 530 x 355, the picture at (22, 18), buttons 87 x 25 on y = 300.
void expectLargePage(QWidget *page, std::initializer_list<std::pair<int, int>> buttons)
{
    EXPECT_EQ(page->size(), QSize(530, 355));
    // Pictures, fields and labels are found by their object names, so renaming one in a page
    // breaks these tests even if the page looks the same.
    auto *picture = page->findChild<QLabel *>("picture");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->geometry(), QRect(22, 18, 138, 258));
    EXPECT_FALSE(picture->pixmap().isNull());
    // Each pair is a button's id and its left edge; the other three numbers are common to all
    // large pages.
    for (auto [id, x] : buttons) {
        QPushButton *b = button(page, id);
        ASSERT_TRUE(b) << "button " << id;
        EXPECT_EQ(b->geometry(), QRect(x, 300, 87, 25)) << "button " << id;
    }
    // The loop above proves that the expected buttons exist; the count proves that there are no
    // others.
    EXPECT_EQ(page->findChildren<QPushButton *>().size(), static_cast<qsizetype>(buttons.size()));
}

} // namespace

// The pages alone: no distribution beside the test.
std::span<const install::DistFile> install::distribution() { return {}; }

// The pages are built without a parent and never shown, so what is checked is the geometry their
// constructors set.
TEST(Pages, LayoutAndIds)
{
    install::WelcomePage welcome(nullptr);
    expectLargePage(&welcome, {{1, 321}, {2, 422}});
    EXPECT_EQ(button(&welcome, 1)->text(), "&Next >");
    EXPECT_TRUE(button(&welcome, 1)->isDefault());

    install::DestinationPage destination(nullptr, 0);
    // Button 3 ends where button 1 begins, 234 + 87 = 321, while button 2 stands apart after a gap
    // of 14 pixels.
    expectLargePage(&destination, {{3, 234}, {1, 321}, {2, 422}});
    auto *field = destination.findChild<QLineEdit *>("destination");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->property("ctlId").toInt(), 100);
    EXPECT_EQ(field->text(), "c:\\vellora");
    EXPECT_EQ(field->maxLength(), 128);

    install::CompletePage complete(nullptr, true);
    expectLargePage(&complete, {{1, 422}});
    EXPECT_EQ(button(&complete, 1)->text(), "&Finish");
    // isHidden reports whether the label itself was hidden. isVisible would be false for both
    // pages here, since neither is on the screen.
    EXPECT_FALSE(complete.findChild<QLabel *>("warning")->isHidden());
    install::CompletePage quiet(nullptr, false);
    EXPECT_TRUE(quiet.findChild<QLabel *>("warning")->isHidden());
}

TEST(Pages, InstallingPageFillsItsBarInDarkRed)
{
    install::InstallingPage page(nullptr);
    EXPECT_EQ(page.size(), QSize(250, 130));
    EXPECT_EQ(page.findChild<QLabel *>("installBitmap")->geometry().topLeft(), QPoint(20, 15));
    EXPECT_EQ(page.findChild<QLabel *>("status")->geometry().topLeft(), QPoint(70, 24));
    EXPECT_EQ(page.findChild<QLabel *>("toLabel")->geometry().topLeft(), QPoint(20, 50));
    EXPECT_EQ(page.findChild<QLabel *>("target")->geometry().topLeft(), QPoint(70, 50));
    // The second argument decides whether the "to" label is shown; a step that has no target file
    // passes false.
    page.setTarget("Creating group and icons ...", false);
    EXPECT_TRUE(page.findChild<QLabel *>("toLabel")->isHidden());

    // Three pixels on the row y = 82 pin down the half-filled bar: x = 60 must be dark red, x =
    // 140 must not be any more, and x = 200 must still be white. A fill that ran too far or
    // stopped too early would miss one of them.
    page.setProgress(0.5);
    const QImage shot = page.grab().toImage();
    EXPECT_EQ(shot.pixelColor(60, 82), QColor(128, 0, 0));   // within the first half
    EXPECT_EQ(shot.pixelColor(200, 82), QColor(Qt::white));  // beyond it
    EXPECT_NE(shot.pixelColor(20 + 120, 82), QColor(128, 0, 0));
}

TEST(Pages, WindowIsTealWithTheTitle)
{
    install::InstallWindow window;
    window.resize(800, 600);
    // grab paints the window into an image without showing it, so the colours can be read pixel by
    // pixel.
    const QImage shot = window.grab().toImage();
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(0, 128, 128));
    EXPECT_EQ(shot.pixelColor(700, 500), QColor(0, 128, 128));
    const QImage title(":/install/TITLE.png");
    ASSERT_EQ(title.size(), QSize(420, 50));
    // The title picture is drawn with its corner at (20, 15), so its own pixel (200, 3) has to
    // turn up in the window at (220, 18).
    EXPECT_EQ(shot.pixelColor(20 + 200, 15 + 3), title.pixelColor(200, 3));
    EXPECT_EQ(window.windowTitle(), "Vellora 1.4d Installation");
}

// The completion page's warning is due unless PGPPATH and TZ are set and pgp.exe in
// the PGP directory can be read.
TEST(Pages, PgpWarningRule)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("pgp"));
    // An empty file is enough, because the rule asks whether pgp.exe can be read and not what is
    // in it.
    QFile exe(dir.filePath("pgp/pgp.exe"));
    ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
    exe.close();
    // Drive C: is pointed at the temporary directory first and the map is reloaded after that, so
    // that c:\pgp leads to the file made above.
    qputenv("VELLORA_DRIVES", ("C=" + dir.path()).toUtf8());
    platform::dosfs::reloadDriveMap();
    struct Case {
        const char *pgpPath; // nullptr: unset
        const char *tz;
        bool installed;
    } cases[] = {
        {"c:\\pgp", "UTC", true},
        {"c:\\pgp\\", "UTC", true},
        {nullptr, "UTC", false},
        {"c:\\pgp", nullptr, false},
        {"", "UTC", false},
        {"c:\\nopgp", "UTC", false},
    };
    // The table shows that a trailing backslash makes no difference, that an empty PGPPATH counts
    // like an unset one, and that a directory without pgp.exe does not do. Both variables are set
    // or removed in every round, so no case inherits a value from the one before.
    for (const Case &c : cases) {
        c.pgpPath ? qputenv("PGPPATH", c.pgpPath) : qunsetenv("PGPPATH");
        c.tz ? qputenv("TZ", c.tz) : qunsetenv("TZ");
        EXPECT_EQ(install::pgpInstalled(), c.installed) << (c.pgpPath ? c.pgpPath : "(unset)") << " "
                                                        << (c.tz ? c.tz : "(unset)");
    }
}

int main(int argc, char **argv)
{
    // The test has its own main because Qt needs a QApplication before the first widget is made,
    // and it has to live until the last test is over.
    QApplication app(argc, argv);
    // Registers the pictures explicitly. Resources linked in from a static library are otherwise
    // not sure to be registered, and the pixmaps would then be null.
    Q_INIT_RESOURCE(install);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

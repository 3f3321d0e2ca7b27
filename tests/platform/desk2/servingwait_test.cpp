// A program that waits for another program's window keeps painting and serving its
// windows meanwhile, but what a person does to them is dropped.
#include "platform/windows/windows.h"
#include "testenv.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <sys/resource.h>

using namespace platform::windows;

namespace {

struct Regwin : desk2::Child {
    explicit Regwin(const std::string &title) : Child({REGWIN_PATH, title}) {}
};

class Probe : public QWidget {
public:
    int paints = 0;
    int presses = 0;
    int closes = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
    void mousePressEvent(QMouseEvent *) override { ++presses; }
    void closeEvent(QCloseEvent *event) override
    {
        ++closes;
        event->ignore();
    }
};

void postClick(QWidget *w)
{
    const QPointF at(5, 5);
    QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonPress, at, w->mapToGlobal(at),
                                                   Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
}

long cpuMicroseconds()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec * 1000000L + u.ru_utime.tv_usec + u.ru_stime.tv_sec * 1000000L +
           u.ru_stime.tv_usec;
}

} // namespace

TEST(ServingWait, PaintsButTakesNoInput)
{
    Probe probe;
    probe.resize(100, 100);
    probe.show();
    QCoreApplication::processEvents();
    Regwin helper("Pretty Good Privacy");
    ASSERT_TRUE(helper.expect("ready"));
    ASSERT_TRUE(waitForTitle("Pretty Good Privacy", true, helper.pid(), 20000));

    const int paintsBefore = probe.paints;
    QTimer::singleShot(100, &probe, [&] {
        probe.update();
        postClick(&probe);
        QCoreApplication::postEvent(&probe, new QCloseEvent);
    });
    QTimer::singleShot(1000, [] { postClose(findWindow("Pretty Good Privacy")); });
    const long cpu = cpuMicroseconds();
    EXPECT_TRUE(waitForTitleServing("Pretty Good Privacy", false, 0, 20000));
    EXPECT_LT(cpuMicroseconds() - cpu, 200000L) << "microseconds of CPU for a one-second wait";
    EXPECT_GT(probe.paints, paintsBefore);
    EXPECT_EQ(probe.presses, 0);
    EXPECT_EQ(probe.closes, 0);
    EXPECT_FALSE(servingWait());

    // Afterwards input reaches the window again.
    postClick(&probe);
    QCoreApplication::processEvents();
    EXPECT_EQ(probe.presses, 1);
}

// A close another program posts meanwhile is not lost: it is carried out once the
// wait has ended, as a posted message was.
TEST(ServingWait, APostedCloseWaitsItsTurn)
{
    Probe probe;
    probe.setWindowTitle("Waiting Probe");
    registerWindow(&probe);
    probe.show();
    QCoreApplication::processEvents();
    Regwin helper("Pretty Good Privacy");
    ASSERT_TRUE(helper.expect("ready"));
    ASSERT_TRUE(waitForTitle("Pretty Good Privacy", true, helper.pid(), 20000));

    int closesDuringWait = -1;
    QTimer::singleShot(100, [] { postClose(findWindow("Waiting Probe")); });
    QTimer::singleShot(800, [&] {
        closesDuringWait = probe.closes;
        postClose(findWindow("Pretty Good Privacy"));
    });
    EXPECT_TRUE(waitForTitleServing("Pretty Good Privacy", false, 0, 20000));
    EXPECT_EQ(closesDuringWait, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(probe.closes, 1);
}

// The wait ends at once when the window's program has ended (it never came).
TEST(ServingWait, EndsWhenTheProgramHasEnded)
{
    desk2::Child ended({"/bin/true"});
    const pid_t pid = ended.pid();
    ASSERT_TRUE(ended.wait());
    EXPECT_FALSE(waitForTitleServing("Pretty Good Privacy", true, pid, 20000));
}

int main(int argc, char **argv)
{
    desk2::isolate();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

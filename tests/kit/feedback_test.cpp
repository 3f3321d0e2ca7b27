#include "desktop.h"
#include "fixture.h"

#include <QFile>
#include <QGuiApplication>
#include <QPixmap>

#include <sys/wait.h>

#include <chrono>
#include <cstring>

namespace {

using Feedback = KitTest;

TEST_F(Feedback, ParkMillerSequence)
{
    _SetRndSeed(0); // the internal seed 1
    EXPECT_EQ(kit::rndSeed(), 1);
    EXPECT_EQ(_Rnd(), 16807);
    EXPECT_EQ(_Rnd(), 282475249);
    EXPECT_EQ(_Rnd(), 1622650073);

    struct Case {
        int32_t seed;
        int32_t internal;
    };
    for (const Case &c : {Case{1, 2}, Case{2147483646, 1}, Case{2147483645, 2147483646},
                          Case{-5, -4}, Case{INT32_MIN, -1}, Case{INT32_MAX, 2}}) {
        _SetRndSeed(c.seed);
        EXPECT_EQ(kit::rndSeed(), c.internal) << c.seed;
    }
    // Seeds in range stay in range; the 10,000th value of seed 1 is the classic check.
    _SetRndSeed(0);
    int32_t v = 0;
    for (int i = 0; i < 10000; ++i) {
        v = _Rnd();
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 2147483646);
    }
    EXPECT_EQ(v, 1043618065);
}

// One _Rnd() in another process (the C test program) under the same runtime directory.
long rndInAnotherProcess()
{
    FILE *p = ::popen(KIT_ABI_PATH " rnd", "r");
    if (!p)
        return -1;
    long v = -1;
    if (std::fscanf(p, "%ld", &v) != 1)
        v = -2;
    ::pclose(p);
    return v;
}

TEST_F(Feedback, SeedSharedAcrossProcesses)
{
    // The first process to use the library starts unseeded.
    EXPECT_EQ(rndInAnotherProcess(), 2147483647);
    _SetRndSeed(0);
    EXPECT_EQ(_Rnd(), 16807);
    // While this process has it, another one continues the same sequence.
    EXPECT_EQ(rndInAnotherProcess(), 282475249);
    EXPECT_EQ(_Rnd(), 1622650073);
}

TEST_F(Feedback, WaitCursorAdvancesAtMostOnceASecond)
{
    using clock = std::chrono::steady_clock;
    // Many calls: the frame moves only when a new second has begun.
    int changes = 0;
    int frame = kit::waitCursorFrame();
    const auto start = clock::now();
    while (clock::now() - start < std::chrono::milliseconds(2500)) {
        _WaitCursor();
        if (kit::waitCursorFrame() != frame) {
            ++changes;
            EXPECT_EQ(kit::waitCursorFrame(), (frame + 1) % 14);
            frame = kit::waitCursorFrame();
        }
    }
    EXPECT_GE(changes, 2);
    EXPECT_LE(changes, 4);
}

TEST_F(Feedback, CursorFramesAndSoundsWithAnApplication)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int argc = 1;
    char arg0[] = "kit_test";
    char *argv[] = {arg0, nullptr};
    QGuiApplication app(argc, argv);
    // The desktop library is found, and with an application but no widgets no box is asked.
    ASSERT_NE(kit::desktop(), nullptr);
    EXPECT_FALSE(kit::desktop()->canAsk());
    for (int i = 0; i < 15; ++i) {
        // Each frame is a real 32x32 image.
        QPixmap frame(QStringLiteral(":/vellkit/CUR%1.png").arg(i % 14 + 1));
        EXPECT_EQ(frame.size(), QSize(32, 32));
    }
    _WaitCursor(); // makes the cursors and sets one
    // Playback without an audio device neither blocks nor fails the call; the sound
    // module beside the program is found.
    EXPECT_EQ(_PlayClick(), 1);
    EXPECT_EQ(_PlayWind(), 1);
    EXPECT_EQ(WEP(0), 1);
}

TEST(Resources, WaveImages)
{
    struct Case {
        const char *name;
        uint16_t bits;
        uint32_t bytes;
    };
    for (const Case &c : {Case{"CLICK", 8, 737}, Case{"WIND", 16, 17486}}) {
        QFile f(QStringLiteral(":/vellkit/%1.wav").arg(c.name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.name;
        const QByteArray w = f.readAll();
        auto u16 = [&](int at) { uint16_t v; std::memcpy(&v, w.constData() + at, 2); return v; };
        auto u32 = [&](int at) { uint32_t v; std::memcpy(&v, w.constData() + at, 4); return v; };
        EXPECT_EQ(w.left(4), "RIFF");
        EXPECT_EQ(u32(4), static_cast<uint32_t>(w.size() - 8));
        EXPECT_EQ(w.mid(8, 8), "WAVEfmt ");
        EXPECT_EQ(u16(20), 1);         // PCM
        EXPECT_EQ(u16(22), 1);         // mono
        EXPECT_EQ(u32(24), 22050u);
        EXPECT_EQ(u16(34), c.bits);
        EXPECT_EQ(w.mid(36, 4), "data");
        EXPECT_EQ(u32(40), c.bytes);
    }
}

} // namespace

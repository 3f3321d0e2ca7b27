// The window registry across real processes.
#include "platform/base/paths.h"
#include "platform/windows/registry.h"
#include "platform/windows/windows.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>

using namespace platform::windows;

namespace {

// Runs the helper program whose windows these tests look up. A test steers it through Child's
// pipes and looks at the same windows through the registry calls, so its checks cross a process
// boundary. Child's destructor kills a helper that is still running, so its windows do not outlive
// a test that an ASSERT ends early.
struct Regwin : desk2::Child {
    // The path goes in front because Child executes its first argument. The lambda changes the
    // by-value parameter before Child is built, so callers pass only options and titles.
    explicit Regwin(std::vector<std::string> args)
        : Child([&] { args.insert(args.begin(), REGWIN_PATH); return args; }())
    {
    }
    // The helper prints this after registering and showing its windows, so a lookup made
    // afterwards does not come too early.
    bool ready() { return expect("ready").has_value(); }
};

TEST(Registry, FindsTheExactTitleOnly)
{
    Regwin helper({ "Vellora 1.4d" });
    ASSERT_TRUE(helper.ready());
    Hwnd hwnd = findWindow("Vellora 1.4d");
    ASSERT_NE(hwnd, 0u);
    EXPECT_TRUE(isWindow(hwnd));
    EXPECT_EQ(windowProcess(hwnd), helper.pid());
    // Near misses: a shorter prefix, another case, a blank after or before, a single word, and
    // nothing. A lookup that trims, folds case or matches prefixes fails on one of them.
    for (const char *other : { "Vellora 1.4", "vellora 1.4d", "Vellora 1.4d ", " Vellora 1.4d", "Vellora", "" })
        EXPECT_EQ(findWindow(other), 0u) << '"' << other << '"';
}

TEST(Registry, FollowsTitleChanges)
{
    Regwin helper({ "Key Manager" });
    ASSERT_TRUE(helper.ready());
    Hwnd before = findWindow("Key Manager");
    ASSERT_NE(before, 0u);
    helper.send("title 0 PGP Configuration");
    // The title changes in the other process, so the lookups below must wait for its answer.
    ASSERT_TRUE(helper.expect("retitled 0"));
    EXPECT_EQ(findWindow("Key Manager"), 0u);
    // The handle belongs to the window and not to its title, so it survives the change.
    EXPECT_EQ(findWindow("PGP Configuration"), before);
}

TEST(Registry, AClosedOrDestroyedWindowIsGone)
{
    // Two windows, because a Qt program quits by default when its last visible window closes. Beta
    // keeps the helper running while Alpha is hidden.
    Regwin helper({ "Alpha", "Beta" });
    ASSERT_TRUE(helper.ready());
    // Closed but kept: gone while hidden, back when shown again.
    helper.send("keep 0");
    // The close must not be sent before this answer, or the window would still be deleted on
    // closing and "show 0" would find nothing to show.
    ASSERT_TRUE(helper.expect("done keep 0"));
    ASSERT_TRUE(postClose(findWindow("Alpha")));
    ASSERT_TRUE(waitForTitle("Alpha", false, helper.pid(), 20000));
    helper.send("show 0");
    ASSERT_TRUE(helper.expect("done show 0"));
    EXPECT_NE(findWindow("Alpha"), 0u);
    // Destroyed without a close.
    helper.send("delete 1");
    ASSERT_TRUE(helper.expect("done delete 1"));
    EXPECT_EQ(findWindow("Beta"), 0u);
    EXPECT_NE(findWindow("Alpha"), 0u);
}

TEST(Registry, RequestsAreCarriedOutInTheOtherProcess)
{
    Regwin helper({ "--minimized", "Alpha", "Beta" });
    ASSERT_TRUE(helper.ready());
    // The helper reports window 0 before window 1, so this line also tells that Alpha has been
    // reported.
    ASSERT_TRUE(helper.expect("state 1 min=1"));
    Hwnd alpha = findWindow("Alpha"), beta = findWindow("Beta");
    ASSERT_NE(alpha, 0u);
    ASSERT_NE(beta, 0u);

    ASSERT_TRUE(showNormal(alpha));
    // The request is carried out in the helper's own time, so the effect is read from its reports.
    // expect() compares only the start of a line and skips the states passed through on the way.
    EXPECT_TRUE(helper.expect("state 0 min=0 top=0 active=1 visible=1 size=300x200"));

    // Activating Beta takes the focus from Alpha, so that bringToFront below has something to
    // change.
    ASSERT_TRUE(showNormal(beta));
    EXPECT_TRUE(helper.expect("state 1 min=0 top=0 active=1"));
    ASSERT_TRUE(bringToFront(alpha));
    EXPECT_TRUE(helper.expect("state 0 min=0 top=0 active=1"));

    // Topmost on and off, keeping the window's size.
    ASSERT_TRUE(setTopmost(alpha, true));
    EXPECT_TRUE(helper.expect("state 0 min=0 top=1"));
    ASSERT_TRUE(setTopmost(alpha, false));
    // The whole line is kept because the size stands behind the fields that the prefix covers.
    auto off = helper.expect("state 0 min=0 top=0");
    ASSERT_TRUE(off);
    EXPECT_NE(off->find("size=300x200"), std::string::npos) << *off;

    ASSERT_TRUE(postClose(beta));
    EXPECT_TRUE(helper.expect("closed 1"));
    EXPECT_TRUE(waitForTitle("Beta", false, 0, 20000));
    EXPECT_NE(findWindow("Alpha"), 0u);

    // The last window closed ends the program, and its entries go with it.
    ASSERT_TRUE(postClose(alpha));
    // Waiting collects the child, so the checks below meet a handle whose process is entirely
    // gone. Each request must then report failure.
    auto status = helper.wait();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_FALSE(isWindow(alpha));
    EXPECT_FALSE(postClose(alpha));
    EXPECT_FALSE(bringToFront(alpha));
}

TEST(Registry, AKilledProcessNeverCounts)
{
    Regwin helper({ "Pretty Good Privacy" });
    ASSERT_TRUE(helper.ready());
    Hwnd hwnd = findWindow("Pretty Good Privacy");
    ASSERT_NE(hwnd, 0u);
    helper.kill(SIGKILL);
    // Not even reaped yet: a zombie is no window.
    ASSERT_TRUE(desk2::eventually([&] { return !isWindow(hwnd); }));
    EXPECT_EQ(findWindow("Pretty Good Privacy"), 0u);
    EXPECT_FALSE(setTopmost(hwnd, true));
    helper.reap();
    // Its entry and socket were cleaned up on the way.
    std::string dir = platform::runtimeDirectory();
    for (const auto &e : std::filesystem::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        EXPECT_EQ(name.find("-" + std::to_string(helper.pid()) + "-"), std::string::npos) << name;
    }
}

TEST(Registry, StaleAndBrokenEntriesNeverCount)
{
    std::string dir = platform::runtimeDirectory();
    // The true start time of this process. One more than it gives the first case a live pid with a
    // start that does not match: if it were 5000, the entry would say 5001.
    auto start = detail::processStartTime(::getpid());
    ASSERT_TRUE(start);
    struct Case { const char *name; std::string text; };
    const Case cases[] = {
        // The pid is alive but started at another time: a recycled pid.
        { "recycled",
          "pid " + std::to_string(::getpid()) + "\nstart " + std::to_string(*start + 1)
              + "\nserial 2147418113\nsocket \ntitle Stale" },
        { "dead", "pid 4194304\nstart 1\nserial 1\nsocket \ntitle Stale" },
        { "garbage", "title Stale" },
        { "negative", "pid -1\nstart 1\nserial 1\nsocket \ntitle Stale" },
    };
    int n = 0;
    for (const Case &c : cases) {
        std::string path = dir + "/win-fixture-" + std::to_string(n++);
        std::ofstream(path) << c.text;
        EXPECT_EQ(findWindow("Stale"), 0u) << c.name;
        EXPECT_FALSE(previousInstanceExists("Stale")) << c.name;
        // The recycled and dead entries are well formed, and the lookups above are expected to
        // delete them. The other two name no usable process, and the test makes no demand on their
        // files.
        if (std::string(c.name) != "garbage" && std::string(c.name) != "negative") {
            EXPECT_FALSE(std::filesystem::exists(path)) << c.name << " was not cleaned up";
        }
        // Removes what the lookups left, so that one case cannot affect the next. A path that is
        // already gone is no error here.
        std::filesystem::remove(path);
    }
}

TEST(Registry, EntryTitleIsKeptExactly)
{
    detail::Entry e;
    e.pid = 42;
    e.startTime = 99;
    e.serial = 7;
    e.socketPath = "/x/sock-42-99";
    // Titles that could upset a line-based format: an empty one, one that looks like other fields,
    // one with a line break inside, and blanks at both ends.
    for (const char *title : { "Vellora 1.4d", "", "title pid 3", "line\nbreak ", "  spaced  " }) {
        e.title = title;
        auto back = detail::parseEntry(detail::formatEntry(e));
        ASSERT_TRUE(back) << title;
        EXPECT_EQ(back->title, title);
        EXPECT_EQ(back->pid, 42);
        EXPECT_EQ(back->serial, 7u);
    }
}

TEST(Registry, WaitEndsAtOnceWhenTheProcessEnds)
{
    Regwin helper({ "Pretty Good Privacy" });
    ASSERT_TRUE(helper.ready());
    // Kills the helper 0.3 seconds into the wait, so the wait has to notice a death that happens
    // while it is already blocked.
    std::thread killer([&] { ::usleep(300000); helper.kill(SIGKILL); });
    auto t0 = std::chrono::steady_clock::now();
    // Waiting for a title that never comes, on a process that dies.
    EXPECT_FALSE(waitForTitle("Never Shown", true, helper.pid(), 60000));
    auto waited = std::chrono::steady_clock::now() - t0;
    killer.join();
    // The limit given was 60 seconds. Returning false in under 20 shows that the death ended the
    // wait and not the timeout.
    EXPECT_LT(waited, std::chrono::seconds(20));
}

TEST(Registry, WaitForGoneEndsWhenTheWindowClosesOrItsOwnerDies)
{
    {
        Regwin helper({ "Pretty Good Privacy" });
        ASSERT_TRUE(helper.ready());
        ASSERT_TRUE(waitForTitle("Pretty Good Privacy", true, helper.pid(), 20000));
        // The close comes from a second thread because the main one is blocked in the wait below.
        std::thread closer([&] { ::usleep(200000); postClose(findWindow("Pretty Good Privacy")); });
        EXPECT_TRUE(waitForTitle("Pretty Good Privacy", false, 0, 60000));
        closer.join();
    }
    {
        // Killed: its entry stays behind, yet the wait ends.
        Regwin helper({ "Pretty Good Privacy" });
        ASSERT_TRUE(helper.ready());
        std::thread killer([&] { ::usleep(200000); helper.kill(SIGKILL); });
        auto t0 = std::chrono::steady_clock::now();
        EXPECT_TRUE(waitForTitle("Pretty Good Privacy", false, 0, 60000));
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
        killer.join();
    }
    // Already gone / timeout without anything happening.
    EXPECT_TRUE(waitForTitle("Pretty Good Privacy", false, 0, 0));
    EXPECT_FALSE(waitForTitle("Pretty Good Privacy", true, 0, 50));
}

TEST(Registry, WaitingCostsNoProcessorTime)
{
    Regwin other({ "Key Manager" });
    ASSERT_TRUE(other.ready());
    // User and system time of this process in microseconds, so 1 s and 250000 us give 1250000.
    // RUSAGE_SELF leaves the helper's own use out.
    auto cpu = [] { rusage u {}; ::getrusage(RUSAGE_SELF, &u);
                    return u.ru_utime.tv_sec * 1000000L + u.ru_utime.tv_usec + u.ru_stime.tv_sec * 1000000L + u.ru_stime.tv_usec; };
    long before = cpu();
    EXPECT_FALSE(waitForTitle("Pretty Good Privacy", true, other.pid(), 1000));
    EXPECT_TRUE(waitForTitle("Key Manager", true, other.pid(), 1000)); // and a hit ends it at once
    // A loop that kept polling through the one-second wait would use close to 1000000; the limit
    // is a fifth of that.
    EXPECT_LT(cpu() - before, 200000L) << "microseconds of CPU for a one-second wait";
}

// While a program waits, it answers requests but handles none of its own events.
TEST(Registry, AWaitingProgramStillAnswersRequests)
{
    Regwin waiter({ "Vellora 1.4d" });
    ASSERT_TRUE(waiter.ready());
    // Lets the first report pass before the wait begins, so that it cannot turn up later among the
    // lines checked below.
    ASSERT_TRUE(waiter.expect("state 0"));
    auto entry = detail::liveEntry(findWindow("Vellora 1.4d"));
    ASSERT_TRUE(entry);
    waiter.send("wait Pretty Good Privacy");
    // The helper flushes this line just before it blocks, so the request below reaches it during
    // the wait or on the brink of it.
    ASSERT_TRUE(waiter.expect("waiting"));

    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The address starts out zeroed and its last byte is left alone, so the path stays terminated.
    std::strncpy(address.sun_path, entry->socketPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    // Speaks to the socket directly: one line with the verb and the serial that the entry gives
    // for the window.
    std::string request = "topmost " + std::to_string(entry->serial) + "\n";
    ASSERT_EQ(::write(fd, request.data(), request.size()), ssize_t(request.size()));
    pollfd p { fd, POLLIN, 0 };
    ASSERT_EQ(::poll(&p, 1, 20000), 1) << "no answer while waiting";
    // Zeroed and read one byte short, so the reply can be compared as a C string.
    char reply[8] = {};
    EXPECT_GT(::read(fd, reply, sizeof reply - 1), 0);
    EXPECT_STREQ(reply, "ok\n");
    ::close(fd);

    // The awaited window appears; only now does the waiter's own timer run again.
    Regwin pgp({ "Pretty Good Privacy" });
    ASSERT_TRUE(pgp.ready());
    // Takes the very next line instead of expect(), which would skip a state line. A report
    // printed during the wait would therefore fail the test.
    auto next = waiter.line();
    ASSERT_TRUE(next);
    EXPECT_EQ(*next, "waited 1");
    // The topmost change was made during the wait but is reported only after it.
    EXPECT_TRUE(waiter.expect("state 0 min=0 top=1"));
}

TEST(Registry, PreviousInstanceIsAnotherProcess)
{
    EXPECT_FALSE(previousInstanceExists("Vellora 1.4d"));
    Hwnd own = registerTitle("Vellora 1.4d");
    ASSERT_NE(own, 0u);
    EXPECT_EQ(findWindow("Vellora 1.4d"), own);
    EXPECT_FALSE(previousInstanceExists("Vellora 1.4d")); // our own window is no previous instance
    {
        // Two processes now hold the same title, and only the helper's window makes the answer
        // true.
        Regwin helper({ "Vellora 1.4d" });
        ASSERT_TRUE(helper.ready());
        EXPECT_TRUE(previousInstanceExists("Vellora 1.4d"));
        EXPECT_FALSE(previousInstanceExists("Vellora 1.4"));
    }
    // The helper was killed and collected at the end of its block, so only our own window is left.
    EXPECT_FALSE(previousInstanceExists("Vellora 1.4d"));
    unregisterTitle(own);
    EXPECT_EQ(findWindow("Vellora 1.4d"), 0u);
}

} // namespace

int main(int argc, char **argv)
{
    // Comes before the tests so that the registry directory is a private one and the helpers
    // inherit the same environment.
    desk2::isolate();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

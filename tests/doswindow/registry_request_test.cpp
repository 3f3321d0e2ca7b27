// Requests to a window of another process end at their deadline, even when that
// process has stopped taking connections: the caller is never held.
#include "../platform/userdirs.h"
#include "platform/base/fd.h"
#include "platform/windows/registry.h"
#include "platform/windows/windows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace win = platform::windows;
using platform::UniqueFd;

namespace {

// Each test gets a registry directory under a temporary root. The listener and its queued
// connections are members, so they stay open while the test body runs.
class RegistryRequest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/dosw-registry-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        testenv::usePrivateUserDirs(root_);
        dir_ = win::detail::registryDirectory();
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override
    {
        // The error_code form keeps a failed removal from throwing out of the teardown.
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    // A listener that accepts nothing, its queue of pending connections full.
    std::string busyListener()
    {
        const std::string path = dir_ + "/sock-busy";
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        listener_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (::bind(listener_.get(), reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(listener_.get(), 0) != 0)
            return {};
        // The sockets are non-blocking so that a full queue shows as EAGAIN instead of blocking
        // this loop. That error is the success case and returns the path; another error, or 64
        // connections without a refusal, returns an empty string.
        for (int i = 0; i < 64; ++i) {
            UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
            if (::connect(fd.get(), reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
                return errno == EAGAIN ? path : std::string();
            pending_.push_back(std::move(fd));
        }
        return {};
    }

    std::string root_, dir_;
    UniqueFd listener_;
    std::vector<UniqueFd> pending_;
};

TEST_F(RegistryRequest, AProcessTakingNoConnectionsDoesNotHoldTheCaller)
{
    const std::string socketPath = busyListener();
    ASSERT_FALSE(socketPath.empty()) << "could not fill the listener's queue";
    // The entry describes the test process itself, so its pid and start time belong to a process
    // that is running, while its socket leads to the full queue.
    win::detail::Entry entry;
    entry.pid = ::getpid();
    entry.startTime = win::detail::processStartTime(::getpid()).value_or(0);
    entry.serial = 7;
    entry.socketPath = socketPath;
    entry.title = "Busy window";
    ASSERT_TRUE(win::detail::writeEntry(dir_, entry));
    const win::Hwnd hwnd = win::findWindow("Busy window");
    ASSERT_EQ(hwnd, entry.hwnd());

    // On a thread of its own, so that a request that never returns fails this
    // test instead of hanging it.
    auto done = std::make_shared<std::promise<bool>>();
    // The future is taken before the thread starts. The thread shares ownership of the promise,
    // since it is detached and may still be using it after a failed test has returned.
    auto answer = done->get_future();
    std::thread([done, hwnd] { done->set_value(win::postClose(hwnd)); }).detach();
    // Thirty seconds bounds the test, not the request. It must be an ASSERT, because get() on an
    // unfinished answer would block.
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(30)), std::future_status::ready)
        << "postClose still waits for a process that takes no connections";
    EXPECT_TRUE(answer.get()) << "a busy window is still a window";
}

} // namespace

// Isolation and child processes for the tests in this directory.
#pragma once

#include "../userdirs.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace desk2 {

// A private HOME, XDG dirs and drive map under a fresh temporary directory.
inline std::string isolate()
{
    // A writable array, because mkdtemp puts the chosen name in place of the X's.
    char pattern[] = "/tmp/desk2-XXXXXX";
    std::string root = ::mkdtemp(pattern);
    // Changes the environment of this process, which children inherit. It therefore has to run
    // before a child is started or a path is looked up.
    testenv::usePrivateUserDirs(root, "run");
    ::setenv("VELLORA_DRIVES", ("C=" + root + "/home").c_str(), 1);
    ::unsetenv("VELLORA_SCRIPT");
    ::unsetenv("VELLORA_LOG");
    return root;
}

inline std::string readFile(const std::string &path)
{
    // A file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Waits (generously) until `condition` holds; false on timeout.
template <typename F> bool eventually(F condition, int timeoutMs = 20000)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tested before the clock, so even a timeout of 0 tests it once.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        ::usleep(10000);
    }
    return true;
}

// A child process with its stdin and stdout on pipes.
class Child {
public:
    explicit Child(const std::vector<std::string> &argv)
    {
        // The child reads from in[0] and writes to out[1]; the other two ends belong to the
        // parent.
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0)
            std::abort();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::close(in[0]); ::close(in[1]); ::close(out[0]); ::close(out[1]);
            std::vector<char *> args;
            for (const auto &a : argv)
                args.push_back(const_cast<char *>(a.c_str()));
            // execv needs a null at the end and takes args[0] as a path, without searching PATH.
            // If it fails, the child leaves with 127 and runs none of the parent's exit handlers.
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        // The parent has closed the child's ends, so its own copy of the write end cannot hide the
        // end of the child's output.
        stdin_ = in[1];
        stdout_ = out[0];
    }
    // A child already collected has pid_ at -1 and is not signalled again. Otherwise SIGKILL comes
    // first, so that the blocking reap() can finish.
    ~Child()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            reap();
        }
        ::close(stdin_);
        ::close(stdout_);
    }
    // A copy would kill the same child and close the same descriptors twice.
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    pid_t pid() const { return pid_; }
    // Adds the line break that the reader on the other side splits at.
    void send(const std::string &line) { (void)!::write(stdin_, (line + "\n").data(), line.size() + 1); }
    // Only signals: the child stays a zombie until wait() or reap() collects it.
    void kill(int sig = SIGKILL) { ::kill(pid_, sig); }
    // Exit status once it has ended (reaps it), nullopt if still running at the deadline.
    std::optional<int> wait(int timeoutMs = 20000)
    {
        bool done = eventually([&] {
            int status = 0;
            pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                status_ = status;
                // Marks the child as collected. A later wait() then ends at once with the stored
                // status.
                pid_ = -1;
                return true;
            }
            return pid_ < 0;
        }, timeoutMs);
        if (!done)
            return std::nullopt;
        return status_;
    }
    // Blocks until the child ends and drops its status. pid() gives -1 from then on, so a caller
    // that needs the number must take it before.
    void reap() { int s = 0; ::waitpid(pid_, &s, 0); pid_ = -1; }

    // Next line of stdout, nullopt on end or timeout.
    std::optional<std::string> line(int timeoutMs = 20000)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            // Looks at what is already buffered first, since one read can bring several lines.
            size_t nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                std::string l = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return l;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0)
                return std::nullopt;
            pollfd p { stdout_, POLLIN, 0 };
            // A timeout or an interrupted poll goes back to the deadline check above.
            if (::poll(&p, 1, int(left)) <= 0)
                continue;
            char chunk[1024];
            ssize_t n = ::read(stdout_, chunk, sizeof chunk);
            // At the end of output, a last piece without a line break is not returned.
            if (n <= 0)
                return std::nullopt;
            buffer_.append(chunk, size_t(n));
        }
    }
    // Reads lines until one starts with `prefix`; returns it.
    std::optional<std::string> expect(const std::string &prefix, int timeoutMs = 20000)
    {
        // One deadline for the whole search, so a stream of other lines cannot extend it.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0)
                return std::nullopt;
            auto l = line(int(left));
            if (!l)
                return std::nullopt;
            // Lines that do not match are lost, so expectations must follow the order of the
            // output.
            if (l->rfind(prefix, 0) == 0)
                return l;
        }
    }

private:
    pid_t pid_ = -1;
    int status_ = 0;
    int stdin_ = -1, stdout_ = -1;
    // Bytes read beyond the last line returned; the next call starts with them.
    std::string buffer_;
};

} // namespace desk2

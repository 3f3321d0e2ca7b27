// doswindow: the DOS window. Started by platform::doswindow::start with the
// channel on an inherited fd; everything it runs arrives through it. It starts
// the window's program first, then loads the window itself (libdoswindow.so).
#include "platform/base/paths.h"
#include "platform/dosfs/dosfs.h"
#include "platform/doswindow/channel.h"
#include "platform/doswindow/terminal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

using namespace platform::doswindow;

namespace {

std::optional<std::string> readChannel(int fd)
{
    std::string data;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            data.append(buf, std::size_t(n));
            if (data.size() > (1u << 20))
                return std::nullopt;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    ::explicit_bzero(buf, sizeof buf);
    ::close(fd);
    if (data.empty())
        return std::nullopt;
    return data;
}

} // namespace

int main(int argc, char **argv)
{
    // Programs started later expect stdin, stdout and stderr to be open.
    for (int fd = 0; fd < 3; ++fd)
        if (::fcntl(fd, F_GETFD) < 0)
            ::open("/dev/null", O_RDWR);

    int channel = -1;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--channel") == 0)
            channel = std::atoi(argv[i + 1]);
    if (channel < 0) {
        std::fprintf(stderr, "doswindow: started without its channel (it is started by the desktop)\n");
        return 2;
    }
    ::fcntl(channel, F_SETFD, FD_CLOEXEC);
    auto data = readChannel(channel);
    std::optional<LaunchRequest> request;
    if (data) {
        request = decodeRequest(*data);
        ::explicit_bzero(data->data(), data->size());
    }
    if (!request) {
        std::fprintf(stderr, "doswindow: the channel carried no valid request\n");
        return 2;
    }

    platform::dosfs::setCurrentDrive(request->drive);
    if (!request->directory.empty())
        platform::dosfs::changeDirectory(request->directory);
    // The program runs while the window's module and the window system come up;
    // its output waits on its terminal until the window reads it.
    auto first = startFirstProgram(request->commandLine, request->passPhrase);

    using Run = int (*)(int, char **, LaunchRequest *, std::optional<FirstProgram> *);
    std::string error;
    const auto run = reinterpret_cast<Run>(platform::moduleFunction("libdoswindow.so", "vellora_doswindow_run", &error));
    if (!run) {
        std::fprintf(stderr, "doswindow: cannot load %s\n", error.c_str());
        if (first)
            hangUp(first->program);
        return 2;
    }
    return run(argc, argv, &*request, &first);
}

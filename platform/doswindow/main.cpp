// doswindow: the DOS window. Started by platform::doswindow::start with the
// channel on an inherited fd; everything it runs arrives through it.
#include "platform/dosfs/dosfs.h"
#include "platform/doswindow/DosWindow.h"
#include "platform/doswindow/channel.h"
#include "platform/doswindow/terminal.h"
#include "platform/windows/windows.h"

#include <QApplication>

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
    // The program runs while the window system comes up; its output waits on
    // its terminal until the window reads it.
    auto first = startFirstProgram(request->commandLine, request->passPhrase);

    QApplication app(argc, argv);

    DosWindow window(QString::fromStdString(request->title), request->closeOnExit);
    platform::windows::registerWindow(&window);
    switch (request->showCmd) {
    case 0: break; // SW_HIDE
    case 2:
    case 6:
    case 7: window.showMinimized(); break;
    default: window.show(); break;
    }
    // The end of the program ends the process too when the PIF says so (also for
    // a hidden window, which never counts as the last window closed).
    const bool closeOnExit = request->closeOnExit;
    QObject::connect(&window.session(), &DosSession::finished, &app, [&app, closeOnExit] {
        if (closeOnExit)
            app.quit();
    }, Qt::QueuedConnection);
    window.run(request->commandLine, std::move(request->passPhrase), first);
    if (request->commandLine.size())
        ::explicit_bzero(request->commandLine.data(), request->commandLine.size());
    if (window.session().isFinished() && closeOnExit)
        return 0; // ended before the event loop started
    return app.exec();
}

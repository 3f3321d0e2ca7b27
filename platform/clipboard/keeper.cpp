/*
 * Lets the clipboard's text outlive the program by handing it to a separate process.
 * keepAfterExit() acts only when we own the clipboard and no manager will take the text;
 * startKeeper() then sends the text down one pipe and waits on another for the byte that confirms
 * ownership. It must run while the QGuiApplication still exists.
 */
#include "platform/clipboard/clipboard.h"

#include "platform/base/fd.h"
#include "platform/base/paths.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform::clipboard {

namespace {

// True when a clipboard manager holds the X selection CLIPBOARD_MANAGER: Qt then
// hands our text to it when the application is destroyed.
bool managerRunning()
{
    // Without X11, as on Wayland, this is null and the answer is false, so a keeper gets started.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c)
        return false;
    static constexpr char kName[] = "CLIPBOARD_MANAGER";
    // The 1 asks for the atom only if it exists: a name that was never interned has no owner. xcb
    // allocates the replies, and we free them.
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof kName - 1, kName), nullptr);
    if (!atom)
        return false;
    const xcb_atom_t name = atom->atom;
    free(atom);
    if (name == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, name), nullptr);
    const bool running = owner && owner->owner != XCB_NONE;
    free(owner);
    return running;
}

std::string keeperProgram()
{
    const std::string beside = programDirectoryNative() + "/clipkeep";
    if (::access(beside.c_str(), X_OK) == 0)
        return beside;
    return QStandardPaths::findExecutable(QStringLiteral("clipkeep")).toStdString();
}

// The keeper, nobody's child: its stdin brings the text, its stdout says when it
// owns the clipboard.
bool startKeeper(const std::string &program, std::string_view text)
{
    int in[2], ack[2];
    if (::pipe2(in, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(ack, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return false;
    }
    UniqueFd inRead(in[0]), inWrite(in[1]), ackRead(ack[0]), ackWrite(ack[1]);
    // The middle process exits at once and is reaped below, so the keeper gets a new parent and
    // leaves us no zombie.
    const pid_t middle = ::fork();
    if (middle < 0)
        return false;
    // Between fork() and execv() only plain system calls run, since another thread may have held a
    // lock, such as the allocator's, at the fork.
    if (middle == 0) {
        ::setsid();
        if (::fork() == 0) {
            ::dup2(inRead.get(), 0);
            ::dup2(ackWrite.get(), 1);
            const int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0)
                ::dup2(null, 2);
            ::close_range(3, ~0U, 0);
            char *const argv[] = {const_cast<char *>("clipkeep"), nullptr};
            ::execv(program.c_str(), argv);
        }
        ::_exit(0);
    }
    // Our copies of the keeper's ends must go. With ackWrite still open here, a keeper that died
    // would not show as end of file, and poll() would wait its full 10 seconds.
    inRead.reset();
    ackWrite.reset();
    while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
    }
    // A keeper that died early must not end us with SIGPIPE.
    struct sigaction ignore{}, old{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &old);
    const bool sent = platform::writeAll(inWrite.get(), text);
    // The keeper reads to the end of its input, which comes only with this close.
    inWrite.reset();
    ::sigaction(SIGPIPE, &old, nullptr);
    if (!sent)
        return false;
    pollfd p{ackRead.get(), POLLIN, 0};
    char byte = 0;
    // A hangup also wakes poll(), but read() then returns 0, so a keeper that ended without its
    // byte counts as failed.
    return ::poll(&p, 1, 10000) == 1 && ::read(ackRead.get(), &byte, 1) == 1;
}

} // namespace

void keepAfterExit()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    QClipboard *cb = QGuiApplication::clipboard();
    if (!cb->ownsClipboard() || managerRunning())
        return;
    const QString text = cb->text(QClipboard::Clipboard);
    if (text.isEmpty())
        return;
    const std::string program = keeperProgram();
    if (!program.empty())
        startKeeper(program, text.toUtf8().toStdString());
}

} // namespace platform::clipboard

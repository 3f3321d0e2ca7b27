// This process's side of the window registry: its entries and the request server
// that carries out what other processes ask of its windows.
#include "platform/windows/registry.h"

#include "platform/base/fd.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace platform::windows {

namespace {

// One registered window or bare title of this process, kept under its serial in Process::locals.
// `file` is the entry file to unlink when the registration ends.
struct Local {
    std::string title;
    std::string file;
    QPointer<QWidget> widget;
    // Tells a widget that has been destroyed (`widget` is null, this is true) from a title that
    // never had one; answer() says "gone" only for the first.
    bool isWidget = false;
    RequestHandler handler;
};

// One accepted connection: a request line of at most 256 bytes, then the answer.
struct Connection {
    UniqueFd fd;
    std::string line;
    // Set only while the connection waits in Process::waiting.
    std::unique_ptr<QSocketNotifier> notifier;
    // Reads what has arrived; true once the line is complete (or the peer is gone).
    bool readMore()
    {
        char buffer[256];
        for (;;) {
            const ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR)
                continue;
            // The socket does not block: EAGAIN means that more may still come. Any other error
            // ends the reading, and answer() then judges whatever has arrived.
            if (n < 0)
                return errno != EAGAIN && errno != EWOULDBLOCK;
            if (n == 0)
                return true;
            line.append(buffer, static_cast<std::size_t>(n));
            // The limit stops a peer that never sends a line end. With 255 bytes held, one more
            // read can bring the line to 511, so answer() cuts it to 256 again.
            if (line.find('\n') != std::string::npos || line.size() >= 256)
                return true;
        }
    }
};

// State shared by the whole process. `mutex` is held wherever `locals` is used, except in the exit
// hook; `waiting` is handled without it, in the server's thread.
struct Process {
    std::mutex mutex;
    std::map<uint32_t, Local> locals;
    uint32_t counter = 0; // 24 bits
    uint64_t startTime = 0;
    std::string dir;
    std::string socketPath;
    // The request socket, served from the event loop of the application's thread.
    UniqueFd server;
    QSocketNotifier *serverNotifier = nullptr;
    QThread *serverThread = nullptr;
    std::vector<std::unique_ptr<Connection>> waiting; // connections whose request has not arrived
    bool exitHookInstalled = false;
};

Process &process()
{
    static Process *p = new Process; // lives to the very end: the exit hook uses it
    return *p;
}

void removeOwnFiles()
{
    Process &p = process();
    // No locking here: this runs at exit, when no other thread may still register.
    for (auto &[serial, local] : p.locals)
        ::unlink(local.file.c_str());
    if (!p.socketPath.empty())
        ::unlink(p.socketPath.c_str());
}

// Leaves `request` untouched and returns false for an unknown verb, which the peer then sees as
// "gone".
bool toRequest(std::string_view verb, Request &request)
{
    if (verb == "front") request = Request::Front;
    else if (verb == "normal") request = Request::ShowNormal;
    else if (verb == "topmost") request = Request::Topmost;
    else if (verb == "notopmost") request = Request::NoTopmost;
    else if (verb == "close") request = Request::Close;
    else return false;
    return true;
}

void setStaysOnTop(QWidget *w, bool on)
{
    // Without this check a repeated request would hide and show the window for nothing.
    if (w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on)
        return;
    const QRect geometry = w->geometry();
    const bool visible = w->isVisible();
    const Qt::WindowStates states = w->windowState();
    // Changing flags hides the window and may forget where it was.
    w->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    w->setGeometry(geometry);
    if (visible) {
        // The states go back before show(), so a maximised window reappears maximised; a hidden
        // window stays hidden.
        w->setWindowState(states);
        w->show();
    }
}

void carryOut(QWidget *w, Request request)
{
    switch (request) {
    case Request::Front:
        w->raise();
        w->activateWindow();
        break;
    case Request::ShowNormal:
        w->showNormal();
        w->raise();
        w->activateWindow();
        break;
    case Request::Topmost:
    case Request::NoTopmost:
        setStaysOnTop(w, request == Request::Topmost);
        break;
    case Request::Close:
        // Posted, as WM_CLOSE: the window's own close handling may ask questions.
        detail::closeWhenFree(w);
        break;
    }
}

// One request line "<verb> <serial>": answers "ok" or "gone", then carries it out.
void answer(std::unique_ptr<Connection> connection)
{
    std::string_view line(connection->line);
    // Without a line end find() gives npos, and min() turns that into 256. Example: "close
    // 16777217\n" gives the verb "close" and the serial 16777217, which is 0x01000001. The view
    // points into the connection's own string, so it must not be used after connection.reset().
    line = line.substr(0, std::min(line.find('\n'), std::size_t(256)));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.remove_suffix(1);
    const std::size_t blank = line.find(' ');
    const std::string verb(line.substr(0, blank));
    bool okNumber = false;
    // With no blank, okNumber stays false, so a verb without a serial is answered with "gone".
    const uint32_t serial = blank == std::string_view::npos
                                ? 0
                                : QByteArray(line.data() + blank + 1, static_cast<qsizetype>(line.size() - blank - 1))
                                      .trimmed()
                                      .toUInt(&okNumber, 10);
    Request request {};
    bool known = okNumber && toRequest(verb, request);

    QPointer<QWidget> widget;
    RequestHandler handler;
    bool found = false;
    {
        Process &p = process();
        // The lock covers only the lookup, and widget and handler are copied out. Carrying out a
        // request may come back to unregisterTitle() or setTitle(), which lock the same
        // non-recursive mutex and would deadlock.
        std::lock_guard lock(p.mutex);
        auto it = p.locals.find(serial);
        if (known && it != p.locals.end()) {
            found = !it->second.isWidget || it->second.widget;
            widget = it->second.widget;
            handler = it->second.handler;
        }
    }
    const char *reply = found ? "ok\n" : "gone\n";
    // A few bytes on a fresh connection: the socket buffer takes them at once.
    (void)::send(connection->fd.get(), reply, std::strlen(reply), MSG_NOSIGNAL | MSG_DONTWAIT);
    // Closed before the request is carried out, so the peer does not wait for the window's work.
    // "ok" therefore means that the target was found, not that the request has been done.
    connection.reset();
    if (!found)
        return;
    if (widget)
        carryOut(widget, request);
    else if (handler)
        handler(request);
}

// A connection whose line is not complete waits for more in the event loop.
void awaitLine(std::unique_ptr<Connection> connection)
{
    // `waiting` owns the connection from here on; the lambda keeps only the bare pointer and finds
    // the owner again by comparing addresses, because positions in the vector shift as others
    // leave.
    Process &p = process();
    Connection *c = connection.get();
    c->notifier = std::make_unique<QSocketNotifier>(c->fd.get(), QSocketNotifier::Read);
    QObject::connect(c->notifier.get(), &QSocketNotifier::activated, c->notifier.get(), [c] {
        if (!c->readMore())
            return;
        auto &w = process().waiting;
        for (auto it = w.begin(); it != w.end(); ++it) {
            if (it->get() == c) {
                std::unique_ptr<Connection> done = std::move(*it);
                w.erase(it);
                // answer() closes the descriptor, while the notifier lives on until the event loop
                // deletes it; disabled, it no longer watches a closed descriptor.
                done->notifier->setEnabled(false);
                done->notifier.release()->deleteLater(); // we are inside its signal
                answer(std::move(done));
                return;
            }
        }
    });
    p.waiting.push_back(std::move(connection));
}

void takeConnections()
{
    Process &p = process();
    // One activation may stand for several connections, so all are accepted until accept4 reports
    // that none is left. A request that is already complete is answered here, without a further
    // turn of the event loop.
    while (p.server) {
        const int fd = ::accept4(p.server.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        auto connection = std::make_unique<Connection>();
        connection->fd = UniqueFd(fd);
        if (connection->readMore())
            answer(std::move(connection));
        else
            awaitLine(std::move(connection));
    }
}

// The request server runs in the thread of the application object, once per process.
void ensureServer(Process &p)
{
    // Called by addLocal() with the mutex held, at each registration, so a first call from another
    // thread or before the application object exists is made up for by a later one.
    if (p.server || p.dir.empty())
        return;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return;
    p.socketPath = p.dir + "/sock-" + std::to_string(::getpid()) + "-" + std::to_string(p.startTime);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    // Equal length is refused too, as the terminating zero needs a byte. An empty socketPath then
    // goes into the entries, and registration carries on without a server.
    if (p.socketPath.size() >= sizeof address.sun_path || fd.get() < 0) {
        p.socketPath.clear();
        return;
    }
    std::memcpy(address.sun_path, p.socketPath.c_str(), p.socketPath.size() + 1);
    ::unlink(p.socketPath.c_str()); // a killed predecessor leaves its socket behind
    // The mode is narrowed to the owner before listen(), so no other user can connect in between.
    // On failure `fd` closes the socket when it goes out of scope.
    if (::bind(fd.get(), reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::chmod(p.socketPath.c_str(), 0600) != 0 || ::listen(fd.get(), 16) != 0) {
        ::unlink(p.socketPath.c_str());
        p.socketPath.clear();
        return;
    }
    p.server = std::move(fd);
    p.serverThread = app->thread();
    p.serverNotifier = new QSocketNotifier(p.server.get(), QSocketNotifier::Read, app);
    QObject::connect(p.serverNotifier, &QSocketNotifier::activated, p.serverNotifier, [] { takeConnections(); });
}

Hwnd addLocal(std::string_view title, QWidget *widget)
{
    Process &p = process();
    std::lock_guard lock(p.mutex);
    // Looked up until a directory is found, then kept for the life of the process.
    if (p.dir.empty()) {
        p.dir = detail::registryDirectory();
        p.startTime = detail::processStartTime(::getpid()).value_or(0);
    }
    if (p.dir.empty())
        return 0;
    if (!p.exitHookInstalled) {
        std::atexit(removeOwnFiles);
        p.exitHookInstalled = true;
    }
    ensureServer(p);
    // The start time in the serial keeps a recycled pid from reusing an old handle.
    uint32_t serial = 0;
    // The start time's low byte goes on top of the 24-bit counter: start time 0x1234 and counter 1
    // give 0x34000001. The counter skips 0, so no serial is 0, the value ownSerial() uses for "not
    // ours". After a wrap past 0xffffff, serials still in use are passed over.
    do {
        p.counter = (p.counter + 1) & 0xffffff;
        serial = (static_cast<uint32_t>(p.startTime & 0xff) << 24) | p.counter;
    } while (p.counter == 0 || p.locals.count(serial));
    detail::Entry entry;
    entry.pid = ::getpid();
    entry.startTime = p.startTime;
    entry.serial = serial;
    entry.socketPath = p.socketPath;
    entry.title = std::string(title);
    // The file is written before the local record is made, so a failed write leaves nothing behind
    // to unregister.
    if (!detail::writeEntry(p.dir, entry))
        return 0;
    Local &local = p.locals[serial];
    local.title = entry.title;
    local.file = p.dir + "/" + detail::entryFileName(entry.pid, serial);
    local.widget = widget;
    local.isWidget = widget != nullptr;
    return entry.hwnd();
}

// The upper half of a handle is the pid, the lower half the serial. 0 means that the handle
// belongs to another process, and the callers then do nothing.
uint32_t ownSerial(Hwnd hwnd)
{
    if (static_cast<pid_t>(hwnd >> 32) != ::getpid())
        return 0;
    return static_cast<uint32_t>(hwnd & 0xffffffffu);
}

} // namespace

namespace {

constexpr const char *hwndProperty = "velloraHwnd";
constexpr const char *closingProperty = "velloraClosing";

// Gives 0 both for a window never registered and for one that has left the registry.
Hwnd widgetHwnd(QObject *window) { return window->property(hwndProperty).toULongLong(); }

void enter(QWidget *window)
{
    Hwnd hwnd = addLocal(window->windowTitle().toStdString(), window);
    window->setProperty(hwndProperty, QVariant::fromValue<qulonglong>(hwnd));
}

// Takes a QObject because it also runs from destroyed(), when the QWidget part is already gone.
// Zeroing the property makes a second call harmless, as when a closed window is later destroyed.
void leave(QObject *window)
{
    if (Hwnd hwnd = widgetHwnd(window)) {
        unregisterTitle(hwnd);
        window->setProperty(hwndProperty, QVariant::fromValue<qulonglong>(0));
    }
}

// A closed window is gone, as a destroyed one was; shown again, it is back.
class Follower : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = static_cast<QWidget *>(watched);
        switch (event->type()) {
        case QEvent::Close:
            // The filter sees the close before the window does, so the mark is already set when an
            // accepted close hides it.
            window->setProperty(closingProperty, true);
            // An ignored close is followed by no hide: forget it once the close is over.
            QTimer::singleShot(0, window, [window] { window->setProperty(closingProperty, false); });
            break;
        case QEvent::Hide:
            // A plain hide keeps the entry, since no close came first. A hide from the window
            // system, as on minimising, leaves isVisible() true and keeps it as well.
            if (window->property(closingProperty).toBool() && !window->isVisible())
                leave(window);
            window->setProperty(closingProperty, false);
            break;
        case QEvent::Show:
            // A window shown again gets a new serial, so a handle from before the close does not
            // reach it.
            if (widgetHwnd(window) == 0)
                enter(window);
            break;
        default:
            break;
        }
        // The filter only watches: the window still receives each event.
        return false;
    }
};

} // namespace

void registerWindow(QWidget *window)
{
    // The property stays valid when its value is 0, so a closed window is not given the
    // connections and the filter a second time.
    if (!window || window->property(hwndProperty).isValid())
        return; // registered already
    enter(window);
    if (widgetHwnd(window) == 0)
        return;
    // The handle is read at each change rather than captured, because it is replaced when the
    // window is closed and shown again.
    QObject::connect(window, &QWidget::windowTitleChanged, window, [window](const QString &title) {
        if (Hwnd hwnd = widgetHwnd(window))
            setTitle(hwnd, title.toStdString());
    });
    QObject::connect(window, &QObject::destroyed, [](QObject *gone) { leave(gone); });
    window->installEventFilter(new Follower(window));
}

// With no widget, requests go to the handler from setRequestHandler(); until one is set they are
// answered "ok" and have no effect.
Hwnd registerTitle(std::string_view title)
{
    return addLocal(title, nullptr);
}

void setTitle(Hwnd hwnd, std::string_view title)
{
    uint32_t serial = ownSerial(hwnd);
    Process &p = process();
    std::lock_guard lock(p.mutex);
    auto it = p.locals.find(serial);
    // An unchanged title costs no file write.
    if (serial == 0 || it == p.locals.end() || it->second.title == title)
        return;
    it->second.title = std::string(title);
    // pid and serial stay the same, so the entry keeps its file name and its handle; the whole
    // entry is written anew.
    detail::Entry entry;
    entry.pid = ::getpid();
    entry.startTime = p.startTime;
    entry.serial = serial;
    entry.socketPath = p.socketPath;
    entry.title = it->second.title;
    detail::writeEntry(p.dir, entry);
}

void unregisterTitle(Hwnd hwnd)
{
    uint32_t serial = ownSerial(hwnd);
    Process &p = process();
    std::lock_guard lock(p.mutex);
    auto it = p.locals.find(serial);
    if (serial == 0 || it == p.locals.end())
        return;
    ::unlink(it->second.file.c_str());
    p.locals.erase(it);
}

// Matters for bare titles: answer() prefers a living widget to the handler. A handle that is
// foreign or no longer registered is ignored.
void setRequestHandler(Hwnd hwnd, RequestHandler handler)
{
    uint32_t serial = ownSerial(hwnd);
    Process &p = process();
    std::lock_guard lock(p.mutex);
    auto it = p.locals.find(serial);
    if (serial != 0 && it != p.locals.end())
        it->second.handler = std::move(handler);
}

namespace detail {

int requestSocketFd()
{
    Process &p = process();
    // Other threads get -1, so a wait there does not poll a socket it may not serve.
    if (!p.server || QThread::currentThread() != p.serverThread)
        return -1;
    return p.server.get();
}

void servePendingRequests()
{
    Process &p = process();
    if (!p.server || QThread::currentThread() != p.serverThread)
        return;
    takeConnections();
    // Requests follow their connection at once; give each a moment to arrive.
    auto waiting = std::move(p.waiting);
    // The list is taken over first: carrying out a request may start another wait that serves
    // requests, and that one must not walk the same connections. A moved-from vector has no
    // promised content, hence the clear().
    p.waiting.clear();
    for (auto &connection : waiting) {
        // The connection is read by hand from here on, and its notifier's lambda would no longer
        // find it in `waiting`.
        connection->notifier.reset();
        bool complete = connection->readMore();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (!complete) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now()).count();
            pollfd fd {connection->fd.get(), POLLIN, 0};
            // Each connection has at most one second in all, since `left` is counted from a fixed
            // deadline: after 300 ms, poll gets 700. A signal only leads to another round. A
            // connection still incomplete at the end is closed unanswered when `waiting` goes out
            // of scope.
            if (left <= 0 || (::poll(&fd, 1, static_cast<int>(left)) < 0 && errno != EINTR))
                break;
            complete = connection->readMore();
        }
        if (complete)
            answer(std::move(connection));
    }
}

} // namespace detail

} // namespace platform::windows

// This process's side of the window registry: its entries and the request server
// that carries out what other processes ask of its windows.
#include "platform/windows/registry.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <cstdlib>
#include <map>
#include <mutex>
#include <unistd.h>

namespace platform::windows {

namespace {

// `isWidget` remembers that the entry began with a widget. Once that widget is destroyed the
// QPointer is null, and without the flag the entry would look like a title-only one.
struct Local {
    std::string title;
    std::string file;
    QPointer<QWidget> widget;
    bool isWidget = false;
    RequestHandler handler;
};

// Functions that look up or change `locals` hold `mutex`, except the exit hook. The mutex is not
// recursive, so code holding it must not call setTitle, unregisterTitle or setRequestHandler, nor
// run a request handler.
struct Process {
    std::mutex mutex;
    std::map<uint32_t, Local> locals;
    uint32_t counter = 0; // 24 bits
    uint64_t startTime = 0;
    std::string dir;
    std::string socketPath;
    QLocalServer *server = nullptr;
    std::vector<QPointer<QLocalSocket>> waiting; // connections whose request has not arrived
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

// The hide and show caused here do not end the registration: Follower sees the Hide without the
// closing mark and keeps the handle, and at the Show the handle is still set. A window that was
// hidden stays hidden.
void setStaysOnTop(QWidget *w, bool on)
{
    // Leaving early spares a window that already has the wanted state from being hidden and shown
    // again.
    if (w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on)
        return;
    const QRect geometry = w->geometry();
    const bool visible = w->isVisible();
    const Qt::WindowStates states = w->windowState();
    // Changing flags hides the window and may forget where it was.
    w->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    w->setGeometry(geometry);
    if (visible) {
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
    // Unlike Front, this also brings a minimized or maximized window back to its normal size.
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
        QMetaObject::invokeMethod(w, &QWidget::close, Qt::QueuedConnection);
        break;
    }
}

// One request line "<verb> <serial>": answers "ok" or "gone", then carries it out.
void answer(QLocalSocket *socket)
{
    // Callers must have checked canReadLine first. The serial is decimal here although the entry's
    // file name has it in hex: "front 2868903937" addresses the window of "win-<pid>-ab000001".
    QByteArray line = socket->readLine(256).trimmed();
    int blank = line.indexOf(' ');
    std::string verb = line.left(blank).toStdString();
    bool okNumber = false;
    uint32_t serial = blank < 0 ? 0 : line.mid(blank + 1).toUInt(&okNumber, 10);
    Request request {};
    bool known = okNumber && toRequest(verb, request);

    QPointer<QWidget> widget;
    RequestHandler handler;
    bool found = false;
    {
        Process &p = process();
        std::lock_guard lock(p.mutex);
        auto it = p.locals.find(serial);
        if (known && it != p.locals.end()) {
            // A title-only entry is found even when it has no handler; a widget entry only while
            // its widget exists.
            found = !it->second.isWidget || it->second.widget;
            widget = it->second.widget;
            // The handler is copied so that it can run after the lock is released; it may then
            // change titles or unregister its own entry without blocking on the mutex.
            handler = it->second.handler;
        }
    }
    socket->write(found ? "ok\n" : "gone\n");
    socket->flush();
    // The bytes are pushed out before the request is carried out, because a handler may keep the
    // event loop from running. To the asking process "ok" therefore means accepted, not finished.
    socket->waitForBytesWritten(1000);
    socket->disconnectFromServer();
    // This may run inside a slot of the same socket, where deleting it at once would destroy the
    // object still emitting the signal.
    socket->deleteLater();
    if (!found)
        return;
    // The widget takes precedence over a handler set for the same entry.
    if (widget)
        carryOut(widget, request);
    else if (handler)
        handler(request);
}

// Runs from the newConnection signal and from servePendingRequests. A connection whose line is
// already buffered is answered at once; the others wait for readyRead.
void takeConnections()
{
    Process &p = process();
    while (p.server && p.server->hasPendingConnections()) {
        QLocalSocket *socket = p.server->nextPendingConnection();
        if (!socket)
            break;
        if (socket->canReadLine()) {
            answer(socket);
            continue;
        }
        p.waiting.emplace_back(socket);
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] {
            // readyRead may come with only part of a line; the socket then stays in the list until
            // the rest arrives.
            if (socket->canReadLine()) {
                auto &w = process().waiting;
                std::erase(w, QPointer<QLocalSocket>(socket));
                answer(socket);
            }
        });
        // Frees a connection whose peer hangs up without ever sending a full line.
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
}

// The request server runs in the thread of the application object, once per process.
void ensureServer(Process &p)
{
    if (p.server || p.dir.empty())
        return;
    QCoreApplication *app = QCoreApplication::instance();
    // Nothing is recorded when there is no application object yet or the call comes from another
    // thread, so the next registration tries again. Entries written until then carry an empty
    // socket path.
    if (!app || QThread::currentThread() != app->thread())
        return;
    p.socketPath = p.dir + "/sock-" + std::to_string(::getpid()) + "-" + std::to_string(p.startTime);
    QString name = QString::fromStdString(p.socketPath);
    QLocalServer::removeServer(name); // a killed predecessor leaves its socket behind
    auto *server = new QLocalServer(app);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // The path is cleared on failure so that entries do not advertise a socket nobody listens on.
    if (!server->listen(name)) {
        delete server;
        p.socketPath.clear();
        return;
    }
    QObject::connect(server, &QLocalServer::newConnection, server, [] { takeConnections(); });
    p.server = server;
}

// Writes the entry file first and adds to `locals` only when that worked, so a failure returns 0
// and leaves no half-registered window. The directory is looked up again on each call for as long
// as none was found.
Hwnd addLocal(std::string_view title, QWidget *widget)
{
    Process &p = process();
    std::lock_guard lock(p.mutex);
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
    // The low byte of the start time fills the top 8 bits and the counter the lower 24: start time
    // 0x1234ab and counter 1 give 0xab000001. Skipping counter 0 keeps the serial from ever being
    // 0, which ownSerial uses for "not ours"; after the counter wraps, serials still in use are
    // passed over.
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
    if (!detail::writeEntry(p.dir, entry))
        return 0;
    Local &local = p.locals[serial];
    local.title = entry.title;
    local.file = p.dir + "/" + detail::entryFileName(entry.pid, serial);
    local.widget = widget;
    local.isWidget = widget != nullptr;
    return entry.hwnd();
}

// Returns 0 for a handle of another process, so the public functions below quietly ignore windows
// they do not own.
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

// A window without the property also yields 0, so "never registered" and "has left" read alike
// here; registerWindow tells them apart with isValid.
Hwnd widgetHwnd(QObject *window) { return window->property(hwndProperty).toULongLong(); }

void enter(QWidget *window)
{
    Hwnd hwnd = addLocal(window->windowTitle().toStdString(), window);
    window->setProperty(hwndProperty, QVariant::fromValue<qulonglong>(hwnd));
}

// Takes a QObject because destroyed is emitted from the QObject destructor, when the QWidget part
// no longer exists; only properties may be used here.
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
            // The filter runs before the window handles the event, so the mark is in place when an
            // accepted close hides the window.
            window->setProperty(closingProperty, true);
            // An ignored close is followed by no hide: forget it once the close is over.
            QTimer::singleShot(0, window, [window] { window->setProperty(closingProperty, false); });
            break;
        case QEvent::Hide:
            // Minimizing can also send a Hide, but the window then still counts as visible. A
            // plain hide() carries no closing mark and keeps the entry.
            if (window->property(closingProperty).toBool() && !window->isVisible())
                leave(window);
            window->setProperty(closingProperty, false);
            break;
        // After a close the property is 0, so showing the window registers it anew under a new
        // handle; the old one stays invalid.
        case QEvent::Show:
            if (widgetHwnd(window) == 0)
                enter(window);
            break;
        default:
            break;
        }
        // Events are only watched; returning true would keep them from the window.
        return false;
    }
};

} // namespace

void registerWindow(QWidget *window)
{
    // The property stays valid after leave() sets it to 0, so a second call cannot add a second
    // Follower to a window that was closed meanwhile.
    if (!window || window->property(hwndProperty).isValid())
        return; // registered already
    enter(window);
    if (widgetHwnd(window) == 0)
        return;
    QObject::connect(window, &QWidget::windowTitleChanged, window, [window](const QString &title) {
        // Between close and the next show there is no handle, and title changes are skipped;
        // enter() reads the current title when the window returns.
        if (Hwnd hwnd = widgetHwnd(window))
            setTitle(hwnd, title.toStdString());
    });
    QObject::connect(window, &QObject::destroyed, [](QObject *gone) { leave(gone); });
    window->installEventFilter(new Follower(window));
}

Hwnd registerTitle(std::string_view title)
{
    return addLocal(title, nullptr);
}

// The handle stays the same: the whole entry is written again under its old file name. An
// unchanged title costs no write.
void setTitle(Hwnd hwnd, std::string_view title)
{
    uint32_t serial = ownSerial(hwnd);
    Process &p = process();
    std::lock_guard lock(p.mutex);
    auto it = p.locals.find(serial);
    if (serial == 0 || it == p.locals.end() || it->second.title == title)
        return;
    it->second.title = std::string(title);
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

// The notifiers of the server belong to its own thread, so callers elsewhere get -1 and have
// nothing to poll.
int requestSocketFd()
{
    Process &p = process();
    if (!p.server || QThread::currentThread() != p.server->thread())
        return -1;
    return static_cast<int>(p.server->socketDescriptor());
}

// For code that blocks the server's thread in a wait of its own, where no event loop would deliver
// newConnection or readyRead.
void servePendingRequests()
{
    Process &p = process();
    if (!p.server || QThread::currentThread() != p.server->thread())
        return;
    bool timedOut = false;
    p.server->waitForNewConnection(0, &timedOut);
    takeConnections();
    // Requests follow their connection at once; give each a moment to arrive.
    auto waiting = std::move(p.waiting);
    // The loop below walks its own list, because a readyRead slot run during a wait erases from
    // the shared one. A moved-from vector has no promised contents, hence the clear.
    p.waiting.clear();
    for (auto &socket : waiting) {
        if (!socket)
            continue;
        // The limit holds for each connection in turn: three silent ones can hold the caller for
        // three seconds.
        if (!socket->canReadLine())
            socket->waitForReadyRead(1000);
        // The readyRead slot may have answered during the wait. Then no line is left, and the
        // second deleteLater below has no further effect.
        if (socket && socket->canReadLine())
            answer(socket);
        else if (socket)
            socket->deleteLater();
    }
}

} // namespace detail

} // namespace platform::windows

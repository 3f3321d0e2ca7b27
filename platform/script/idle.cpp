#include "platform/script/idle.h"

#include "platform/exec/exec.h"
#include "platform/script/script.h"
#include "platform/windows/windows.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QFileSystemWatcher>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <sys/stat.h>

#include <charconv>
#include <chrono>
#include <csignal>
#include <optional>
#include <map>

namespace platform::script {

namespace {

constexpr const char *idleVerbs = "command select drop click wait list quit set move";

// `in "<title>" <line>`: the line is for the window of that title alone.
bool forWindow(std::string_view line, const QString &title, std::string &inner)
{
    std::vector<std::string> w = words(line);
    if (w.empty())
        return false;
    if (w.front() != "in") {
        inner = std::string(line);
        return true;
    }
    if (w.size() < 3 || QString::fromStdString(w[1]) != title)
        return false;
    // The rest after the quoted title, as written.
    size_t close = line.find('"');
    close = close == std::string_view::npos ? std::string_view::npos : line.find('"', close + 1);
    if (close == std::string_view::npos)
        return false;
    std::string_view rest = line.substr(close + 1);
    while (!rest.empty() && rest.front() == ' ')
        rest.remove_prefix(1);
    inner = std::string(rest);
    return true;
}

bool isIdleVerb(std::string_view line)
{
    std::vector<std::string> w = words(line);
    if (w.empty())
        return false;
    const std::string_view verbs(idleVerbs);
    size_t start = 0;
    while (start < verbs.size()) {
        size_t end = verbs.find(' ', start);
        if (end == std::string_view::npos)
            end = verbs.size();
        if (verbs.substr(start, end - start) == w.front())
            return true;
        start = end + 1;
    }
    return false;
}

int toInt(const std::string &word, const std::string &line)
{
    int value = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    // The whole word must be a number in int range: "-3" passes, while "12x" leaves the x unread
    // and fails.
    if (ec != std::errc() || end != word.data() + word.size())
        fail("not a number: \"" + word + "\" in the line \"" + line + "\"");
    return value;
}

// Takes the next line each time the program becomes idle (the event loop is about to
// wait, every posted event handled) after something happened that may let a line be
// taken: an event in this program, or a change of the script or of its shared read
// position (another process took a line). Nothing runs on a timer: a program waiting
// for its next line sleeps.
class IdleDriver : public QObject {
public:
    IdleDriver(QWidget *window, IdleHandler *handler) : QObject(window), window_(window), handler_(handler)
    {
        for (const std::string &path : lineSources())
            watch(QString::fromStdString(path));
        connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this](const QString &path) {
            // Only a real change counts: reading the files must not wake us again.
            watch(path);
        });
        QCoreApplication::instance()->installEventFilter(this);
        // While a line nobody takes stays at the head, look again now and then.
        untakenTimer_.setSingleShot(true);
        untakenTimer_.setInterval(1000);
        connect(&untakenTimer_, &QTimer::timeout, this, [this] { pending_ = true; });
        connect(QAbstractEventDispatcher::instance(thread()), &QAbstractEventDispatcher::aboutToBlock, this,
                &IdleDriver::aboutToBlock);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *) override
    {
        // Our own idle event and the file watcher's notifications say nothing new.
        if (watched != this && !isWatcherPart(watched) && watched != &untakenTimer_)
            pending_ = true;
        return false;
    }

    bool event(QEvent *event) override
    {
        if (event->type() != idleEvent())
            return QObject::event(event);
        // Once more round the loop first: the events posted with this one (a quit
        // among them) take effect, and those they post go first.
        if (!settled_) {
            settled_ = true;
            QCoreApplication::postEvent(this, new QEvent(idleEvent()), Qt::LowEventPriority);
            return true;
        }
        settled_ = false;
        posted_ = false;
        pending_ = false;
        tick();
        return true;
    }

private:
    void watch(const QString &path)
    {
        struct stat st {};
        const bool exists = ::stat(path.toLocal8Bit().constData(), &st) == 0;
        const Stamp now{exists, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
        Stamp &seen = stamps_[path];
        if (!(now == seen))
            pending_ = true;
        seen = now;
        // A file replaced by another one drops out of the watch.
        if (exists && !watcher_.files().contains(path))
            watcher_.addPath(path);
    }

    bool isWatcherPart(const QObject *o) const
    {
        for (; o; o = o->parent())
            if (o == &watcher_)
                return true;
        return false;
    }

    static QEvent::Type idleEvent()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    // The loop is about to wait: a low-priority posted event comes after every event
    // already posted.
    void aboutToBlock()
    {
        if (pending_ && !posted_) {
            posted_ = true;
            QCoreApplication::postEvent(this, new QEvent(idleEvent()), Qt::LowEventPriority);
        }
    }

    // Shown but not yet on the screen (the window system has not exposed it): a
    // click or a list would find nothing painted yet.
    bool awaitingExposure() const
    {
        const QWindow *handle = window_->windowHandle();
        return window_->isVisible() && !window_->isMinimized() && handle && !handle->isExposed();
    }

    void tick()
    {
        // While the program waits for PGP it takes nothing, as a person's input is dropped.
        if (busy_ || platform::windows::servingWait() || !window_ || !window_->isEnabled()
            || BusyScope::busy(window_) || QApplication::activeModalWidget()
            || QApplication::activePopupWidget() || awaitingExposure()) {
            untaken_.reset();
            return;
        }
        const QString title = window_->windowTitle();
        std::string inner;
        auto line = takeLineWhere([&](std::string_view l) {
            std::string rest;
            return forWindow(l, title, rest) && isIdleVerb(rest);
        });
        if (!line || !forWindow(*line, title, inner)) {
            watchUntaken();
            return;
        }
        untaken_.reset();
        line = inner;
        busy_ = true; // the handler may run nested event loops (dialogs, waits)
        QPointer<IdleDriver> self(this);
        run(*line);
        if (self) {
            busy_ = false;
            pending_ = true; // the next line, once this one's work has settled
        }
    }

    void run(const std::string &line)
    {
        std::vector<std::string> w = words(line);
        const std::string &verb = w.front();
        auto need = [&](size_t count) {
            if (w.size() != count + 1)
                fail("the line \"" + line + "\" needs " + std::to_string(count) + " operand(s)");
        };
        if (verb == "command") {
            need(1);
            handler_->scriptCommand(toInt(w[1], line));
        } else if (verb == "select") {
            std::vector<int> indexes;
            for (size_t i = 1; i < w.size(); ++i)
                indexes.push_back(toInt(w[i], line));
            handler_->scriptSelect(indexes);
        } else if (verb == "drop") {
            if (w.size() < 2)
                fail("the line \"" + line + "\" names no file");
            handler_->scriptDrop(std::vector<std::string>(w.begin() + 1, w.end()));
        } else if (verb == "click") {
            need(2);
            handler_->scriptClick(toInt(w[1], line), toInt(w[2], line));
        } else if (verb == "wait") {
            need(0);
            platform::windows::waitForTitle("Pretty Good Privacy", false);
        } else if (verb == "list") {
            need(0);
            handler_->scriptList();
        } else if (verb == "quit") {
            need(0);
            handler_->scriptQuit();
        } else if (verb == "set") {
            std::vector<std::pair<int, std::string>> values;
            for (size_t i = 1; i < w.size(); ++i) {
                const size_t eq = w[i].find('=');
                if (eq == std::string::npos)
                    fail("the line \"" + line + "\" sets no control with \"" + w[i] + "\"");
                values.emplace_back(toInt(w[i].substr(0, eq), line), w[i].substr(eq + 1));
            }
            handler_->scriptSet(values);
        } else if (verb == "move") {
            need(2);
            handler_->scriptMove(toInt(w[1], line), toInt(w[2], line));
        }
    }

    struct Stamp {
        bool exists = false;
        ino_t inode = 0;
        off_t size = 0;
        time_t seconds = 0;
        long nanoseconds = 0;
        bool operator==(const Stamp &) const = default;
    };

    // A line for a dialog, a box or another program while this window is idle: when
    // for a while no other program is there to take it, nothing ever will.
    void watchUntaken()
    {
        using Clock = std::chrono::steady_clock;
        const auto head = peekLine();
        const auto now = Clock::now();
        if (!head) {
            untaken_.reset();
            return;
        }
        if (!untaken_ || untaken_->line != *head || otherTakerAlive())
            untaken_ = Untaken{*head, now};
        else if (now - untaken_->since >= std::chrono::seconds(10))
            fail("nothing can take the line \"" + *head
                 + "\": no dialog, box or other program is waiting for it");
        untakenTimer_.start();
    }

    static bool otherTakerAlive()
    {
        const pid_t started = platform::exec::lastStartedPid();
        return (started > 0 && ::kill(started, 0) == 0) || platform::windows::windowOfAnotherProcess();
    }

    struct Untaken {
        std::string line;
        std::chrono::steady_clock::time_point since;
    };

    QPointer<QWidget> window_;
    IdleHandler *handler_;
    std::optional<Untaken> untaken_;
    QTimer untakenTimer_;
    QFileSystemWatcher watcher_;
    std::map<QString, Stamp> stamps_;
    bool posted_ = false;
    bool settled_ = false;
    bool pending_ = true;
    bool busy_ = false;
};

} // namespace

BusyScope::BusyScope(QWidget *window) : window_(window)
{
    if (window_)
        window_->setProperty("scriptBusy", window_->property("scriptBusy").toInt() + 1);
}

BusyScope::~BusyScope()
{
    if (window_)
        window_->setProperty("scriptBusy", window_->property("scriptBusy").toInt() - 1);
}

bool BusyScope::busy(const QWidget *window)
{
    return window && window->property("scriptBusy").toInt() > 0;
}

void IdleHandler::scriptSet(const std::vector<std::pair<int, std::string>> &)
{
    fail("this window has no controls for a \"set\" line");
}

void IdleHandler::scriptMove(int x, int y)
{
    QCursor::setPos(x, y);
}

void installIdleDriver(QWidget *window, IdleHandler *handler)
{
    if (!window || !handler || !scripted())
        return;
    new IdleDriver(window, handler);
}

void logList(const std::vector<std::string> &entries, const std::vector<bool> &selected)
{
    if (!logging())
        return;
    logLines(listLines(entries, selected));
}

std::vector<std::string> listLines(const std::vector<std::string> &entries, const std::vector<bool> &selected)
{
    std::vector<std::string> lines;
    lines.reserve(entries.size() + 1);
    lines.push_back("list " + std::to_string(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i)
        lines.push_back((i < selected.size() && selected[i] ? "entry* " : "entry ") + entries[i]);
    return lines;
}

} // namespace platform::script

void platform::script::closeWhenScriptEnds(QWidget *window)
{
    if (!scripted())
        return;
    auto *timer = new QTimer(window);
    QObject::connect(timer, &QTimer::timeout, window, [window] {
        if (!peekLine())
            window->close();
    });
    timer->start(250);
}

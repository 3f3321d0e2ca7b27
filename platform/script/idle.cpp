#include "platform/script/idle.h"

#include "platform/exec/exec.h"
#include "platform/script/script.h"
#include "platform/windows/windows.h"

#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <charconv>
#include <chrono>
#include <csignal>
#include <optional>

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
    if (ec != std::errc() || end != word.data() + word.size())
        fail("not a number: \"" + word + "\" in the line \"" + line + "\"");
    return value;
}

// Polls the script while the window is idle. A short interval rather than a zero
// timer: a line meant for another process may stay unread for a while.
class IdleDriver : public QObject {
public:
    IdleDriver(QWidget *window, IdleHandler *handler) : QObject(window), window_(window), handler_(handler)
    {
        timer_.setInterval(10);
        connect(&timer_, &QTimer::timeout, this, &IdleDriver::tick);
        timer_.start();
    }

private:
    void tick()
    {
        // While the program waits for PGP it takes nothing, as a person's input is dropped.
        if (busy_ || platform::windows::servingWait() || !window_ || !window_->isEnabled()
            || BusyScope::busy(window_) || QApplication::activeModalWidget()
            || QApplication::activePopupWidget()) {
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
        if (self)
            busy_ = false;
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
        if (!untaken_ || untaken_->line != *head || otherTakerAlive()) {
            untaken_ = Untaken{*head, now};
            return;
        }
        if (now - untaken_->since >= std::chrono::seconds(10))
            fail("nothing can take the line \"" + *head
                 + "\": no dialog, box or other program is waiting for it");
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
    QTimer timer_;
    bool busy_ = false;
    std::optional<Untaken> untaken_;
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
    log("list " + std::to_string(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i)
        log((i < selected.size() && selected[i] ? "entry* " : "entry ") + entries[i]);
}

} // namespace platform::script

// Script lines taken while a main or tool window is idle:
// command <id> | select <i> ... | drop <DOS path> ... | click <x> <y> | wait | list | quit
// | set <id>=<text> ... | move <x> <y>, each also as `in "<title>" <line>` for one window alone
#pragma once

#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace platform::script {

class IdleHandler {
public:
    virtual ~IdleHandler() = default;
    virtual void scriptCommand(int id) = 0;
    virtual void scriptSelect(const std::vector<int> &indexes) = 0;
    virtual void scriptDrop(const std::vector<std::string> &dosPaths) = 0;
    virtual void scriptClick(int x, int y) = 0;
    // Log "list <count>" and one "entry <text>" / "entry* <text>" line per entry.
    virtual void scriptList() = 0;
    virtual void scriptQuit() = 0;
    // A tool window's own controls, filled by id; the main window has none of its own.
    virtual void scriptSet(const std::vector<std::pair<int, std::string>> &values);
    // Moves the pointer to screen coordinates.
    virtual void scriptMove(int x, int y);
};

// While the event loop of the program is idle and `window` is active (not inside a
// modal dialog), takes the next idle line and hands it to `handler`; "wait" waits
// until PGP's window ("Pretty Good Privacy") has gone. Does nothing without a script.
// An idle line that names no known verb is left for the next taker.
void installIdleDriver(QWidget *window, IdleHandler *handler);

// A viewer started under a script has nobody to close it: it closes once the
// script has no line left. Does nothing without a script.
void closeWhenScriptEnds(QWidget *window);

// While one lives, the window is not idle: work that yields to the event loop
// (the kit's copies, a wait for PGP) takes no script line meant for afterwards.
class BusyScope {
public:
    explicit BusyScope(QWidget *window);
    ~BusyScope();
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;
    static bool busy(const QWidget *window);

private:
    QWidget *window_;
};

// Logs the list lines for `entries` (selected flags beside them).
void logList(const std::vector<std::string> &entries, const std::vector<bool> &selected);
// Those lines, for a caller that logs more after them in one go.
std::vector<std::string> listLines(const std::vector<std::string> &entries, const std::vector<bool> &selected);

} // namespace platform::script

// The window registry: every top-level window of our programs registers its
// exact title in runtimeDirectory(), so FindWindow, bring-to-front, restore,
// topmost and the close request work across processes. The entry of a dead
// process never counts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

class QWidget;

namespace platform::windows {

// A window handle across processes: 0 = none.
using Hwnd = uint64_t;

// Registers `window` under its current windowTitle() and keeps the entry in step
// with title changes; unregisters when the widget is destroyed. Requests from other
// processes (front, restore, topmost, close) are carried out on it.
void registerWindow(QWidget *window);

// Registers a title for a window that is not a QWidget (e.g. drawn by another
// toolkit in this process); returns its handle. unregisterTitle removes it.
Hwnd registerTitle(std::string_view title);
void setTitle(Hwnd hwnd, std::string_view title);
void unregisterTitle(Hwnd hwnd);

// What another process asks of a window registered with registerTitle. Windows
// registered with registerWindow are handled by the registry itself.
enum class Request { Front, ShowNormal, Topmost, NoTopmost, Close };
using RequestHandler = std::function<void(Request)>;
void setRequestHandler(Hwnd hwnd, RequestHandler handler);

// FindWindow(NULL, title): exact, case-sensitive title; 0 when none is alive.
Hwnd findWindow(std::string_view title);
bool isWindow(Hwnd hwnd);
pid_t windowProcess(Hwnd hwnd);

// Requests to the window's process. False when the window is gone.
bool bringToFront(Hwnd hwnd);           // BringWindowToTop + activate
bool showNormal(Hwnd hwnd);             // ShowWindow(SW_SHOWNORMAL): restore from icon
bool setTopmost(Hwnd hwnd, bool on);    // SetWindowPos HWND_TOPMOST / HWND_NOTOPMOST
bool postClose(Hwnd hwnd);              // WM_CLOSE

// Waits without busy-looping until a window with `title` exists (appear = true)
// or none does (appear = false). Ends early, returning false, when `pid` (if > 0)
// has ended, or when `timeoutMs` (if >= 0) has passed. Keeps the calling
// program's own events pending (it handles none while it waits), as the 1996 loop did.
bool waitForTitle(std::string_view title, bool appear, pid_t pid = 0, int timeoutMs = -1);

// As waitForTitle, but the calling program's windows keep painting and answering the
// desktop and other programs meanwhile; input to them (keys, mouse, drops, the
// desktop's close requests) is dropped, so nothing new can start while the caller
// waits. A close another program posts (postClose) waits its turn, as a posted
// message did, and is carried out when the wait ends. Without a running Qt
// application it is waitForTitle.
bool waitForTitleServing(std::string_view title, bool appear, pid_t pid = 0, int timeoutMs = -1);
// True while a waitForTitleServing of this process runs.
bool servingWait();

// Whether any live window belongs to another process.
bool windowOfAnotherProcess();

// Previous-instance detection for the program's main window title.
bool previousInstanceExists(std::string_view mainTitle);

// Held from the previous-instance check until the new window is registered, so
// two starts at once never both find no window and both open one.
class InstanceLock {
public:
    explicit InstanceLock(std::string_view title);
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;
    void release();

private:
    int fd_ = -1;
};

} // namespace platform::windows

// A program with registered windows, for the registry tests: it shows one window
// per title given, reports the state of each as lines on stdout whenever it changes,
// and takes "title <i> <text>", "wait <title>", "delete <i>", "keep <i>" and
// "show <i>" lines on stdin.
#include "platform/windows/windows.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

// Builds the windows, then lets two event handlers share them until the program ends: a timer
// prints what has changed and a notifier carries out the lines from stdin. Both hold references to
// locals of main, which stay valid because exec() returns only at the end.
int main(int argc, char **argv)
{
    // Qt takes its own options out of argv here, so the loop below sees only what is left.
    QApplication app(argc, argv);
    std::vector<QWidget *> windows;
    bool minimized = false;
    QStringList titles;
    for (int i = 1; i < argc; ++i) {
        QString a = QString::fromLocal8Bit(argv[i]);
        if (a == "--minimized")
            minimized = true;
        else
            titles << a;
    }
    for (const QString &title : titles) {
        auto *w = new QWidget;
        w->setWindowTitle(title);
        // Each window stands 40 pixels to the right of the one before, at x = 100, 140 and so on.
        // The tests look for the size 300x200.
        w->setGeometry(100 + 40 * int(windows.size()), 100, 300, 200);
        // A close thus deletes the widget, which is what turns its report into "closed". The
        // "keep" line switches this off.
        w->setAttribute(Qt::WA_DeleteOnClose);
        // Registered before being shown, and all of them before "ready" is printed.
        platform::windows::registerWindow(w);
        windows.push_back(w);
    }
    for (QWidget *w : windows) {
        if (minimized)
            w->showMinimized();
        else
            w->show();
    }
    if (!windows.empty() && !minimized)
        windows.back()->activateWindow();

    // Empty at first, and a report is never empty, so the first tick prints one line for each
    // window.
    std::vector<std::string> last(windows.size());
    // These pointers turn null when a widget is deleted, while the plain ones in windows would
    // dangle. The handlers use only these.
    std::vector<QPointer<QWidget>> alive(windows.begin(), windows.end());
    QTimer report;
    QObject::connect(&report, &QTimer::timeout, [&] {
        for (size_t i = 0; i < alive.size(); ++i) {
            QWidget *w = alive[i];
            std::string line;
            if (!w) {
                line = "closed " + std::to_string(i);
            } else {
                QRect g = w->geometry();
                // For example "state 0 min=0 top=0 active=1 visible=1 size=300x200". The tests
                // match the start of the line, so the order of the fields matters.
                line = "state " + std::to_string(i) + " min=" + (w->isMinimized() ? "1" : "0")
                       + " top=" + (w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) ? "1" : "0")
                       + " active=" + (QGuiApplication::focusWindow() == w->windowHandle() ? "1" : "0")
                       + " visible=" + (w->isVisible() ? "1" : "0")
                       + " size=" + std::to_string(g.width()) + "x" + std::to_string(g.height());
            }
            if (line != last[i]) {
                last[i] = line;
                std::printf("%s\n", line.c_str());
                // Stdout is a pipe in the tests and would otherwise be held back in a buffer.
                std::fflush(stdout);
            }
        }
    });
    report.start(10);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[512];
        ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            // At end of input the descriptor stays readable, so the notifier would fire without
            // end.
            input.setEnabled(false);
            return;
        }
        pending.append(buffer, size_t(n));
        size_t nl;
        // A read may bring several lines or part of one. From "keep 0\nsho" the first is carried
        // out and "sho" waits for the rest.
        while ((nl = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            // wait <title>: waits as a program waits for PGP's window
            if (line.rfind("wait ", 0) == 0) {
                std::printf("waiting\n");
                std::fflush(stdout);
                // Blocks inside this handler, so the report timer cannot fire until it returns.
                // "waiting" is flushed first because nothing else is printed until then.
                bool shown = platform::windows::waitForTitle(line.substr(5), true, 0, 60000);
                std::printf("waited %d\n", shown ? 1 : 0);
                std::fflush(stdout);
            }
            // delete <i> | keep <i> (a close only hides) | show <i>
            for (const char *verb : { "delete ", "keep ", "show " }) {
                if (line.rfind(verb, 0) != 0)
                    continue;
                size_t index = std::stoul(line.substr(std::strlen(verb)));
                // An index out of range or a window already deleted gets no "done" answer.
                if (index >= alive.size() || !alive[index])
                    continue;
                if (verb[0] == 'd')
                    delete alive[index];
                else if (verb[0] == 'k')
                    alive[index]->setAttribute(Qt::WA_DeleteOnClose, false);
                else
                    alive[index]->show();
                // The verb carries its own blank, so "keep " and 0 give "done keep 0".
                std::printf("done %s%zu\n", verb, index);
                std::fflush(stdout);
            }
            // title <index> <text>
            if (line.rfind("title ", 0) == 0) {
                // In "title 0 PGP Configuration" the search from 6 finds the blank at 7: the index
                // is the one character between, and the text starts at 8 with its own blanks kept.
                size_t blank = line.find(' ', 6);
                size_t index = std::stoul(line.substr(6, blank - 6));
                if (index < alive.size() && alive[index])
                    alive[index]->setWindowTitle(QString::fromStdString(line.substr(blank + 1)));
                std::printf("retitled %zu\n", index);
                std::fflush(stdout);
            }
        }
    });
    // Printed before the event loop starts; lines sent from now on wait in the pipe until it runs.
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

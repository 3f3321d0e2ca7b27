// Waiting for a window while the caller's own windows stay alive on the desktop.
#include "platform/windows/windows.h"
#include "platform/windows/registry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>
#include <QThread>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

namespace platform::windows {

namespace {

std::atomic<int> serving { 0 };
std::vector<QPointer<QWidget>> closesAfterWait; // the GUI thread's only

void closeLater(QWidget *w)
{
    QMetaObject::invokeMethod(w, &QWidget::close, Qt::QueuedConnection);
}

// Drops what a person does to the program's windows; painting, exposure, the
// window manager's pings and timers still run.
class InputDropper : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        case QEvent::Close:
            if (watched->isWidgetType()) {
                event->ignore();
                return true;
            }
            return false;
        default:
            return false;
        }
    }
};

} // namespace

bool servingWait()
{
    return serving.load() > 0;
}

void detail::closeWhenFree(QWidget *window)
{
    if (servingWait())
        closesAfterWait.emplace_back(window);
    else
        closeLater(window);
}

bool waitForTitleServing(std::string_view title, bool appear, pid_t pid, int timeoutMs)
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread())
        return waitForTitle(title, appear, pid, timeoutMs);

    // The blocking wait runs beside the event loop; it touches no widget, and the
    // registry's requests stay with this thread's server.
    bool result = false;
    const std::string wanted(title);
    QThread *waiter = QThread::create([&] { result = waitForTitle(wanted, appear, pid, timeoutMs); });
    QEventLoop loop;
    QObject::connect(waiter, &QThread::finished, &loop, &QEventLoop::quit);
    InputDropper dropper;
    app->installEventFilter(&dropper);
    ++serving;
    waiter->start();
    loop.exec();
    waiter->wait();
    app->removeEventFilter(&dropper);
    delete waiter;
    if (--serving == 0) {
        for (const QPointer<QWidget> &w : std::exchange(closesAfterWait, {}))
            if (w)
                closeLater(w);
    }
    return result;
}

} // namespace platform::windows

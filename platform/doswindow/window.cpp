#include "platform/doswindow/window.h"

#include "platform/dosfs/dosfs.h"
#include "platform/doswindow/DosWindow.h"
#include "platform/windows/windows.h"

#include <QApplication>

#include <cstring>

using namespace platform::doswindow;

extern "C" __attribute__((visibility("default"))) int
vellora_doswindow_run(int argc, char **argv, LaunchRequest *request, std::optional<FirstProgram> *first)
{
    QApplication app(argc, argv);
    // This module holds drive state of its own.
    platform::dosfs::setCurrentDrive(request->drive);
    if (!request->directory.empty())
        platform::dosfs::changeDirectory(request->directory);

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
    window.run(request->commandLine, std::move(request->passPhrase), std::move(*first));
    if (request->commandLine.size())
        ::explicit_bzero(request->commandLine.data(), request->commandLine.size());
    if (window.session().isFinished() && closeOnExit)
        return 0; // ended before the event loop started
    return app.exec();
}

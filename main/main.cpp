// vellora: checks the PGP installation, then runs the main window.
#include "MainWindow.h"
#include "Program.h"
#include "StartChecks.h"
#include "Tools.h"

#include "platform/base/paths.h"
#include "platform/clipboard/clipboard.h"
#include "platform/images/images.h"
#include "platform/windows/windows.h"

#include <QApplication>
#include <QTimer>
#include <string>

// The quit message reaches the loop of a box that set-up still shows (the backup
// reminder after a start with a switch): ending every loop then would close the box
// unanswered, so the program ends once no box is open.
static void quitWhenNoBoxIsOpen(int code)
{
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(50, [code] { quitWhenNoBoxIsOpen(code); });
        return;
    }
    QCoreApplication::exit(code);
}

int main(int argc, char **argv)
{
    // The window class of the 1996 program, as WM_CLASS.
    QApplication::setApplicationName(QStringLiteral("VELLORA_1.4D"));
    if (!qEnvironmentVariableIsSet("RESOURCE_NAME"))
        qputenv("RESOURCE_NAME", "VELLORA_1.4D");
    platform::provideRuntimeBase();
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    platform::images::useDirectStandardIcons();

    std::string arguments;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            arguments += ' ';
        arguments += argv[i];
    }
    program().startupAction = startupActionFor(arguments);

    constexpr const char *kTitle = "Vellora 1.4d";
    if (program().startupAction == 0 && platform::windows::previousInstanceExists(kTitle)) {
        if (const platform::windows::Hwnd first = platform::windows::findWindow(kTitle)) {
            platform::windows::bringToFront(first);
            platform::windows::showNormal(first);
        }
        return 0;
    }

    if (!runStartChecks(program().pgpExePath))
        return 1;

    MainWindow window;
    QObject::connect(&window, &MainWindow::quitPosted, &app, [](int code) { quitWhenNoBoxIsOpen(code); },
                     Qt::QueuedConnection);
    installTools(window);
    window.setupWindow();
    window.show();
    const int code = app.exec();
    // A text we put on the clipboard (as after a switch) outlives the program.
    platform::clipboard::keepAfterExit();
    return code;
}

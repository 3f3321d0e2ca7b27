// vellrx: the Key Manager, the PGP Configuration editor or the Password
// Generator, one per run, beside a running main program.
#include "ExtensionStart.h"

#include "platform/clipboard/clipboard.h"

#include <QApplication>
#include <string>

int main(int argc, char **argv)
{
    // The window class of the 1996 program, as WM_CLASS.
    QApplication::setApplicationName(QStringLiteral("VELLRX_1.4D"));
    if (!qEnvironmentVariableIsSet("RESOURCE_NAME"))
        qputenv("RESOURCE_NAME", "VELLRX_1.4D");
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);

    std::string arguments;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            arguments += ' ';
        arguments += argv[i];
    }
    const int code = runExtension(arguments);
    // A key extracted to the clipboard outlives the Key Manager.
    platform::clipboard::keepAfterExit();
    return code;
}

// winhelp <help file> [#anchor]: shows an HTML help document.
#include "HelpViewer.h"

#include "platform/base/paths.h"
#include "platform/dialogs/dialogs.h"
#include "platform/script/idle.h"
#include "platform/windows/windows.h"

#include <QApplication>

// Sorts the arguments into a file and an anchor, opens the document before any window is
// registered or shown, then runs the event loop; an unreadable file ends in a message box and exit
// code 1.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString file, anchor;
    for (const QString &a : args) {
        // Order is free; once an anchor is set, another "#" argument counts as a file: "#a #b"
        // gives anchor "a", file "#b".
        if (a.startsWith('#') && anchor.isEmpty())
            anchor = a.mid(1);
        else if (file.isEmpty())
            file = a;
    }
    if (file.isEmpty())
        file = QString::fromStdString(platform::programDirectoryNative()) + "/WINHELP.HLP";

    HelpViewer viewer;
    if (!viewer.open(file, anchor)) {
        platform::dialogs::messageBox(nullptr, "Cannot open the help file " + file.toStdString() + ".",
                                      HelpViewer::defaultTitle, platform::dialogs::Icon::Stop,
                                      platform::dialogs::Buttons::OK);
        return 1;
    }
    // Registered only after a successful open, so a failed start leaves no entry for other
    // processes to find.
    platform::windows::registerWindow(&viewer);
    viewer.show();

    platform::script::closeWhenScriptEnds(&viewer);
    return app.exec();
}

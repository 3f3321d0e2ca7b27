// clipbrd: the clipboard viewer that WinExec("clipbrd.exe") starts.
#include "ClipboardViewer.h"

#include "platform/script/idle.h"
#include "platform/windows/windows.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Declared after the application object, so it is destroyed before it; Qt widgets must not
    // outlive their QApplication.
    ClipboardViewer viewer;
    platform::windows::registerWindow(&viewer);
    viewer.show();

    platform::script::closeWhenScriptEnds(&viewer);
    return app.exec();
}

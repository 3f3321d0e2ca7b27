// clipbrd: the clipboard viewer that WinExec("clipbrd.exe") starts.
#include "ClipboardViewer.h"

#include "platform/script/script.h"
#include "platform/windows/windows.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ClipboardViewer viewer;
    platform::windows::registerWindow(&viewer);
    viewer.show();

    // A scripted run has nobody to close the viewer: it ends with the script.
    QTimer scriptEnd;
    if (platform::script::scripted()) {
        QObject::connect(&scriptEnd, &QTimer::timeout, [&] {
            if (!platform::script::peekLine())
                viewer.close();
        });
        scriptEnd.start(200);
    }
    return app.exec();
}

// install: the installer, run from the distribution directory.
#include "InstallWindow.h"

#include <QApplication>
#include <csignal>

int main(int argc, char *argv[])
{
    // A file size limit makes a write fail (and is reported) instead of killing us.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(install);
    install::InstallWindow window;
    return window.run();
}

// clipkeep: holds a text on the clipboard for a program that has ended. The text
// comes on stdin (UTF-8); one byte on stdout says that it is on the clipboard. It
// ends as soon as another program takes the clipboard.
#include "platform/base/fd.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>
#include <string>
#include <unistd.h>

int main(int argc, char **argv)
{
    std::string text;
    if (!platform::readAll(0, text))
        return 1;
    ::close(0);
    QGuiApplication app(argc, argv);
    QClipboard *cb = QGuiApplication::clipboard();
    cb->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                QClipboard::Clipboard);
    std::fill(text.begin(), text.end(), '\0');
    if (!cb->ownsClipboard())
        return 1;
    QObject::connect(cb, &QClipboard::changed, &app, [cb](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard && !cb->ownsClipboard())
            QCoreApplication::quit();
    });
    (void)!::write(1, "k", 1);
    ::close(1);
    return app.exec();
}

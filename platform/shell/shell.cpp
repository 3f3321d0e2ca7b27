#include "platform/shell/shell.h"

#include "platform/base/paths.h"
#include "platform/dosfs/dosfs.h"
#include "platform/script/script.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace platform::shell {

namespace {

// ShellExecute's answers.
constexpr unsigned seFileNotFound = 2;
constexpr unsigned seNoAssociation = 31;
constexpr unsigned seStarted = 33;

// Whether the desktop names an application for the file's type. Without
// xdg-mime to ask, the opener itself decides.
bool hasAssociation(const QString &native)
{
    const QString xdgMime = QStandardPaths::findExecutable("xdg-mime");
    if (xdgMime.isEmpty())
        return true;
    const QString type = QMimeDatabase().mimeTypeForFile(native).name();
    QProcess query;
    query.start(xdgMime, {"query", "default", type});
    if (!query.waitForFinished(10000)) {
        query.kill();
        query.waitForFinished(1000);
        return true;
    }
    return query.exitCode() == 0 && !query.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace

unsigned shellExecute(std::string_view dosPath)
{
    auto native = dosfs::toNative(dosPath);
    if (!native || !QFileInfo::exists(QString::fromStdString(*native)))
        return seFileNotFound;
    script::log("exec xdg-open " + *native);
    if (script::scripted() && getEnv("VELLORA_NO_OPEN") == "1")
        return seStarted;

    const QString file = QString::fromStdString(*native);
    if (!hasAssociation(file))
        return seNoAssociation;
    bool started = false;
    // The offscreen platform has no desktop services: the opener itself, as without a GUI.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) &&
        QGuiApplication::platformName() != QLatin1String("offscreen"))
        started = QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    if (!started) {
        const QString opener = QStandardPaths::findExecutable("xdg-open");
        // The file travels as one argument: no shell ever sees its name.
        started = !opener.isEmpty() && QProcess::startDetached(opener, {file});
    }
    return started ? seStarted : seNoAssociation;
}

std::vector<std::string> droppedFiles(const QMimeData *mime)
{
    std::vector<std::string> out;
    if (!mime || !mime->hasUrls())
        return out;
    for (const QUrl &url : mime->urls()) {
        if (!url.isLocalFile())
            continue;
        if (auto dos = dosfs::toDos(url.toLocalFile().toStdString()))
            out.push_back(*dos);
    }
    return out;
}

} // namespace platform::shell

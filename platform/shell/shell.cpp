#include "platform/shell/shell.h"

#include "platform/base/paths.h"
#include "platform/dosfs/dosfs.h"
#include "platform/script/script.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <optional>

namespace platform::shell {

namespace {

// ShellExecute's answers.
constexpr unsigned seFileNotFound = 2;
constexpr unsigned seNoAssociation = 31;
constexpr unsigned seStarted = 33;

// Whether the desktop names an application for the file's type. Without
// xdg-mime to ask, the opener itself decides.
// The desktop entry that the desktop names for a MIME type: "" when none,
// nullopt when there is no xdg-mime to ask.
std::optional<QString> defaultApplication(const QString &type)
{
    const QString xdgMime = QStandardPaths::findExecutable("xdg-mime");
    if (xdgMime.isEmpty())
        return std::nullopt;
    QProcess query;
    query.start(xdgMime, {"query", "default", type});
    if (!query.waitForFinished(10000)) {
        query.kill();
        query.waitForFinished(1000);
        return std::nullopt;
    }
    if (query.exitCode() != 0)
        return QString();
    return QString::fromUtf8(query.readAllStandardOutput().trimmed());
}

// The MIME type the desktop gives a file (xdg-mime), else Qt's own.
QString desktopFileType(const QString &native)
{
    const QString xdgMime = QStandardPaths::findExecutable("xdg-mime");
    if (!xdgMime.isEmpty()) {
        QProcess query;
        query.start(xdgMime, {"query", "filetype", native});
        if (query.waitForFinished(10000) && query.exitCode() == 0) {
            const QString type = QString::fromUtf8(query.readAllStandardOutput().trimmed());
            if (!type.isEmpty())
                return type.section(';', 0, 0);
        }
    }
    return QMimeDatabase().mimeTypeForFile(native).name();
}

bool hasAssociation(const QString &native)
{
    auto app = defaultApplication(QMimeDatabase().mimeTypeForFile(native).name());
    return !app || !app->isEmpty();
}

// Starts the desktop entry `desktopId` on one file, without a shell: the file is
// one argument in place of the entry's field code.
bool launchEntry(const QString &desktopId, const QString &file)
{
    const QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, desktopId);
    QFile entry(path);
    if (path.isEmpty() || !entry.open(QIODevice::ReadOnly))
        return false;
    QString exec;
    bool inEntry = false;
    while (!entry.atEnd()) {
        const QString line = QString::fromUtf8(entry.readLine()).trimmed();
        if (line.startsWith('['))
            inEntry = line == QLatin1String("[Desktop Entry]");
        else if (inEntry && line.startsWith(QLatin1String("Exec=")))
            exec = line.mid(5);
    }
    QStringList args = QProcess::splitCommand(exec);
    if (args.isEmpty())
        return false;
    bool placed = false;
    QStringList out;
    for (const QString &arg : args) {
        if (arg == "%f" || arg == "%F" || arg == "%u" || arg == "%U") {
            out << file;
            placed = true;
        } else if (arg.size() == 2 && arg.startsWith('%')) {
            continue; // %i, %c, %k: nothing to give
        } else {
            out << QString(arg).replace(QLatin1String("%%"), QLatin1String("%"));
        }
    }
    if (!placed)
        out << file;
    const QString program = out.takeFirst();
    return QProcess::startDetached(program, out);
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
    // No desktop services here (as without a portal): the opener itself.
    if (!started) {
        const QString opener = QStandardPaths::findExecutable("xdg-open");
        // The file travels as one argument: no shell ever sees its name.
        started = !opener.isEmpty() && QProcess::startDetached(opener, {file});
    }
    return started ? seStarted : seNoAssociation;
}

unsigned shellExecuteText(std::string_view dosPath)
{
    auto native = dosfs::toNative(dosPath);
    if (!native || !QFileInfo::exists(QString::fromStdString(*native)))
        return seFileNotFound;
    const QString file = QString::fromStdString(*native);
    script::log("exec text " + *native);
    if (script::scripted() && getEnv("VELLORA_NO_OPEN") == "1")
        return seStarted;
    // The application of the file's own type as the desktop types it, else the
    // one for text/plain.
    for (const QString &type : {desktopFileType(file), QStringLiteral("text/plain")}) {
        auto app = defaultApplication(type);
        if (!app)
            return shellExecute(dosPath); // nobody to ask: the opener decides
        if (!app->isEmpty() && launchEntry(*app, file))
            return seStarted;
    }
    return seNoAssociation;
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

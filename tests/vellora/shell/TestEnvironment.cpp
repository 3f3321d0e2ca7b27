/*
 * Builds one temporary desktop for the whole test process and gives the tests their ini, script
 * and log files inside it. Each function gets its paths through isolate(), so whichever is called
 * first creates the tree and sets the environment, and later calls only return the root. A test
 * writes its ini and script before the action under test, then reads the log.
 */
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace testenv {

namespace {
// Removed, with all that a test left in it, when the process ends.
std::unique_ptr<QTemporaryDir> rootDir;

// setenv() copies the value, so the encoded temporary may go at the end of the statement.
void set(const char *name, const QString &value)
{
    ::setenv(name, QFile::encodeName(value).constData(), 1);
}
} // namespace

QString isolate()
{
    if (!rootDir) {
        rootDir = std::make_unique<QTemporaryDir>();
        const QString root = rootDir->path();
        for (const char *sub : {"home", "config", "data", "runtime"})
            QDir().mkpath(root + "/" + sub);
        ::chmod(QFile::encodeName(root + "/runtime").constData(), 0700);
        set("HOME", root + "/home");
        set("XDG_CONFIG_HOME", root + "/config");
        set("XDG_DATA_HOME", root + "/data");
        set("XDG_RUNTIME_DIR", root + "/runtime");
        set("VELLORA_DRIVES", "C=" + root + "/home;Z=/");
        // Values inherited from the caller's shell would leak into the tests. This happens on the
        // first call only, so what a test sets afterwards stays.
        for (const char *name : {"VELLORA_SCRIPT", "VELLORA_LOG", "PGPPATH", "TZ"})
            ::unsetenv(name);
    }
    return rootDir->path();
}

QString iniPath()
{
    return isolate() + "/config/vellora/vellora.ini";
}

QByteArray readIni()
{
    QFile f(iniPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeIni(const QByteArray &text)
{
    QDir().mkpath(isolate() + "/config/vellora");
    QFile f(iniPath());
    // Null and empty differ: QByteArray() removes the file, while "" leaves one of zero bytes.
    if (text.isNull()) {
        f.remove();
        return;
    }
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(text);
}

void writeScript(const QStringList &lines)
{
    const QString root = isolate();
    QFile::remove(root + "/script.txt.pos");
    QFile::remove(root + "/log.txt");
    QFile f(root + "/script.txt");
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write((lines.join('\n') + '\n').toUtf8());
    qputenv("VELLORA_SCRIPT", QFile::encodeName(root + "/script.txt"));
    qputenv("VELLORA_LOG", QFile::encodeName(root + "/log.txt"));
}

QStringList logLines()
{
    QFile f(isolate() + "/log.txt");
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts)
                                       : QStringList();
}

} // namespace testenv

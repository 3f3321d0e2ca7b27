/*
 * Lays out a temporary directory tree, prepares an environment that points child programs into it,
 * and runs those programs to a definite result. The constructor builds the tree and env_; run and
 * start hand a child env_ as it is at that moment, so a later change reaches only children started
 * after it. Script lines go in and log lines come back through files named in that environment. A
 * process from start belongs to running_, and the destructor ends it before the tree is removed.
 */
#include "Sandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cstdlib>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace e2e {

namespace {

// chmod makes the mode independent of the umask. It applies to the last directory only, not to
// parents mkpath makes on the way.
void makeDir(const QString &path, int mode = 0755)
{
    if (!QDir().mkpath(path))
        throw std::runtime_error("cannot create " + path.toStdString());
    ::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode));
}

} // namespace

Sandbox::Sandbox()
{
    // Without a valid directory root() would be empty and home() would become /home on the real
    // system.
    if (!dir_.isValid())
        throw std::runtime_error("no temporary directory");
    makeDir(home());
    makeDir(pgpDir());
    makeDir(configDir());
    makeDir(root() + "/data");
    makeDir(root() + "/runtime", 0700);
    writeFile(pgpDir() + "/pgp.exe", QByteArray());
    writeFile(scriptPath(), QByteArray());

    env_ = QProcessEnvironment::systemEnvironment();
    // Values from the caller's shell must not leak in. DISPLAY comes back only under xcb, so a
    // test that switches to xcb later has to set it itself.
    for (const char *name : {"PGPPATH", "TZ", "VELLORA_SCRIPT", "VELLORA_LOG", "VELLORA_DRIVES",
                             "TEMP", "DISPLAY"})
        env_.remove(QString::fromLatin1(name));
    if (qEnvironmentVariableIsSet("DISPLAY") && env_.value("QT_QPA_PLATFORM") == "xcb")
        env_.insert("DISPLAY", qEnvironmentVariable("DISPLAY"));
    if (!env_.contains("QT_QPA_PLATFORM"))
        env_.insert("QT_QPA_PLATFORM", "offscreen");
    env_.insert("HOME", home());
    env_.insert("XDG_CONFIG_HOME", configDir());
    env_.insert("XDG_DATA_HOME", root() + "/data");
    env_.insert("XDG_RUNTIME_DIR", root() + "/runtime");
    env_.insert("VELLORA_DRIVES", "C=" + home() + ";Z=/");
    env_.insert("PGPPATH", "c:\\pgp");
    env_.insert("TZ", "UTC");
    env_.insert("VELLORA_SCRIPT", scriptPath());
    env_.insert("VELLORA_LOG", logPath());
}

Sandbox::~Sandbox()
{
    for (auto &p : running_) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(10000);
        }
    }
}

void Sandbox::enterRuntime() const
{
    ::setenv("XDG_RUNTIME_DIR", QFile::encodeName(root() + "/runtime").constData(), 1);
}

void Sandbox::writeScript(const QStringList &lines)
{
    QByteArray data;
    for (const QString &line : lines)
        data += line.toUtf8() + '\n';
    writeFile(scriptPath(), data);
    // A .pos file left beside the old script must not meet the new one; appendScript leaves it in
    // place.
    QFile::remove(scriptPath() + ".pos");
}

void Sandbox::appendScript(const QString &line)
{
    QFile f(scriptPath());
    if (!f.open(QIODevice::Append))
        throw std::runtime_error("cannot append to the script");
    f.write(line.toUtf8() + '\n');
}

void Sandbox::writeFile(const QString &nativePath, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(nativePath).absolutePath());
    QFile f(nativePath);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + nativePath.toStdString());
    f.write(data);
}

QByteArray Sandbox::readFile(const QString &nativePath) const
{
    QFile f(nativePath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList Sandbox::log() const
{
    QString text = QString::fromUtf8(readFile(logPath()));
    QStringList lines = text.split('\n');
    // Text that ends in a line end splits into one empty piece too many. A missing log also
    // becomes an empty list this way.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

QString Sandbox::program(const QString &name)
{
    QString dir = qEnvironmentVariable("VELLORA_PROGRAM_DIR");
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath();
    return dir + "/" + name;
}

QString Sandbox::isolatedVellora()
{
    return isolatedProgramDirectory({"vellora", "libvellkit.so"}) + "/vellora";
}

QString Sandbox::isolatedProgramDirectory(const QStringList &names)
{
    // The directory is the same on each call, so a second call adds to the first one's files and
    // keeps those already there.
    const QString dir = root() + "/isolated";
    makeDir(dir);
    // The kit's desktop side and the sound module come with the kit, the window
    // module with the DOS window.
    QStringList all = names;
    if (names.contains(QStringLiteral("libvellkit.so")))
        all << QStringLiteral("libvellkitui.so") << QStringLiteral("libvellorasound.so");
    if (names.contains(QStringLiteral("doswindow")))
        all << QStringLiteral("libdoswindow.so");
    for (const QString &name : all) {
        const QString target = dir + "/" + name;
        // A hard link where the file system allows it for the programs, which are
        // large and never written; data files (the PIFs) are written in place, so
        // they are copies, or a test would change the build's own.
        const bool executable = QFileInfo(program(name)).isExecutable() && !name.endsWith(".pif");
        // Throws only if the target is absent and neither link nor copy worked. A link that fails,
        // for example across file systems, falls through to the copy; pgp.pif goes straight to it.
        if (!QFile::exists(target) &&
            !(executable && ::link(QFile::encodeName(Sandbox::program(name)).constData(),
                                QFile::encodeName(target).constData()) == 0) &&
            !QFile::copy(Sandbox::program(name), target))
            throw std::runtime_error("cannot copy " + name.toStdString());
        if (executable)
            QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::ExeOwner);
    }
    env_.insert("PATH", "/usr/bin:/bin");
    return dir;
}

QString Sandbox::pgpProgramDirectory()
{
    const QString dir =
        isolatedProgramDirectory({"vellora", "libvellkit.so", "doswindow", "pgp.pif", "vellora.pif"});
    // QFile::link does not replace an existing file, so the placeholder goes first.
    QFile::remove(pgpDir() + "/pgp.exe");
    if (!QFile::link(program("pgp.exe"), pgpDir() + "/pgp.exe"))
        throw std::runtime_error("cannot link pgp.exe");
    return dir;
}

Sandbox::Result Sandbox::run(const QString &program, const QStringList &args, int timeoutMs)
{
    QProcess process;
    process.setProcessEnvironment(env_);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, args);
    return finish(&process, timeoutMs);
}

QProcess *Sandbox::start(const QString &program, const QStringList &args)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(env_);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(program, args);
    process->waitForStarted(60000);
    // Pointers handed out stay valid when the vector grows: it moves the unique_ptr, not the
    // QProcess.
    running_.push_back(std::move(process));
    return running_.back().get();
}

Sandbox::Result Sandbox::finish(QProcess *process, int timeoutMs)
{
    // Stays at exitCode -1 and finished false if the program does not start or is killed at the
    // timeout. Starting and ending each get the full timeoutMs. A crash also gives finished false,
    // through exitStatus below.
    Result result;
    if (process->state() == QProcess::Starting && !process->waitForStarted(timeoutMs))
        return result;
    if (process->state() != QProcess::NotRunning && !process->waitForFinished(timeoutMs)) {
        process->kill();
        process->waitForFinished(10000);
        return result;
    }
    result.finished = process->exitStatus() == QProcess::NormalExit;
    result.exitCode = process->exitCode();
    return result;
}

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // Tested before the clock, so a condition that already holds succeeds even with a timeout of
    // 0. The sleep handles no events of this thread.
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(20);
    }
    return true;
}

} // namespace e2e

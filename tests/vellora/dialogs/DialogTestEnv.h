// The dialogs' tests run from a program directory of their own: the process
// copies itself beside copies of libvellkit.so and libvellkitui.so into a temporary
// directory and runs that copy, so recip.lst, the dictionaries and pgp.pif are the
// test's own.
// Inside, a private desktop (TestEnvironment), scripted boxes and dialogs, and
// the PGP directory c:\pgp.
#pragma once

#include "TestEnvironment.h"

#include "platform/dialogs/dialogs.h"
#include "platform/dosfs/dosfs.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace dialogtest {

// The program directory of the running copy (native).
inline QString programDir()
{
    return QString::fromLocal8Bit(std::getenv("DIALOG_TEST_PROGRAM_DIR"));
}

// Call first in main(). Returns only in the copy; the original waits for it,
// removes the directory and exits with its status.
inline void runFromOwnProgramDirectory(char **argv)
{
    namespace fs = std::filesystem;
    if (std::getenv("DIALOG_TEST_PROGRAM_DIR"))
        return;
    char tmpl[] = "/tmp/dialog-test.XXXXXX";
    if (!::mkdtemp(tmpl))
        std::exit(2);
    const fs::path dir = tmpl;
    const fs::path self = fs::read_symlink("/proc/self/exe");
    fs::copy_file(self, dir / self.filename());
    for (const char *library : {"libvellkit.so", "libvellkitui.so"})
        fs::copy_file(self.parent_path() / library, dir / library);
    ::setenv("DIALOG_TEST_PROGRAM_DIR", dir.c_str(), 1);
    const std::string copy = (dir / self.filename()).string();
    const pid_t child = ::fork();
    if (child == 0) {
        ::execv(copy.c_str(), argv);
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    std::error_code ec;
    fs::remove_all(dir, ec);
    std::exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The private desktop; PGPPATH is c:\pgp.
inline void setUp()
{
    const QString root = testenv::isolate();
    QDir().mkpath(root + "/home/pgp");
    ::setenv("PGPPATH", "c:\\pgp", 1);
    ::setenv("TZ", "UTC", 1);
    platform::dosfs::reloadDriveMap();
}

inline QString logPath() { return testenv::isolate() + "/log.txt"; }

// Scripts the next boxes and dialogs, and logs everything afresh.
inline void script(const QStringList &lines)
{
    const QString path = testenv::isolate() + "/script.txt";
    QFile::remove(path + ".pos");
    QFile::remove(logPath());
    writeFile(path, (lines.join('\n') + '\n').toUtf8());
    qputenv("VELLORA_SCRIPT", QFile::encodeName(path));
    qputenv("VELLORA_LOG", QFile::encodeName(logPath()));
}

inline QStringList log()
{
    return QString::fromUtf8(readFile(logPath())).split('\n', Qt::SkipEmptyParts);
}

// The texts of a dialog's labels, in template order.
inline QStringList labelTexts(const QWidget *dialog)
{
    QStringList out;
    for (const QLabel *l : dialog->findChildren<QLabel *>())
        out << l->text();
    return out;
}

// The name of the first control that does not lie inside its dialog; empty when all do.
inline QString controlOutside(const QWidget *dialog)
{
    for (const QWidget *w : dialog->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!dialog->rect().contains(w->geometry()))
            return w->objectName();
    return {};
}

} // namespace dialogtest

// main() of a dialog test: its own program directory, the private desktop, Qt Test.
#define DIALOG_TEST_MAIN(TestClass)                                                                  \
    int main(int argc, char **argv)                                                                  \
    {                                                                                                \
        dialogtest::runFromOwnProgramDirectory(argv);                                                \
        dialogtest::setUp();                                                                         \
        QApplication app(argc, argv);                                                                \
        TestClass test;                                                                              \
        return QTest::qExec(&test, argc, argv);                                                      \
    }

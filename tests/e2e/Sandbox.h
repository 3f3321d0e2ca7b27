// A private desktop for one end-to-end test: its own HOME and XDG directories,
// a runtime directory of mode 0700, a drive map, a PGP directory holding a
// placeholder pgp.exe, a script and a log; and the programs run in it with a timeout.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace e2e {

class Sandbox {
public:
    Sandbox();
    ~Sandbox();

    // Native directories.
    QString root() const { return dir_.path(); }
    QString home() const { return root() + "/home"; }   // drive C:
    QString pgpDir() const { return home() + "/pgp"; }  // c:\pgp
    QString configDir() const { return root() + "/config"; }
    QString iniPath() const { return configDir() + "/vellora/vellora.ini"; }
    QString scriptPath() const { return root() + "/script.txt"; }
    QString logPath() const { return root() + "/log.txt"; }

    // The environment the programs get; starts with PGPPATH=c:\pgp and TZ=UTC.
    void setEnv(const QString &name, const QString &value) { env_.insert(name, value); }
    void unsetEnv(const QString &name) { env_.remove(name); }
    QProcessEnvironment environment() const { return env_; }
    // Makes this test process use the sandbox's runtime directory (window registry).
    void enterRuntime() const;

    void writeScript(const QStringList &lines);
    void appendScript(const QString &line);
    void writeFile(const QString &nativePath, const QByteArray &data);
    QByteArray readFile(const QString &nativePath) const;
    void writeIni(const QByteArray &text) { writeFile(iniPath(), text); }
    QByteArray ini() const { return readFile(iniPath()); }
    // The lines of VELLORA_LOG so far.
    QStringList log() const;

    // A program of the build's program directory.
    static QString program(const QString &name);
    // A copy of vellora and the library in a directory of its own: a program
    // directory without the help viewer and the extension.
    QString isolatedVellora();
    // A program directory of its own holding copies of `names` from the build's
    // (programs, the library, PIFs), so that files written there stay in the test.
    QString isolatedProgramDirectory(const QStringList &names);
    // vellora with what it runs PGP with (the library, the DOS window, the PIFs) in a
    // program directory of its own, and the build's real pgp.exe in the PGP directory.
    // Returns the program directory.
    QString pgpProgramDirectory();

    struct Result {
        int exitCode = -1;
        bool finished = false; // false: killed at the timeout
    };
    Result run(const QString &program, const QStringList &args = {}, int timeoutMs = 60000);
    // Started in the background; the sandbox kills whatever is still running at its end.
    QProcess *start(const QString &program, const QStringList &args = {});
    static Result finish(QProcess *process, int timeoutMs = 60000);

private:
    QTemporaryDir dir_;
    QProcessEnvironment env_;
    std::vector<std::unique_ptr<QProcess>> running_;
};

// Waits for `condition` without assuming speed: polls until it holds or `timeoutMs` passes.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 30000);

} // namespace e2e

// Readable failures in GoogleTest.
#include <ostream>
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << "{\n";
    for (const QString &s : l)
        *os << "  \"" << s.toStdString() << "\"\n";
    *os << "}";
}

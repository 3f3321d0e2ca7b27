// What the end-to-end tests of the PGP operations share: a key pair made once by
// pgp.exe and known to GnuPG, a sandbox whose program directory runs the real
// pgp.exe in its DOS window, GnuPG as the peer, and a watch over every process's
// command line and environment for the pass phrases.
#pragma once

#include "Sandbox.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace e2e {

// The pass phrase of the suite's secret key, and one for conventional encryption.
inline constexpr const char *kKeyPass = "Pq7-zeta-Lumen";
inline constexpr const char *kConventionalPass = "Vx3-orbit-Kestrel";
inline constexpr const char *kUserId = "Key Holder <kh@example.org>";

// Looks at /proc/*/cmdline and /proc/*/environ of every process, again and again
// until it is stopped, for any of the secrets.
class SecretWatch {
public:
    explicit SecretWatch(QList<QByteArray> secrets);
    ~SecretWatch();
    QStringList stop(); // what was found: "<pid> <file>"
    int rounds() const { return rounds_; }

private:
    void scan();

    QList<QByteArray> secrets_;
    std::atomic<bool> running_{true};
    std::atomic<int> rounds_{0};
    std::mutex mutex_;
    QStringList found_;
    std::thread thread_;
};

struct GpgResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// GnuPG with the suite's keys; the key's pass phrase unless `pass` is given.
GpgResult gpg(const QStringList &args, const QString &pass = QString::fromLatin1(kKeyPass));

class PgpFixture : public ::testing::Test {
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    Sandbox box;

    // The log's "exec" lines of pgp.exe.
    static QStringList pgpExecs(const QStringList &log);
    static QStringList boxes(const QStringList &log);
    // The List at the log's last "list": file names, "*" appended when selected.
    static QStringList lastList(const QStringList &log);

protected:
    void SetUp() override;
    void TearDown() override;

    // Runs vellora over the script (nothing added to it); the log afterwards.
    QStringList runVellora(const QStringList &script, const QByteArray &ini);

    QString home() const { return box.home(); }
    void write(const QString &name, const QByteArray &data) { box.writeFile(home() + "/" + name, data); }
    QByteArray read(const QString &name) const { return box.readFile(home() + "/" + name); }

    QString programDir;

private:
    std::unique_ptr<SecretWatch> watch_;
};

// The script lines that drop files and run a command on them in Batch mode.
QString dropLine(const QStringList &dosPaths);

} // namespace e2e

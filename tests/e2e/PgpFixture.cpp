/*
 * Makes one key pair per suite with pgp.exe, imports it into a temporary GnuPG home, and copies
 * the rings into each test's sandbox. The key bytes and that home hang off one file-wide pointer,
 * so gpg() works only between suite setup and teardown. While a test runs, a background thread
 * searches the process table for the pass phrases; teardown stops it and then searches the files
 * left in the sandbox. The remaining helpers run the program over a script and pick lines out of
 * its log.
 */
#include "PgpFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <chrono>
#include <stdexcept>

namespace e2e {

namespace {

// The rings are held as bytes, so every test starts from the same keys whatever an earlier test
// did to its copies. Deleting this also removes the temporary directory with the GnuPG home.
struct SuiteKeys {
    QTemporaryDir dir;
    QByteArray pubring;
    QByteArray secring;
    QString gnupgHome() const { return dir.path() + "/gnupg"; }
};

// Null outside the suite's lifetime; gpgEnvironment() dereferences it without a check.
SuiteKeys *suite = nullptr;

QProcessEnvironment gpgEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("GNUPGHOME", suite->gnupgHome());
    return env;
}

} // namespace

SecretWatch::SecretWatch(QList<QByteArray> secrets) : secrets_(std::move(secrets))
{
    thread_ = std::thread([this] {
        while (running_) {
            scan();
            ++rounds_;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
}

SecretWatch::~SecretWatch()
{
    // A std::thread destroyed while still joinable terminates the program, so the join must happen
    // even if nobody called stop().
    stop();
}

// May be called twice, as TearDown() and then the destructor do: the second call finds nothing to
// join and returns the same list.
QStringList SecretWatch::stop()
{
    running_ = false;
    if (thread_.joinable())
        thread_.join();
    std::lock_guard lock(mutex_);
    return found_;
}

void SecretWatch::scan()
{
    const QStringList pids = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        if (pid.isEmpty() || !pid[0].isDigit())
            continue;
        for (const char *what : {"cmdline", "environ"}) {
            QFile f("/proc/" + pid + "/" + what);
            // A process can end between the listing and this open, and other users' environ files
            // are unreadable; both are passed over.
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray data = f.readAll();
            for (const QByteArray &secret : secrets_) {
                if (data.contains(secret)) {
                    std::lock_guard lock(mutex_);
                    // Arguments and variables are separated by NUL bytes, turned into spaces for
                    // the message. A process that stays alive is added again on every round.
                    found_ << pid + " " + what + ": " + QString::fromLocal8Bit(data).replace('\0', ' ');
                }
            }
        }
    }
}

void PgpFixture::SetUpTestSuite()
{
    suite = new SuiteKeys;
    Sandbox keys;
    keys.pgpProgramDirectory();
    QProcessEnvironment env = keys.environment();
    env.remove("VELLORA_SCRIPT");
    env.remove("VELLORA_LOG");
    QProcess kg;
    kg.setProcessEnvironment(env);
    kg.setWorkingDirectory(keys.home());
    kg.start(keys.pgpDir() + "/pgp.exe", {"-kg"});
    // All answers are queued at once, the pass phrase twice; closing the channel then gives end of
    // file instead of a hang if more is asked.
    kg.write(QByteArray("1024\n") + kUserId + "\n" + kKeyPass + "\n" + kKeyPass + "\n");
    kg.closeWriteChannel();
    if (!kg.waitForFinished(120000) || kg.exitCode() != 0)
        throw std::runtime_error("pgp -kg failed: " + kg.readAll().toStdString());
    suite->pubring = keys.readFile(keys.pgpDir() + "/pubring.pgp");
    suite->secring = keys.readFile(keys.pgpDir() + "/secring.pgp");
    QDir().mkpath(suite->gnupgHome());
    // GnuPG warns about a home directory that others can access.
    QFile::setPermissions(suite->gnupgHome(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner);
    const QString rings = suite->dir.path() + "/secring.pgp";
    keys.writeFile(rings, suite->secring);
    if (gpg({"--import", rings}).exitCode != 0)
        throw std::runtime_error("gpg cannot import the secret ring");
}

void PgpFixture::TearDownTestSuite()
{
    // Ends the GnuPG daemons serving this home before its directory is deleted; the environment
    // needs suite, so this comes first.
    QProcess kill;
    kill.setProcessEnvironment(gpgEnvironment());
    kill.start("gpgconf", {"--kill", "all"});
    kill.waitForFinished(30000);
    delete suite;
    suite = nullptr;
}

void PgpFixture::SetUp()
{
    programDir = box.pgpProgramDirectory();
    box.writeFile(box.pgpDir() + "/pubring.pgp", suite->pubring);
    box.writeFile(box.pgpDir() + "/secring.pgp", suite->secring);
    watch_ = std::make_unique<SecretWatch>(QList<QByteArray>{kKeyPass, kConventionalPass});
}

void PgpFixture::TearDown()
{
    const QStringList carried = watch_->stop();
    // With no completed round, an empty list of finds would prove nothing.
    EXPECT_GT(watch_->rounds(), 0);
    EXPECT_TRUE(carried.isEmpty()) << carried.join('\n').toStdString();
    // Nor in any file the programs wrote (the script itself holds them, as typed).
    QDirIterator it(box.root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.startsWith(box.scriptPath()) || QFileInfo(path).isSymLink())
            continue;
        const QByteArray data = box.readFile(path);
        for (const char *secret : {kKeyPass, kConventionalPass})
            EXPECT_FALSE(data.contains(secret)) << path.toStdString();
    }
}

QStringList PgpFixture::runVellora(const QStringList &script, const QByteArray &ini)
{
    box.writeIni(ini);
    box.writeScript(script);
    const Sandbox::Result r = box.run(programDir + "/vellora", {}, 120000);
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0);
    return box.log();
}

GpgResult gpg(const QStringList &args, const QString &pass)
{
    QProcess p;
    p.setProcessEnvironment(gpgEnvironment());
    // The pass phrase on stdin: an argument would be seen by the watch over argv.
    p.start("gpg", QStringList{"--batch", "--yes", "--trust-model", "always", "--pinentry-mode",
                               "loopback", "--passphrase-fd", "0"} + args);
    p.write(pass.toUtf8() + "\n");
    p.closeWriteChannel();
    GpgResult r;
    // On a timeout or failed start the exit code stays -1, so callers comparing with 0 see a
    // failure.
    if (!p.waitForFinished(60000))
        return r;
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

QStringList PgpFixture::pgpExecs(const QStringList &log)
{
    return log.filter(QRegularExpression("^exec .*pgp\\.exe"));
}

QStringList PgpFixture::boxes(const QStringList &log)
{
    return log.filter(QRegularExpression("^box "));
}

QStringList PgpFixture::lastList(const QStringList &log)
{
    int at = -1;
    for (int i = 0; i < log.size(); ++i)
        if (log[i].startsWith("list "))
            at = i;
    if (at < 0)
        return {"(no list)"};
    QStringList names;
    // For "list 2" followed by "entry* a.txt 10" and "entry b.txt 20", the count is 2 and the
    // result is "a.txt*", "b.txt". A log cut short gives fewer names, and a name ends at its first
    // space.
    const int count = log[at].mid(5).toInt();
    for (int j = at + 1; j <= at + count && j < log.size(); ++j) {
        const bool selected = log[j].startsWith("entry* ");
        const QString entry = log[j].mid(selected ? 7 : 6);
        names << entry.section(' ', 0, 0, QString::SectionSkipEmpty) + (selected ? "*" : "");
    }
    return names;
}

QString dropLine(const QStringList &dosPaths)
{
    // Paths are joined by single spaces without quoting, so a path containing a space can't be
    // told from two.
    return "drop " + dosPaths.join(' ');
}

} // namespace e2e

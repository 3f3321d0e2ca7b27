// The DOS window as real processes, started the way the system starts it
// (WinExec): PIF settings, the window registry entry, the pass phrase kept out
// of every command line, environment, file and log, and waits that end as soon
// as the window has gone.
#include "fixture.h"

#include "platform/dosfs/dosfs.h"
#include "platform/doswindow/launch.h"
#include "platform/doswindow/pif.h"
#include "platform/exec/exec.h"
#include "platform/windows/windows.h"

#include <QDirIterator>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <csignal>

using namespace doswtest;
namespace win = platform::windows;

namespace {

constexpr int kLong = 30000; // generous: the waits end on events, not on time

// Builds a 545 byte image of zeros and fills in just the two fields the tests depend on, the title
// and the flags. leftJustified pads the title with spaces but does not cut it, so a title longer
// than kPifTitleLength would lengthen the image and shift what follows. Callers must keep to that
// length.
void writePif(const QString &native, const QByteArray &title, unsigned char flags)
{
    QByteArray bytes(545, '\0');
    bytes.replace(int(platform::doswindow::kPifTitleOffset), int(platform::doswindow::kPifTitleLength),
                  title.leftJustified(int(platform::doswindow::kPifTitleLength), ' '));
    // Set after the title, when the image has its final layout, so the offset still points at the
    // flags byte.
    bytes[int(platform::doswindow::kPifFlagsOffset)] = char(flags);
    writeFile(native, bytes);
}

// A PGP directory C:\<name> with the stand-in and its PIF.
QString makePgpDir(const QString &name, unsigned char flags)
{
    // The PIF shares its directory and base name with the program, pgp.pif beside pgp.exe. The
    // cases that start vellora.bat write a vellora.pif beside it in the same way.
    writeFile(cPath(name + "/pgp.exe"), kStandInPgp, true);
    writePif(cPath(name + "/pgp.pif"), "Pretty Good Privacy", flags);
    return "c:\\" + name + "\\pgp.exe";
}

// Signal 0 delivers nothing and just tests whether the pid can be signalled. A process that has
// ended but has not been reaped still counts as present, so callers poll this instead of asking
// once. The pid must be a real one: 0 stands for the caller's own process group and would read as
// still there.
bool processGone(pid_t pid)
{
    return ::kill(pid, 0) != 0;
}

// The program running in the DOS window `pid` (its child).
pid_t programOf(pid_t pid)
{
    // The kernel lists the children of the window's main thread here, separated by spaces, and the
    // first one is taken. A window that has gone, or one with no child yet, gives 0. Callers
    // therefore wait for a value above 0 before they use it.
    QFile f(QString("/proc/%1/task/%1/children").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return f.readAll().trimmed().split(' ').value(0).toInt();
}

// Looks through the command line and the initial environment of each process in /proc, this test
// included, and returns the paths that hold the secret, so that a failed comparison names the
// process. Files that cannot be opened, such as those of other users, are passed over.
QStringList processesHolding(const QByteArray &secret)
{
    QStringList found;
    QDirIterator it("/proc", QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString dir = it.next();
        bool isPid = false;
        // /proc also holds entries that are not processes, such as "sys"; a name that does not
        // parse as a number is skipped.
        QFileInfo(dir).fileName().toInt(&isPid);
        if (!isPid)
            continue;
        for (const char *what : {"cmdline", "environ"}) {
            QFile f(dir + "/" + what);
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains(secret))
                found << dir + "/" + what;
        }
    }
    return found;
}

} // namespace

class DosLaunchTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(root().isValid());
        setUpDesktop();
        QVERIFY(platform::dosfs::changeDirectory("c:\\"));
    }

    // Qt runs this after each data row, passed or failed. The two variables have to go because
    // windows started later would inherit them, and a script left over from one case would type
    // into the next one's window.
    void cleanup()
    {
        ::unsetenv("VELLORA_SCRIPT");
        ::unsetenv("VELLORA_LOG");
        // A failed check leaves its window up; the next case must not meet it.
        QVERIFY(endChildren());
        // Repeated here because a case that fails half way returns before its own change back to
        // c:\.
        QVERIFY(platform::dosfs::changeDirectory("c:\\"));
    }

    void pifTitleAndCloseOnExit_data()
    {
        QTest::addColumn<int>("flags");
        QTest::newRow("close 0x10") << 0x10;
        QTest::newRow("stay 0x00") << 0x00;
    }

    // Both rows run the same program to its end. With flag 0x10 the window must vanish and its
    // process end; with 0x00 the window must stay, renamed with "Inactive" in front, until it is
    // closed from outside.
    void pifTitleAndCloseOnExit()
    {
        QFETCH(int, flags);
        // The flags go into the name in decimal, so 0x10 uses pif16 and 0x00 uses pif0, and
        // neither row sees the other's files.
        const QString dir = QString("pif%1").arg(flags);
        const QString pgp = makePgpDir(dir, (unsigned char)flags);
        pid_t pid = 0;
        // The -wait stand-in keeps the window up until the script types Enter.
        writeFile(cPath(dir + "/script"), "type\n");
        // Must be set before start(), since a process gets its copy of the environment when it is
        // started.
        qputenv("VELLORA_SCRIPT", cPath(dir + "/script").toUtf8());
        const unsigned rc = platform::doswindow::start((pgp + " -wait").toStdString(), 1, &pid);
        // The WinExec convention: a result above 31 means started, anything lower is an error
        // code.
        QVERIFY(rc > 31);
        QVERIFY(pid > 0);
        QVERIFY(win::waitForTitle("Pretty Good Privacy", true, pid, kLong));
        if (flags == 0x10) {
            QVERIFY(win::waitForTitle("Pretty Good Privacy", false, pid, kLong));
            QTRY_VERIFY_WITH_TIMEOUT(processGone(pid), kLong);
            // Checked after the process has gone, so a late change of title cannot slip past.
            QCOMPARE(win::findWindow("Inactive Pretty Good Privacy"), win::Hwnd(0));
        } else {
            QVERIFY(win::waitForTitle("Inactive Pretty Good Privacy", true, pid, kLong));
            // The inactive window is on the desktop at this moment, so this also shows that
            // findWindow compares the whole title and does not accept a part of it.
            QCOMPARE(win::findWindow("Pretty Good Privacy"), win::Hwnd(0));
            // The program has ended but the window's process must live on, as it still has the
            // screen to show.
            QVERIFY(!processGone(pid));
            QVERIFY(win::postClose(win::findWindow("Inactive Pretty Good Privacy")));
            QVERIFY(win::waitForTitle("Inactive Pretty Good Privacy", false, pid, kLong));
            QTRY_VERIFY_WITH_TIMEOUT(processGone(pid), kLong);
        }
    }

    void passPhraseIsNeverVisible()
    {
        const QString pgp = makePgpDir("secret", 0x10);
        // The pid makes the phrase differ from run to run, so a process or file left from an
        // earlier run cannot be taken for a leak of this one.
        const QByteArray secret = "SeCrEt-" + QByteArray::number(::getpid()) + "-phrase";
        qputenv("VELLORA_LOG", cPath("secret/log").toUtf8());
        // The phrase is in the command line given to winExec, but that string exists just in this
        // process's memory. What is tested is that it gets no further than the pipe to the
        // program.
        const QString line = pgp + " -wait c:\\secret\\f.txt -z \"" + QString::fromUtf8(secret) + "\"";
        QVERIFY(platform::exec::winExec(line.toStdString()) > 31);
        const pid_t pid = platform::exec::lastStartedPid();
        QVERIFY(win::waitForTitle("Pretty Good Privacy", true, pid, kLong));
        // The stand-in has read the pipe and now waits at its prompt.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(cPath("secret/pass.got")) && programOf(pid) > 0, kLong);
        // Waits for the last expected argument, so that the exact comparison below does not read a
        // log that is still being written.
        QTRY_VERIFY_WITH_TIMEOUT(readFile(cPath("secret/args.log")).contains("[c:\\secret\\f.txt]"), kLong);
        QCOMPARE(readFile(cPath("secret/pass.got")), secret);
        // Done while the window and its program are both alive and waiting; after their end /proc
        // would have nothing left to show.
        QCOMPARE(processesHolding(secret), QStringList());
        // Two arguments arrive out of four: "-z" and the phrase after it have both been taken out
        // before the program is started.
        QCOMPARE(readFile(cPath("secret/args.log")), QByteArray("[-wait]\n[c:\\secret\\f.txt]\n"));
        QDirIterator files(root().path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString f = files.next();
            if (!f.endsWith("/pass.got")) // the stand-in's own record
                QVERIFY2(!readFile(f).contains(secret), qPrintable(f));
        }
        // Proves that the command line was logged at all. With an empty log the search above would
        // pass without having tested the masking.
        QVERIFY(readFile(cPath("secret/log")).contains("-z \"***\""));

        // Closing the window ends the program waiting in it.
        const pid_t program = programOf(pid);
        // The program's pid was read before this, because once the window has gone its list of
        // children can no longer be looked up.
        QVERIFY(win::postClose(win::findWindow("Pretty Good Privacy")));
        QVERIFY(win::waitForTitle("Pretty Good Privacy", false, pid, kLong));
        QTRY_VERIFY_WITH_TIMEOUT(processGone(pid) && processGone(program), kLong);
    }

    void programsThatCannotRunEndTheWaitAtOnce()
    {
        QVERIFY(platform::exec::winExec("c:\\nowhere\\pgp.exe -kv") < 32);
        // Starts as 1 so that the 0 checked below must have been written by start() on its failing
        // path.
        pid_t none = 1;
        QCOMPARE(platform::doswindow::start("c:\\nowhere\\go.bat", 1, &none), 2u);
        QCOMPARE(none, pid_t(0));

        // A batch naming a missing program, a program killing itself, one killed from outside.
        const QString pgp = makePgpDir("fail", 0x10);
        // The redirection makes out.tmp even though the program is missing. The last check of this
        // case opens that file exclusively, which shows that nobody still holds it.
        writeFile(cPath("fail/vellora.bat"), "@c:\\fail\\missing.exe -kv > c:\\fail\\out.tmp");
        writePif(cPath("fail/vellora.pif"), "Pretty Good Privacy", 0x10);
        // The first two commands end by themselves; just the "-wait" one has to be killed from
        // here.
        for (const QString &cmd : {QString("c:\\fail\\vellora.bat"), pgp + " -die", pgp + " -wait"}) {
            pid_t pid = 0;
            QVERIFY(platform::doswindow::start(cmd.toStdString(), 1, &pid) > 31);
            if (cmd.endsWith("-wait")) {
                QVERIFY(win::waitForTitle("Pretty Good Privacy", true, pid, kLong));
                // Needed before the kill below: programOf() gives 0 while there is no child, and
                // kill(0, SIGKILL) would strike this test's own process group.
                QTRY_VERIFY_WITH_TIMEOUT(programOf(pid) > 0, kLong);
                ::kill(programOf(pid), SIGKILL);
            }
            // Whether or not the title was seen, the wait for its end returns.
            QVERIFY(win::waitForTitle("Pretty Good Privacy", false, pid, kLong));
            QTRY_VERIFY_WITH_TIMEOUT(processGone(pid), kLong);
        }
        QVERIFY(platform::dosfs::canOpenExclusive("c:\\fail\\out.tmp"));
    }

    // An encryption or decryption cut short by the end of its window (closed,
    // or the window killed with each signal: pgp.exe gets the hang-up) leaves
    // no file in the directory, neither output nor temp, and its input whole.
    void interruptedRunLeavesNoFile_data()
    {
        QTest::addColumn<int>("sig"); // 0: the window is closed
        QTest::addColumn<QString>("command");
        const QString decrypt = "c:\\intr\\pgp.exe c:\\intr\\big.pgp -z pass -o c:\\intr\\big.out";
        const QString encrypt = "c:\\intr\\pgp.exe -c c:\\intr\\big.dat -z pass +compress=off -o c:\\intr\\new.pgp";
        const QList<QPair<const char *, int>> ends{{"close", 0}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}};
        // Four ways to end the window times two commands gives eight rows, each checked on the
        // same input files.
        for (const auto &[name, sig] : ends) {
            QTest::newRow(qPrintable(QString("decrypt, ") + name)) << sig << decrypt;
            QTest::newRow(qPrintable(QString("encrypt, ") + name)) << sig << encrypt;
        }
    }

    void interruptedRunLeavesNoFile()
    {
        QFETCH(int, sig);
        QFETCH(QString, command);
        const QString dir = cPath("intr");
        // The first row builds the input and the later ones reuse it. big.pgp is the last file to
        // be made, so its presence means the others are there.
        if (!QFile::exists(dir + "/big.pgp")) {
            QDir().mkpath(dir);
            QFile::link(qEnvironmentVariable("VELLORA_PROGRAM_DIR") + "/pgp.exe", dir + "/pgp.exe");
            writePif(dir + "/pgp.pif", "Pretty Good Privacy", 0x10);
            // 64 << 20 is 67108864 bytes, or 16777216 random 32 bit words. The size gives the loop
            // below time to catch pgp.exe in the middle of its work.
            QByteArray data(64 << 20, '\0');
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(data.data()), data.size() / 4);
            writeFile(dir + "/big.dat", data);
            QProcess enc;
            enc.setWorkingDirectory(dir);
            // Run directly, without a DOS window. The relative name resolves through the working
            // directory set above, and the encrypted result is the big.pgp read below.
            enc.start(dir + "/pgp.exe", {"-c", "big.dat", "-z", "pass", "+compress=off"});
            QVERIFY(enc.waitForFinished(kLong) && enc.exitCode() == 0);
        }
        const QByteArray message = readFile(dir + "/big.pgp"), plain = readFile(dir + "/big.dat");
        // Hidden and system entries are included so that a left-over temp file would show.
        // entryList sorts by name, so the two listings can be compared as they are.
        const QStringList before = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);

        pid_t pid = 0;
        QVERIFY(platform::doswindow::start(command.toStdString(), 1, &pid) > 31);
        // The pid must be above 0 before the loop, or SIGSTOP would go to this test's own process
        // group.
        QTRY_VERIFY_WITH_TIMEOUT(programOf(pid) > 0, kLong);
        const pid_t pgp = programOf(pid);
        // Step pgp.exe until part of its output is written, then end the window.
        qint64 written = 0;
        // Each turn freezes pgp.exe, looks at its open files and lets it run on for 5 ms, so 4000
        // turns allow about 20 seconds. The window is ended while pgp.exe is still frozen, which
        // guarantees that the output is only partly written at that moment.
        for (int i = 0; i < 4000 && written == 0; ++i) {
            // Fails once pgp.exe has gone; the loop then ends with nothing written and the check
            // after it reports that.
            if (::kill(pgp, SIGSTOP) != 0)
                break;
            std::error_code ec;
            for (const auto &fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pgp) + "/fd", ec)) {
                const QString target = QString::fromStdString(std::filesystem::read_symlink(fd.path(), ec).string());
                struct stat st {};
                // These are the two forms of name the unfinished output may have. Linux shows a
                // file opened without a name as "#" and a number in its directory. The stat goes
                // through the /proc entry and so reaches the open file itself, even if no
                // directory lists it.
                if ((target.startsWith(dir + "/#") || target.startsWith(dir + "/.pgp-")) &&
                    ::stat(fd.path().c_str(), &st) == 0)
                    written = st.st_size;
            }
            if (written > 0) {
                if (sig == 0)
                    QVERIFY(win::postClose(win::findWindow("Pretty Good Privacy")));
                else
                    QVERIFY(::kill(pid, sig) == 0);
            }
            ::kill(pgp, SIGCONT);
            if (written == 0)
                QTest::qSleep(5);
        }
        QVERIFY2(written > 0, "pgp.exe was never seen half way");
        QTRY_VERIFY_WITH_TIMEOUT(processGone(pid) && processGone(pgp), kLong);
        // An equal listing means that neither big.out nor new.pgp exists and that no temp file
        // stayed behind.
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System), before);
        QVERIFY(readFile(dir + "/big.pgp") == message && readFile(dir + "/big.dat") == plain);
    }

    // What the caller blocks or ignores is not handed to the window: it still ends on SIGTERM.
    void windowEndsOnTermWhateverTheCallerBlocks()
    {
        const QString pgp = makePgpDir("term", 0x10);
        sigset_t term, old;
        // A blocked signal mask and ignored signals both survive fork and exec, so without a reset
        // in the started process the window would be deaf to these signals.
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        ::pthread_sigmask(SIG_BLOCK, &term, &old);
        struct sigaction ignore {}, previous {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGHUP, &ignore, &previous);
        pid_t pid = 0;
        const unsigned rc = platform::doswindow::start((pgp + " -wait").toStdString(), 1, &pid);
        ::sigaction(SIGHUP, &previous, nullptr);
        ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
        // Checked after the mask and the handler are restored, because a failing check returns at
        // once and would leave SIGTERM blocked for the cases that follow.
        QVERIFY(rc > 31);
        QVERIFY(win::waitForTitle("Pretty Good Privacy", true, pid, kLong));
        QVERIFY(::kill(pid, SIGTERM) == 0);
        QVERIFY(win::waitForTitle("Pretty Good Privacy", false, pid, kLong) || processGone(pid));
        QTRY_VERIFY_WITH_TIMEOUT(processGone(pid), kLong);
    }

    // The Key Manager's listing: the caller waits for recip.tmp, then for the
    // window to go; the listing is complete and the batch file gone.
    void keyManagerListing()
    {
        // Both directories have a space in their names, and the batch file below uses the paths
        // without quotes.
        const QString pgp = makePgpDir("km pgp", 0x10);
        const QString prog = "c:\\km prog";
        QDir().mkpath(cPath("km prog"));
        writePif(cPath("km prog/vellora.pif"), "Pretty Good Privacy", 0x10);
        const QStringList lines{"@" + pgp + " -kc", "@cls", "@" + pgp + " -kvc > dump.tmp",
                                "@echo #VelloraSeparator >> dump.tmp", "@" + pgp + " -kc >> dump.tmp",
                                "@ren dump.tmp recip.tmp", "@del " + prog + "\\vellora.bat > nul"};
        writeFile(cPath("km prog/vellora.bat"), lines.join("\r\n").toUtf8());
        // The batch file is started by its bare name and writes dump.tmp and recip.tmp without a
        // path, so all of them depend on this directory.
        QVERIFY(platform::dosfs::changeDirectory(prog.toStdString()));
        QVERIFY(platform::exec::winExec("vellora.bat") > 31);
        const pid_t pid = platform::exec::lastStartedPid();
        // Opens the file for reading, as the caller does, and closes it at once, so that repeated
        // polling holds no handle. recip.tmp gets its name from the batch's ren line, after the
        // last listing has been written, so it cannot be seen half filled.
        const auto listingThere = [&] {
            const int handle = platform::dosfs::lopen(prog.toStdString() + "\\recip.tmp", 0);
            return handle >= 0 && platform::dosfs::lclose(handle) == 0;
        };
        // The second condition ends the wait early if the window dies without a listing; the
        // checks below then fail at once.
        QTRY_VERIFY_WITH_TIMEOUT(listingThere() || processGone(pid), kLong);
        const QByteArray listing = readFile(cPath("km prog/recip.tmp"));
        QCOMPARE(listing.count("\npub  1024/"), 300);
        // The space before the line end comes from the batch line, where echo keeps the blank
        // standing before ">>".
        QVERIFY(listing.contains("300 matching keys found.\n#VelloraSeparator \r\n  KeyID"));
        QVERIFY(win::waitForTitle("Pretty Good Privacy", false, pid, kLong));
        QVERIFY(!QFile::exists(cPath("km prog/vellora.bat")));
        QVERIFY(!QFile::exists(cPath("km prog/dump.tmp")));
        QVERIFY(platform::dosfs::changeDirectory("c:\\"));
    }

    // The recipient list waits until recip.tmp can be opened exclusively: not
    // before the listing is complete.
    void recipientListingIsHeldUntilComplete()
    {
        const QString pgp = makePgpDir("rl", 0x10);
        // Unlike the Key Manager's batch this one writes straight to recip.tmp, so the name exists
        // before the listing is complete and exclusive opening is the sign to wait for.
        writeFile(cPath("rl/vellora.bat"), ("@" + pgp + " -kv > recip.tmp\r\n@del c:\\rl\\vellora.bat").toUtf8());
        QVERIFY(platform::dosfs::changeDirectory("c:\\rl"));
        QVERIFY(platform::exec::winExec("vellora.bat") > 31);
        const pid_t pid = platform::exec::lastStartedPid();
        QTRY_VERIFY_WITH_TIMEOUT(platform::dosfs::canOpenExclusive("c:\\rl\\recip.tmp") || processGone(pid), kLong);
        QCOMPARE(readFile(cPath("rl/recip.tmp")).count("\npub  1024/"), 300);
        QVERIFY(win::waitForTitle("pgp.exe", false, pid, kLong));
        // Polled because the batch deletes itself in its second line, which runs after recip.tmp
        // has already been released.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(cPath("rl/vellora.bat")), kLong);
        QVERIFY(platform::dosfs::changeDirectory("c:\\"));
    }

    // command.com: the user's shell in the current directory, reading what the
    // script types, until exit.
    void commandComReadsTypedExit()
    {
        QDir().mkpath(cPath("sh dir"));
        writeFile(cPath("shell.sh"), kStandInShell, true);
        qputenv("SHELL", cPath("shell.sh").toUtf8());
        qputenv("DOSW_SHELL_LOG", cPath("sh dir/shell.log").toUtf8());
        writeFile(cPath("sh dir/script"), "type hello there\ntype exit\n");
        qputenv("VELLORA_SCRIPT", cPath("sh dir/script").toUtf8());
        QVERIFY(platform::dosfs::changeDirectory("c:\\sh dir"));
        pid_t pid = 0;
        QVERIFY(platform::doswindow::start("command.com", 1, &pid) > 31);
        // The script may finish the shell so quickly that the title is missed; a process already
        // gone is accepted as well.
        QVERIFY(win::waitForTitle("command.com", true, pid, kLong) || processGone(pid));
        QVERIFY(win::waitForTitle("command.com", false, pid, kLong));
        QTRY_VERIFY_WITH_TIMEOUT(processGone(pid), kLong);
        // The first line is the directory the shell was started in, then the lines it read. The
        // closing "exit" is not logged.
        QCOMPARE(readFile(cPath("sh dir/shell.log")), (cPath("sh dir") + "\nhello there\n").toUtf8());
        QVERIFY(platform::dosfs::changeDirectory("c:\\"));
    }
};

int main(int argc, char **argv)
{
    // Comes before the application object, so that the environment is in place when Qt first looks
    // at it.
    setUpDesktop();
    startWatchdog(240);
    QCoreApplication app(argc, argv);
    DosLaunchTest test;
    const int rc = QTest::qExec(&test, argc, argv);
    // Nothing this test started outlives it, whatever the outcome.
    if (!endChildren()) {
        std::fprintf(stderr, "FAIL: windows of this test did not end\n");
        // Left-over windows turn a passed run into a failed one, while a failure code from the
        // tests themselves is kept.
        return rc ? rc : 1;
    }
    return rc;
}
#include "tst_doslaunch.moc"

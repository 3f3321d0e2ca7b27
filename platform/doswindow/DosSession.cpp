/*
 * Works through a list of lines, carrying out built-in commands on the spot and starting programs
 * on a pseudo terminal. step() loops until a line has to wait; control then returns to the Qt
 * event loop, and programDone() or input() calls step() again. A program counts as finished once
 * it has exited and its terminal has closed, or once the grace time after its exit is over. child_
 * above 0 means a program is running, and step() takes no further line until that is reset.
 */
#include "platform/doswindow/DosSession.h"

#include "platform/base/fd.h"
#include "platform/base/watch.h"
#include "platform/base/text.h"
#include "platform/dosfs/dosfs.h"
#include "platform/doswindow/DosScreen.h"
#include "platform/doswindow/dosline.h"
#include "platform/doswindow/terminal.h"
#include "platform/script/script.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char **environ;

namespace platform::doswindow {

namespace {

constexpr int kGraceMs = 250;       // output still in flight after the program ended

// SHELL is used when it names something executable; otherwise the password database decides, and
// /bin/sh remains when that entry is missing or empty.
std::string userShell()
{
    if (const char *sh = std::getenv("SHELL"); sh && *sh && ::access(sh, X_OK) == 0)
        return sh;
    if (const passwd *pw = ::getpwuid(::getuid()); pw && pw->pw_shell && *pw->pw_shell)
        return pw->pw_shell;
    return "/bin/sh";
}

} // namespace

DosSession::DosSession(DosScreen *screen, QObject *parent) : QObject(parent), screen_(screen)
{
    // Both timers are single shot, and start() on a running timer begins the wait anew: idle_ thus
    // fires kIdleMs after the last output.
    grace_.setSingleShot(true);
    grace_.setInterval(kGraceMs);
    connect(&grace_, &QTimer::timeout, this, &DosSession::programDone);
    idle_.setSingleShot(true);
    idle_.setInterval(kIdleMs);
    connect(&idle_, &QTimer::timeout, this, &DosSession::onIdle);
}

DosSession::~DosSession()
{
    terminate();
    wipePending();
}

void DosSession::wipePending()
{
    if (pendingPass_)
        wipeText(*pendingPass_);
    pendingPass_.reset();
}

void DosSession::start(const std::string &commandLine, std::optional<std::string> passPhrase,
                       std::optional<FirstProgram> first)
{
    wipePending();
    pendingPass_ = std::move(passPhrase);
    first_ = std::move(first);
    lines_.assign(1, "@" + commandLine);
    next_ = 0;
    state_ = State::Running;
    // When no line has to wait, this runs to the end and emits finished() before start() returns.
    step();
    dropFirst(); // not the line it was started for
}

void DosSession::dropFirst()
{
    if (first_)
        hangUp(first_->program);
    first_.reset();
}

void DosSession::step()
{
    while (state_ == State::Running && child_ <= 0 && next_ < lines_.size()) {
        // next_ moves on before the line runs, so that loadBatch() can set it back to 0 and a
        // later step() resumes at the following line.
        const BatchLine line = parseBatchLine(lines_[next_++], existsAsPath);
        if (!line.quiet && echo_ && line.kind != BatchLine::Empty)
            screen_->writeLine(prompt() + line.line);
        if (execute(line))
            return; // waits for a program or a key
    }
    if (state_ == State::Running && child_ <= 0)
        finish();
}

void DosSession::finish()
{
    wipePending();
    idle_.stop();
    lines_.clear();
    next_ = 0;
    // Done is set before the signal, so a slot sees isFinished() as true, and a repeated call
    // emits nothing.
    if (state_ != State::Done) {
        state_ = State::Done;
        emit finished();
    }
}

std::string DosSession::prompt() const
{
    return text::toUpper(dosfs::currentDirectory()) + ">";
}

// An empty text prints nothing, but with a redirection the file is still opened; a successful cd,
// del or ren passes {} to get just that.
void DosSession::say(const std::optional<Redirection> &redirection, const std::string &text)
{
    if (!redirection) {
        if (!text.empty())
            screen_->writeLine(text);
        return;
    }
    bool discard = false;
    const int fd = openRedirection(*redirection, &discard);
    if (fd < 0) {
        screen_->writeLine("File creation error");
        return;
    }
    if (!text.empty()) {
        writeAll(fd, text + "\r\n");
    }
    ::close(fd);
}

void DosSession::loadBatch(const std::string &native)
{
    if (first_ && first_->batch == native) {
        lines_ = std::move(first_->batchLines); // read already, its first line running
        // The emptied name tells runLine() that the next program it meets should be the one
        // already running.
        first_->batch.clear();
    } else {
        lines_ = readBatchFile(native);
    }
    next_ = 0;
}

// True tells step() to stop and wait; false lets it go on with the next line, also after a command
// that failed.
bool DosSession::execute(const BatchLine &line)
{
    switch (line.kind) {
    case BatchLine::Empty:
    case BatchLine::Remark:
        return false;
    case BatchLine::EchoOn:
        echo_ = true;
        return false;
    case BatchLine::EchoOff:
        echo_ = false;
        return false;
    case BatchLine::EchoState:
        say(line.redirection, echo_ ? "ECHO is on" : "ECHO is off");
        return false;
    case BatchLine::Echo:
        say(line.redirection, line.text);
        return false;
    case BatchLine::Cls:
        screen_->clear();
        return false;
    case BatchLine::Drive:
        if (!dosfs::setCurrentDrive(line.drive))
            say(line.redirection, kInvalidDrive);
        return false;
    case BatchLine::Cd:
        if (line.text.empty())
            say(line.redirection, dosfs::currentDirectory(dosfs::currentDrive()));
        else if (!dosfs::changeDirectory(line.text))
            say(line.redirection, kInvalidDirectory);
        else if (line.redirection)
            say(line.redirection, {});
        return false;
    case BatchLine::Del:
        if (line.text.empty())
            say(line.redirection, kParameterMissing);
        else if (!dosfs::isNormalFile(line.text))
            say(line.redirection, kFileNotFound);
        else if (!dosfs::removeFile(line.text))
            say(line.redirection, "Access denied");
        else if (line.redirection)
            say(line.redirection, {});
        return false;
    case BatchLine::Ren: {
        if (line.text.empty() || line.target.empty()) {
            say(line.redirection, kParameterMissing);
            return false;
        }
        // The new name is a name only, in the directory of the old one, as in
        // DOS: ren renames, it never moves.
        if (line.target.find_first_of("\\/:") != std::string::npos) {
            say(line.redirection, kInvalidParameter);
            return false;
        }
        std::string to = line.target;
        // Renaming c:\docs\a.txt to b.txt finds the last backslash at 7 and gives c:\docs\b.txt;
        // c:a.txt is cut after the colon and gives c:b.txt.
        const auto cut = line.text.find_last_of("\\:");
        if (cut != std::string::npos)
            to = line.text.substr(0, cut + 1) + to;
        if (!dosfs::isNormalFile(line.text) || dosfs::exists(to) || !dosfs::renameFile(line.text, to))
            say(line.redirection, kRenameFailed);
        else if (line.redirection)
            say(line.redirection, {});
        return false;
    }
    case BatchLine::Pause:
        screen_->write(kPressAnyKey);
        // input() sets Running again and calls step(). idle_ is started so that a script's "type"
        // line can end the pause too.
        state_ = State::Paused;
        idle_.start();
        return true;
    case BatchLine::Shell:
        return runProgram(userShell(), {}, line.redirection, std::nullopt);
    case BatchLine::Program:
        return runLine(line);
    }
    return false;
}

bool DosSession::runLine(const BatchLine &line)
{
    ProgramLine program = resolveProgramLine(line);
    if (program.native.empty()) {
        // The redirection file is made all the same, as command.com made it, so
        // that a caller waiting for it sees the run end.
        if (line.redirection)
            say(line.redirection, {});
        screen_->writeLine(kBadCommand);
        return false;
    }
    if (program.batch) {
        loadBatch(program.native); // DOS chains to a batch file named in a batch file
        return false;
    }
    std::optional<std::string> pass = std::move(program.passPhrase);
    if (program.pgp) {
        // A pass phrase from the line itself wins. pendingPass_ is wiped in both cases, so a
        // second such program gets nothing from it; the reset is needed because an optional that
        // was moved from still holds a value.
        if (!pass && pendingPass_)
            pass = std::move(pendingPass_);
        wipePending();
    }
    // A batch name still set means that batch has not been loaded yet, so the program started in
    // advance is not due.
    if (first_ && first_->batch.empty()) {
        // The first program the session reaches: the one started with the window.
        const bool same = first_->native == program.native;
        if (same)
            adopt(first_->program);
        else
            hangUp(first_->program);
        first_.reset();
        // The adopted program got its arguments when it was started, so the copies made here are
        // wiped unused.
        if (same) {
            if (pass)
                wipeText(*pass);
            for (auto &a : program.args)
                wipeText(a);
            return true;
        }
    }
    const bool started = runProgram(program.native, program.args, line.redirection, std::move(pass));
    for (auto &a : program.args)
        wipeText(a);
    return started;
}

bool DosSession::runProgram(const std::string &native, std::vector<std::string> args,
                            const std::optional<Redirection> &redirection,
                            std::optional<std::string> passPhrase)
{
    struct PassGuard {
        std::optional<std::string> &p;
        ~PassGuard() { if (p) wipeText(*p); }
    } guard{passPhrase};

    int out = -1;
    if (redirection) {
        bool discard = false;
        out = openRedirection(*redirection, &discard);
        if (out < 0) {
            screen_->writeLine("File creation error");
            return false;
        }
    }
    StartFailure failure = StartFailure::None;
    auto started = startOnTerminal(native, args, out, passPhrase ? &*passPhrase : nullptr, &failure);
    if (!started) {
        screen_->writeLine(failure == StartFailure::PassPhrase ? "Pass phrase not handed on" : kBadCommand);
        return false;
    }
    adopt(*started);
    return true;
}

void DosSession::adopt(const TerminalProgram &program)
{
    child_ = program.pid;
    master_ = program.master;
    redirectFd_ = program.redirectFd; // held open (and locked) until the program has finished
    exited_ = false;
    masterEnded_ = false;
    // release() hands the descriptor over, and closeProgram() closes it. A negative value means
    // there is no pidfd, and onMasterReadable() then detects the end of the program.
    pidfd_ = openPidFd(program.pid).release();
    masterNotifier_ = new QSocketNotifier(master_, QSocketNotifier::Read, this);
    connect(masterNotifier_, &QSocketNotifier::activated, this, &DosSession::onMasterReadable);
    if (pidfd_ >= 0) {
        pidNotifier_ = new QSocketNotifier(pidfd_, QSocketNotifier::Read, this);
        connect(pidNotifier_, &QSocketNotifier::activated, this, &DosSession::onChildExit);
    }
    idle_.start();
}

void DosSession::readMaster()
{
    if (master_ < 0 || masterEnded_)
        return;
    char buf[65536];
    // Reads until the terminal is drained. This relies on a non-blocking master_, as EAGAIN is
    // what ends the loop while the program lives.
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
            screen_->write(std::string_view(buf, std::size_t(n)));
            idle_.start();
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return;
        masterEnded_ = true; // EIO: every holder of the terminal has closed it
        // A terminal whose other side is closed stays readable, so the notifier would fire without
        // end.
        if (masterNotifier_)
            masterNotifier_->setEnabled(false);
        return;
    }
}

void DosSession::onMasterReadable()
{
    readMaster();
    if (masterEnded_ && pidfd_ < 0) {
        // Without a pidfd the end of output stands for the end of the program.
        int status = 0;
        ::waitpid(child_, &status, 0);
        exited_ = true;
    }
    if (masterEnded_ && exited_)
        programDone();
}

void DosSession::onChildExit()
{
    int status = 0;
    // 0 means the child still runs. An error, as when it was reaped before, counts as exited.
    if (::waitpid(child_, &status, WNOHANG) == 0)
        return;
    exited_ = true;
    if (pidNotifier_)
        pidNotifier_->setEnabled(false);
    readMaster();
    if (masterEnded_)
        programDone();
    else
        grace_.start(); // a child of the program may still hold the terminal
}

void DosSession::programDone()
{
    if (child_ <= 0)
        return;
    grace_.stop();
    idle_.stop();
    // The last chance to read: closing the terminal next loses whatever is still in it.
    readMaster();
    closeProgram();
    if (!exited_) {
        int status = 0;
        ::waitpid(child_, &status, WNOHANG);
    }
    // step() takes no line while child_ is above 0. The descriptors had to be closed before it,
    // since adopt() overwrites them for the next program.
    child_ = -1;
    step();
}

void DosSession::closeProgram()
{
    for (QSocketNotifier **n : {&masterNotifier_, &pidNotifier_}) {
        // This may run inside a notifier's own activated signal, so deleteLater() is used rather
        // than delete. Disabling comes before the descriptor is closed below.
        if (*n) {
            (*n)->setEnabled(false);
            (*n)->deleteLater();
            *n = nullptr;
        }
    }
    // The redirection file goes last: only then may a reader open the listing exclusively.
    for (int *fd : {&master_, &pidfd_, &redirectFd_}) {
        // Setting -1 afterwards keeps a second call from closing a number that has since been
        // given to another file.
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void DosSession::input(const QByteArray &bytes)
{
    // The key that ends the pause is used up here and does not reach the next program.
    if (state_ == State::Paused) {
        screen_->write("\r\n");
        state_ = State::Running;
        idle_.stop();
        step();
        return;
    }
    if (child_ > 0 && master_ >= 0 && !bytes.isEmpty()) {
        const char *p = bytes.constData();
        std::size_t left = std::size_t(bytes.size());
        while (left > 0) {
            const ssize_t n = ::write(master_, p, left);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN) {
                pollfd pfd{master_, POLLOUT, 0};
                ::poll(&pfd, 1, 1000);
                continue;
            }
            if (n <= 0)
                break;
            // write() may take a part only: of 10 bytes with 4 taken, p moves on by 4 and 6 are
            // left.
            p += n;
            left -= std::size_t(n);
        }
    }
}

void DosSession::onIdle()
{
    if (!script::scripted())
        return;
    // readMaster() may start the timer again while a program is being closed down, so it can fire
    // with nothing to type to.
    if (state_ != State::Paused && child_ <= 0)
        return;
    if (auto line = script::takeLineIf("type")) {
        // Drops the word and one space: "type" followed by two spaces and "yes" types " yes", and
        // "type" alone types just Enter.
        std::string text = line->size() > 4 ? line->substr(4) : std::string();
        if (!text.empty() && text.front() == ' ')
            text.erase(0, 1);
        input(QByteArray::fromStdString(text + "\r"));
        wipeText(text);
        wipeText(*line);
    }
    if (state_ == State::Paused || child_ > 0)
        idle_.start(); // look again when the program has been quiet once more
}

void DosSession::terminate()
{
    dropFirst();
    lines_.clear();
    next_ = 0;
    idle_.stop();
    grace_.stop();
    if (child_ > 0) {
        if (masterNotifier_)
            masterNotifier_->setEnabled(false);
        if (pidNotifier_)
            pidNotifier_->setEnabled(false);
        // The descriptors the session holds besides the terminal go with closeProgram.
        TerminalProgram program{child_, master_, -1};
        // The terminal is left to hangUp(): with master_ at -1, closeProgram() passes over it.
        master_ = -1;
        // exited_ says that the child has been waited for already, after which its pid may belong
        // to another process.
        hangUp(program, exited_);
        closeProgram();
        child_ = -1;
    }
    // From Idle no finished() is emitted, as nothing was started; after Done it has been emitted
    // already.
    if (state_ != State::Done && state_ != State::Idle)
        finish();
}

} // namespace platform::doswindow

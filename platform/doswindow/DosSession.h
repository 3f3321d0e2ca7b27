// What runs in a DOS window: one command line, a batch file line by line, or
// the user's shell (command.com), each program on a pseudo terminal of its own
// whose output goes to the window's screen.
#pragma once

#include "platform/doswindow/batchline.h"
#include "platform/doswindow/terminal.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

class QSocketNotifier;

namespace platform::doswindow {

class DosScreen;

class DosSession : public QObject {
    Q_OBJECT
public:
    explicit DosSession(DosScreen *screen, QObject *parent = nullptr);
    ~DosSession() override;

    // Runs `commandLine` (a program, a .bat or command.com). `passPhrase` goes to
    // the first pgp.exe that runs, through PGPPASSFD. `first` is the first program
    // when it was started already (startFirstProgram).
    void start(const std::string &commandLine, std::optional<std::string> passPhrase = {},
               std::optional<FirstProgram> first = {});
    bool isFinished() const { return state_ == State::Done; }
    bool isProgramRunning() const { return child_ > 0; }
    pid_t programPid() const { return child_; }

    // Ends the running program and skips the rest of the batch (the window closes).
    void terminate();

    // The time without output after which a script's "type" line is typed.
    static constexpr int kIdleMs = 300;

public slots:
    // Bytes typed at the keyboard: to the program, or the key that ends a pause.
    void input(const QByteArray &bytes);

signals:
    void finished();

private:
    enum class State { Idle, Running, Paused, Done };

    void step();
    bool execute(const BatchLine &line);
    bool runProgram(const std::string &native, std::vector<std::string> args,
                    const std::optional<Redirection> &redirection,
                    std::optional<std::string> passPhrase);
    bool runLine(const BatchLine &line);
    void loadBatch(const std::string &native);
    void say(const std::optional<Redirection> &redirection, const std::string &text);
    void adopt(const TerminalProgram &program);
    void dropFirst();
    std::string prompt() const;
    void readMaster();
    void onMasterReadable();
    void onChildExit();
    void programDone();
    void closeProgram(); // the program's notifiers and descriptors
    void onIdle();
    void finish();
    void wipePending();

    DosScreen *screen_;
    State state_ = State::Idle;
    std::vector<std::string> lines_;
    std::size_t next_ = 0;
    bool echo_ = true;
    std::optional<std::string> pendingPass_;
    std::optional<FirstProgram> first_;

    pid_t child_ = -1;
    int master_ = -1;
    int pidfd_ = -1;
    int redirectFd_ = -1;
    bool exited_ = false;
    bool masterEnded_ = false;
    QSocketNotifier *masterNotifier_ = nullptr;
    QSocketNotifier *pidNotifier_ = nullptr;
    QTimer grace_;
    QTimer idle_;
};

} // namespace platform::doswindow

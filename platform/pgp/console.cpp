/*
 * Carries the program's dialogue over plain file descriptors: messages go to a descriptor that can
 * be moved away from stderr, listings to stdout, and answers come from standard input. Whether
 * standard input is a terminal is found once, at construction, and decides whether answers are
 * echoed by the program and whether echo has to be switched off for pass phrases. Lines are read
 * without buffering and the end of input is remembered, so the questions share one position in the
 * input.
 */
#include "console.h"

#include "util.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace pgp {

void clearSecret(std::string &s)
{
    // Writing through a volatile pointer keeps the compiler from dropping stores to a string that
    // is about to go.
    volatile char *p = s.data();
    for (std::size_t i = 0; i < s.size(); ++i)
        p[i] = 0;
    s.clear();
}

Console::Console() { tty_ = ::isatty(0) == 1; }

static void writeFd(int fd, std::string_view text)
{
    // A write may take only part of the text, so the rest is offered again; an error other than
    // EINTR drops it silently.
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

static int g_messageFd = 2;

void silenceLibraryOutput()
{
    // librnp prints its own diagnostics on stderr; PGP's messages keep a copy of it.
    int keep = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
    int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Both descriptors are needed first: without a copy of stderr, redirecting it would lose the
    // program's own messages as well.
    if (keep >= 0 && null >= 0) {
        ::dup2(null, 2);
        g_messageFd = keep;
    }
    if (null >= 0)
        ::close(null);
}

void Console::print(std::string_view text) { writeFd(g_messageFd, text); }
void Console::out(std::string_view text) { writeFd(1, text); }

// Reads one line from fd, byte by byte, so that nothing beyond it is consumed.
static std::optional<std::string> readFdLine(int fd)
{
    std::string line;
    bool any = false;
    for (;;) {
        char c;
        ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // Tells an empty line, which is an answer, from the end of input; a last line without a
        // line end still counts.
        any = true;
        if (c == '\n')
            break;
        line += c;
    }
    if (!any)
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

std::optional<std::string> Console::readLine()
{
    if (eof_)
        return std::nullopt;
    auto l = readFdLine(0);
    if (!l)
        eof_ = true;
    return l;
}

std::optional<std::string> Console::ask(std::string_view prompt)
{
    print(prompt);
    auto l = readLine();
    // No terminal echoes a redirected answer, so it is printed behind the prompt.
    if (!tty_)
        print(l ? *l + "\n" : "\n");
    return l;
}

bool Console::askYesNo(std::string_view prompt, bool defaultYes)
{
    if (batch_) {
        print(std::string(prompt) + (defaultYes ? "y\n" : "n\n"));
        return defaultYes;
    }
    auto a = ask(prompt);
    // End of input counts like an empty answer and takes the default; any other answer not
    // starting with y is a no.
    std::string t = a ? trim(*a) : std::string();
    if (t.empty())
        return defaultYes;
    return t[0] == 'y' || t[0] == 'Y';
}

bool Console::passFromDescriptor() const
{
    const char *v = std::getenv("PGPPASSFD");
    return v && *v;
}

std::optional<std::string> Console::readPassPhrase(std::string_view prompt, bool showPass)
{
    if (const char *v = std::getenv("PGPPASSFD"); v && *v && !fdUsed_) {
        // Marked as used before the number is checked, so a second request goes to the console and
        // does not read the closed descriptor.
        fdUsed_ = true;
        char *end = nullptr;
        long fd = std::strtol(v, &end, 10);
        if (end != v && fd >= 0) {
            auto l = readFdLine(static_cast<int>(fd));
            ::close(static_cast<int>(fd));
            // A descriptor without a line gives an empty pass phrase, not nullopt, so it is not
            // taken for the console's end of input.
            return l ? l : std::optional<std::string>(std::string());
        }
    }
    print(prompt);
    if (!tty_) {
        auto l = readLine();
        print("\n");
        return l;
    }
    struct termios old {};
    bool restore = false;
    if (!showPass && ::tcgetattr(0, &old) == 0) {
        struct termios quiet = old;
        // ECHONL goes as well, or the line end could still show; ICANON keeps line editing.
        // TCSAFLUSH below also throws away keys typed earlier and not yet read.
        quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL));
        quiet.c_lflag |= ICANON;
        restore = ::tcsetattr(0, TCSAFLUSH, &quiet) == 0;
    }
    auto l = readLine();
    if (restore)
        ::tcsetattr(0, TCSAFLUSH, &old);
    print("\n");
    return l;
}

void Console::page(std::string_view text, const std::string &pager)
{
    std::string prog = trim(pager);
    if (!prog.empty() && toLower(prog) != "pgp" && ::isatty(1)) {
        // The Pager setting names a program; it gets the text on its standard input,
        // so no file holding plaintext is written.
        std::vector<std::string> words;
        std::size_t p = 0;
        while (p < prog.size()) {
            while (p < prog.size() && prog[p] == ' ')
                ++p;
            std::size_t e = prog.find(' ', p);
            if (e == std::string::npos)
                e = prog.size();
            if (e > p)
                words.push_back(prog.substr(p, e - p));
            p = e;
        }
        int fds[2];
        if (!words.empty() && ::pipe(fds) == 0) {
            pid_t pid = ::fork();
            if (pid == 0) {
                ::dup2(fds[0], 0);
                ::close(fds[0]);
                ::close(fds[1]);
                std::vector<char *> argv;
                for (auto &w : words)
                    argv.push_back(w.data());
                argv.push_back(nullptr);
                ::execvp(argv[0], argv.data());
                // 127 tells the parent that the program could not be started; the text is then
                // shown by the code further down.
                _exit(127);
            }
            ::close(fds[0]);
            if (pid > 0) {
                writeFd(fds[1], text);
                ::close(fds[1]);
                // The write end is closed by now, so the pager can see the end of its input;
                // waiting before that could block for ever.
                int status = 0;
                ::waitpid(pid, &status, 0);
                if (WIFEXITED(status) && WEXITSTATUS(status) != 127)
                    return;
            } else {
                ::close(fds[1]);
            }
        }
    }
    if (!::isatty(1) || !tty_) {
        out(text);
        return;
    }
    // Built-in pager: a screen at a time.
    int lines = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto nl = text.find('\n', pos);
        std::size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
        out(text.substr(pos, end - pos));
        pos = end;
        if (++lines >= 23 && pos < text.size()) {
            char pct[96];
            std::snprintf(pct, sizeof pct, "\nMore -- %zu%% -- Hit space for next screen, Enter for new line, 'Q' to quit --",
                          pos * 100 / text.size());
            out(pct);
            struct termios old {};
            bool raw = ::tcgetattr(0, &old) == 0;
            if (raw) {
                struct termios t = old;
                t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
                t.c_cc[VMIN] = 1;
                t.c_cc[VTIME] = 0;
                ::tcsetattr(0, TCSANOW, &t);
            }
            char c = ' ';
            ssize_t n = ::read(0, &c, 1);
            if (raw)
                ::tcsetattr(0, TCSANOW, &old);
            out("\r                                                                              \r");
            if (n <= 0 || c == 'q' || c == 'Q' || c == 27)
                return;
            // From 22 the next line makes 23 and prompts again; from 0 a full 23 lines follow.
            lines = (c == '\n' || c == '\r') ? 22 : 0;
        }
    }
}

} // namespace pgp

#include "platform/script/script.h"

#include "platform/base/fd.h"
#include "platform/base/paths.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::script {

namespace {

// An open file descriptor holding an exclusive flock; both end with the object.
UniqueFd openLocked(const std::string &path, int flags, mode_t mode)
{
    UniqueFd fd;
    do {
        fd.reset(::open(path.c_str(), flags | O_CLOEXEC, mode));
    } while (!fd && errno == EINTR);
    if (fd && !lockExclusive(fd.get()))
        fd.reset();
    return fd;
}

std::string readFrom(int fd, off_t offset)
{
    std::string out;
    char buffer[16384];
    for (;;) {
        ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (n == 0)
            break;
        out.append(buffer, static_cast<size_t>(n));
        offset += n;
    }
    return out;
}

std::string scriptPath() { return getEnv("VELLORA_SCRIPT"); }

// The position file beside the script; when the script's directory is not writable,
// one in the runtime directory named after the script's path.
std::string positionPath(const std::string &script)
{
    std::string beside = script + ".pos";
    int fd = ::open(beside.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return beside;
    }
    return runtimeDirectory() + "/script-" + std::to_string(std::hash<std::string>{}(script)) + ".pos";
}

// FNV-1a over the lines already taken, so a script rewritten in place is noticed.
unsigned long long digest(std::string_view text)
{
    unsigned long long h = 14695981039346656037ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

bool isSkipped(std::string_view line)
{
    size_t i = line.find_first_not_of(" \t\f\v");
    return i == std::string_view::npos || line[i] == '#';
}

std::string_view firstWord(std::string_view line)
{
    size_t b = line.find_first_not_of(" \t");
    if (b == std::string_view::npos)
        return {};
    size_t e = line.find_first_of(" \t", b);
    return line.substr(b, e == std::string_view::npos ? std::string_view::npos : e - b);
}

bool verbMatches(std::string_view verb, std::string_view verbs)
{
    while (!verbs.empty()) {
        size_t b = verbs.find_first_not_of(' ');
        if (b == std::string_view::npos)
            break;
        verbs.remove_prefix(b);
        size_t e = verbs.find(' ');
        if (verbs.substr(0, e) == verb)
            return true;
        if (e == std::string_view::npos)
            break;
        verbs.remove_prefix(e);
    }
    return false;
}

// Finds the next script line under the shared lock; takes it (moves the shared
// position past it) when `take` and, if `verbs` is given, its first word is one of them.
std::optional<std::string> nextLine(bool take, const std::function<bool(std::string_view)> *accept)
{
    const std::string script = scriptPath();
    if (script.empty())
        return std::nullopt;

    const std::string posPath = positionPath(script);
    UniqueFd pos = openLocked(posPath, O_RDWR | O_CREAT, 0600);
    if (!pos)
        fail("cannot open the read position file " + posPath + ": " + std::strerror(errno));

    int sfd = ::open(script.c_str(), O_RDONLY | O_CLOEXEC);
    if (sfd < 0)
        fail("cannot read " + script + ": " + std::strerror(errno));
    struct stat st {};
    ::fstat(sfd, &st);

    // "<offset> <inode> <digest>": a position recorded for another file (the script
    // was replaced), beyond its end (it was cut) or over other text than the lines
    // taken (it was rewritten in place) starts again from the top.
    std::string whole = readFrom(sfd, 0);
    ::close(sfd);
    off_t offset = 0;
    {
        std::string saved = readFrom(pos.get(), 0);
        long long savedOffset = 0;
        unsigned long long savedInode = 0, savedDigest = 0;
        if (std::sscanf(saved.c_str(), "%lld %llu %llx", &savedOffset, &savedInode, &savedDigest) == 3
            && savedInode == static_cast<unsigned long long>(st.st_ino) && savedOffset >= 0
            && static_cast<unsigned long long>(savedOffset) <= whole.size()
            && digest(std::string_view(whole).substr(0, static_cast<size_t>(savedOffset))) == savedDigest)
            offset = static_cast<off_t>(savedOffset);
    }
    std::string data = whole.substr(static_cast<size_t>(offset));

    size_t start = 0;
    while (start < data.size()) {
        size_t nl = data.find('\n', start);
        size_t lineEnd = nl == std::string::npos ? data.size() : nl;
        size_t next = nl == std::string::npos ? data.size() : nl + 1;
        std::string line = data.substr(start, lineEnd - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (isSkipped(line)) {
            start = next;
            continue;
        }
        if (!take || (accept && !(*accept)(line)))
            return line;
        const size_t taken = static_cast<size_t>(offset) + next;
        char record[96];
        int n = std::snprintf(record, sizeof record, "%zu %llu %llx\n", taken,
                              static_cast<unsigned long long>(st.st_ino),
                              digest(std::string_view(whole).substr(0, taken)));
        if (n <= 0 || static_cast<size_t>(n) >= sizeof record)
            fail("cannot record the read position in " + posPath);
        const std::string_view recordText(record, static_cast<size_t>(n));
        if (::pwrite(pos.get(), recordText.data(), recordText.size(), 0) != static_cast<ssize_t>(recordText.size())
            || ::ftruncate(pos.get(), static_cast<off_t>(recordText.size())) != 0)
            fail("cannot record the read position in " + posPath);
        return line;
    }
    return std::nullopt;
}

std::atomic<bool> scriptEndedLogged{false};

} // namespace

bool scripted() { return !scriptPath().empty(); }
bool logging() { return !getEnv("VELLORA_LOG").empty(); }

std::optional<std::string> takeLine() { return nextLine(true, nullptr); }
std::optional<std::string> peekLine() { return nextLine(false, nullptr); }

std::vector<std::string> lineSources()
{
    const std::string script = scriptPath();
    if (script.empty())
        return {};
    return {script, positionPath(script)};
}

std::optional<std::string> takeLineIf(std::string_view verbs)
{
    return takeLineWhere([verbs](std::string_view line) { return verbMatches(firstWord(line), verbs); });
}

std::optional<std::string> takeLineWhere(const std::function<bool(std::string_view)> &accept)
{
    auto line = nextLine(true, &accept);
    if (line && !accept(*line))
        return std::nullopt;
    return line;
}

void log(std::string_view line)
{
    logLines({std::string(line)});
}

void logLines(const std::vector<std::string> &lines)
{
    const std::string path = getEnv("VELLORA_LOG");
    if (path.empty() || lines.empty())
        return;
    // One event, one line: line breaks inside are written as the two characters \n.
    std::string out;
    for (const std::string &line : lines) {
        for (size_t i = 0; i < line.size(); ++i) {
            char c = line[i];
            if (c == '\r' && i + 1 < line.size() && line[i + 1] == '\n')
                continue;
            if (c == '\n' || c == '\r')
                out += "\\n";
            else
                out += c;
        }
        out += '\n';
    }
    // All lines in one write under the lock: a list never interleaves with another process's.
    UniqueFd file = openLocked(path, O_WRONLY | O_APPEND | O_CREAT, 0600);
    if (!file || !writeAll(file.get(), out))
        std::fprintf(stderr, "%s: cannot write the log %s: %s\n", program_invocation_short_name,
                     path.c_str(), std::strerror(errno));
}

void logStatus(std::string_view text) { log("status " + std::string(text)); }

void logScriptEnded()
{
    if (!scriptEndedLogged.exchange(true))
        log("script ended");
}

std::vector<std::string> words(std::string_view line)
{
    std::vector<std::string> out;
    std::string current;
    bool inWord = false, quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true; // "" is an empty word
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord)
                out.push_back(std::move(current));
            current.clear();
            inWord = false;
        } else {
            current += c;
            inWord = true;
        }
    }
    if (inWord)
        out.push_back(std::move(current));
    return out;
}

void fail(std::string_view message)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s: script: %.*s\n", program_invocation_short_name,
                 static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    // No exit handlers: a half-finished Qt application must not run its destructors.
    ::_exit(3);
}

} // namespace platform::script

// Entry files of the window registry and the liveness of their owners.
#include "platform/windows/registry.h"

#include "platform/base/fd.h"
#include "platform/base/paths.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::windows::detail {

namespace {

constexpr size_t maxEntrySize = 64 * 1024;

// Reads until end of file instead of asking for the size first, because files under /proc report a
// size of 0. O_NOFOLLOW refuses a symbolic link as the last path component. A file of exactly
// `limit` bytes is accepted; one byte more gives nullopt.
std::optional<std::string> readSmallFile(const std::string &path, size_t limit)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
        if (text.size() > limit) {
            ::close(fd);
            return std::nullopt;
        }
    }
    ::close(fd);
    return text;
}

// Accepts only text that is a number to its last character: "12" passes, while "12x", " 12", an
// empty value and a number too large for T all fail.
template <typename T> bool parseNumber(std::string_view text, T &out)
{
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// The socket path comes out of an entry file's text, so it is checked before it is unlinked. With
// dir "/run/x", "/run/x/sock-5-9" passes, but "/run/x/../sock-5-9" fails because the remaining
// name holds a slash.
bool removableFile(const std::string &dir, const std::string &path)
{
    // Only files of our own naming inside the registry directory are ever removed.
    if (path.size() <= dir.size() + 1 || path.compare(0, dir.size(), dir) != 0 || path[dir.size()] != '/')
        return false;
    std::string_view name = std::string_view(path).substr(dir.size() + 1);
    return name.find('/') == std::string_view::npos
           && (name.starts_with("win-") || name.starts_with("sock-"));
}

} // namespace

std::string registryDirectory()
{
    std::string dir = platform::runtimeDirectory();
    struct stat st {};
    // lstat looks at the name itself, so a symbolic link to a directory is refused as well.
    // Callers take the empty result as "no registry" and go on without one.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        static bool warned = false;
        if (!warned) {
            std::fprintf(stderr, "vellora: window registry %s is not a directory of this user; not used\n",
                         dir.c_str());
            warned = true;
        }
        return {};
    }
    // Entries steer requests between processes: nobody else may write here.
    if ((st.st_mode & 077) != 0)
        ::chmod(dir.c_str(), 0700);
    return dir;
}

// Pid and start time together identify a process, since a pid alone is reused after its process
// ends. Callers compare the result with the start time stored in the entry.
std::optional<uint64_t> processStartTime(pid_t pid)
{
    if (pid <= 0)
        return std::nullopt;
    auto text = readSmallFile("/proc/" + std::to_string(pid) + "/stat", 8192);
    if (!text)
        return std::nullopt;
    // The command name may hold blanks and parentheses: fields count from the last ')'.
    size_t close = text->rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::string_view rest = std::string_view(*text).substr(close + 1);
    std::vector<std::string_view> fields;
    size_t pos = 0;
    // One field more than needed is the bound; the rest of the line is not split. The inner loop
    // skips runs of blanks so that no empty field shifts the indexes.
    while (pos < rest.size() && fields.size() < 21) {
        while (pos < rest.size() && rest[pos] == ' ')
            ++pos;
        size_t end = rest.find(' ', pos);
        if (end == std::string_view::npos)
            end = rest.size();
        if (end > pos)
            fields.push_back(rest.substr(pos, end - pos));
        pos = end;
    }
    // fields[0] is the state (field 3), fields[19] the start time (field 22).
    if (fields.size() < 20 || fields[0].empty())
        return std::nullopt;
    char state = fields[0][0];
    // An ended process keeps its /proc entry until its parent collects it, so a readable stat file
    // alone does not prove that it still runs.
    if (state == 'Z' || state == 'X' || state == 'x')
        return std::nullopt;
    uint64_t start = 0;
    if (!parseNumber(fields[19], start))
        return std::nullopt;
    return start;
}

// The title must stay last and gets no closing newline: parseEntry takes everything after "title "
// as the title, so a title with line breaks survives. The socket path has no such protection and
// ends at the first newline.
std::string formatEntry(const Entry &entry)
{
    return "pid " + std::to_string(entry.pid) + "\nstart " + std::to_string(entry.startTime)
           + "\nserial " + std::to_string(entry.serial) + "\nsocket " + entry.socketPath
           + "\ntitle " + entry.title;
}

// Keys before the title may come in any order and unknown ones are skipped. Pid, start, serial and
// title are required; a missing socket line just leaves socketPath empty.
std::optional<Entry> parseEntry(const std::string &text)
{
    Entry entry;
    bool havePid = false, haveStart = false, haveSerial = false, haveTitle = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        std::string_view line = std::string_view(text).substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        size_t blank = line.find(' ');
        std::string_view key = line.substr(0, blank);
        std::string_view value = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
        if (key == "title") {
            // The title is the rest of the file, exactly.
            entry.title = text.substr(pos + (blank == std::string_view::npos ? line.size() : blank + 1));
            haveTitle = true;
            break;
        }
        // pid_t is signed, so "-5" parses as a number and has to be refused by the separate test.
        if (key == "pid")
            havePid = parseNumber(value, entry.pid) && entry.pid > 0;
        else if (key == "start")
            haveStart = parseNumber(value, entry.startTime);
        else if (key == "serial")
            haveSerial = parseNumber(value, entry.serial);
        else if (key == "socket")
            entry.socketPath = std::string(value);
        if (end == std::string::npos)
            break;
        pos = end + 1;
    }
    if (!havePid || !haveStart || !haveSerial || !haveTitle)
        return std::nullopt;
    return entry;
}

std::vector<Entry> liveEntries()
{
    std::vector<Entry> result;
    std::string dir = registryDirectory();
    if (dir.empty())
        return result;
    DIR *d = ::opendir(dir.c_str());
    if (!d)
        return result;
    // The names are gathered first and the directory closed before any file is read or removed.
    // Temporary files begin with ".tmp-" and so do not match here.
    std::vector<std::string> names;
    while (dirent *e = ::readdir(d)) {
        if (std::strncmp(e->d_name, "win-", 4) == 0)
            names.emplace_back(e->d_name);
    }
    ::closedir(d);
    // readdir promises no order; sorting makes the result repeatable. The order is that of text,
    // not of numbers: "win-10-..." comes before "win-9-...".
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
        std::string path = dir + "/" + name;
        auto text = readSmallFile(path, maxEntrySize);
        if (!text)
            continue; // gone meanwhile, or not ours to read
        auto entry = parseEntry(*text);
        // Text that does not parse names no reliable owner, so the file is skipped and stays where
        // it is.
        if (!entry) {
            continue;
        }
        entry->file = path;
        auto start = processStartTime(entry->pid);
        // A process that was killed never ran its exit hook, so its leftovers are cleared by
        // whoever next reads the registry.
        if (!start || *start != entry->startTime) {
            // Its process has ended (or the pid now names another process).
            ::unlink(path.c_str());
            if (removableFile(dir, entry->socketPath))
                ::unlink(entry->socketPath.c_str());
            continue;
        }
        result.push_back(std::move(*entry));
    }
    return result;
}

// Finds the one file that the handle names, without scanning the directory. The upper 32 bits are
// the pid and the lower 32 the serial: 0x000003e8ab000001 leads to "win-1000-ab000001".
std::optional<Entry> liveEntry(Hwnd hwnd)
{
    if (hwnd == 0)
        return std::nullopt;
    pid_t pid = static_cast<pid_t>(hwnd >> 32);
    uint32_t serial = static_cast<uint32_t>(hwnd & 0xffffffffu);
    std::string dir = registryDirectory();
    if (dir.empty())
        return std::nullopt;
    char name[64];
    std::snprintf(name, sizeof name, "/win-%d-%08x", static_cast<int>(pid), serial);
    std::string path = dir + name;
    auto text = readSmallFile(path, maxEntrySize);
    if (!text)
        return std::nullopt;
    auto entry = parseEntry(*text);
    // The contents must agree with the name, or the handle would reach a window other than the one
    // it stands for.
    if (!entry || entry->pid != pid || entry->serial != serial)
        return std::nullopt;
    entry->file = path;
    auto start = processStartTime(pid);
    if (!start || *start != entry->startTime) {
        ::unlink(path.c_str());
        if (removableFile(dir, entry->socketPath))
            ::unlink(entry->socketPath.c_str());
        return std::nullopt;
    }
    return entry;
}

std::string entryFileName(pid_t pid, uint32_t serial)
{
    char name[64];
    std::snprintf(name, sizeof name, "win-%d-%08x", static_cast<int>(pid), serial);
    return name;
}

// The temporary file lies in the same directory because rename is atomic only within one file
// system. Its name carries pid and serial, so writers of different entries do not meet; writers of
// the same entry must be kept apart by the caller, as server.cpp does with its mutex.
bool writeEntry(const std::string &dir, const Entry &entry)
{
    std::string finalPath = dir + "/" + entryFileName(entry.pid, entry.serial);
    std::string tmpPath = dir + "/.tmp-" + entryFileName(entry.pid, entry.serial);
    // O_TRUNC lets a temporary file left by an interrupted write be used again.
    int fd = ::open(tmpPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    std::string text = formatEntry(entry);
    if (!writeAll(fd, text)) {
        ::close(fd);
        ::unlink(tmpPath.c_str());
        return false;
    }
    ::close(fd);
    // A reader sees the old entry or the new one, never half of one.
    if (::rename(tmpPath.c_str(), finalPath.c_str()) != 0) {
        ::unlink(tmpPath.c_str());
        return false;
    }
    return true;
}

} // namespace platform::windows::detail

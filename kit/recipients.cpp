// The recipient list recip.lst, built from PGP's key listing, and the expansion
// of typed recipients into quoted command-line words.
#include "kitcore.h"
#include "vellkit.h"

#include "platform/base/fd.h"
#include "platform/base/watch.h"
#include "platform/dosfs/dosfs.h"
#include "platform/exec/exec.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace dosfs = platform::dosfs;
using platform::UniqueFd;

namespace {

constexpr std::string_view kListing = "recip.tmp";
constexpr std::string_view kList = "recip.lst";
constexpr std::string_view kBatch = "vellora.bat";

// PGP's fixed columns between the word "pub" and the user ID.
constexpr std::size_t kColumns = 27;
constexpr std::size_t kMemorySlots = 96;
// What the engine prints in place of the user ID of a revoked key.
constexpr std::string_view kRevoked = "*** KEY REVOKED ***";

bool isSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string withoutCr(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return std::string(line);
}

// The file takes its name only when whole: a full disk never leaves half a list.
bool writeFile(std::string_view dosPath, std::string_view bytes)
{
    platform::AtomicFile file;
    return dosfs::createReplacing(dosPath, file) && file.write(bytes) && file.commit();
}

// Waits until the listing exists and no one holds it open for writing, that is
// until the DOS window has written PGP's listing and closed it, and the batch
// file has deleted itself (so that a next update's batch file is not the one it
// deletes). Ends as well when the DOS window's process `pid` has ended: then
// nothing will write either any more. No busy loop: woken by the directory's
// changes and the process's end.
void waitForListing(std::string_view dosPath, std::string_view batch, pid_t pid)
{
    const auto native = dosfs::toNative(dosPath);
    if (!native)
        return;
    const std::string dir = std::filesystem::path(*native).parent_path().string();
    const platform::DirectoryWatch watch(dir, IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE);
    const bool watched = watch.watching();
    UniqueFd process = platform::openPidFd(pid);
    for (;;) {
        if (dosfs::canOpenExclusive(dosPath) && !dosfs::exists(batch))
            return;
        std::vector<pollfd> fds;
        if (watched)
            fds.push_back({watch.fd(), POLLIN, 0});
        if (process)
            fds.push_back({process.get(), POLLIN, 0});
        // Without a watch or a process handle, look again now and then.
        const int timeout = watched && process ? -1 : 100;
        const int r = ::poll(fds.data(), fds.size(), timeout);
        if (r < 0 && errno != EINTR)
            return;
        for (const pollfd &p : fds) {
            if (!(p.revents & (POLLIN | POLLHUP)))
                continue;
            if (p.fd == process.get())
                return; // the caller reads whatever is there
            watch.drain();
        }
    }
}

} // namespace

namespace kit {

std::string recipientList(std::string_view listing)
{
    std::string out;
    std::vector<std::string> memory;
    memory.reserve(kMemorySlots);
    std::size_t pos = 0;
    while (pos < listing.size()) {
        while (pos < listing.size() && isSpace(listing[pos]))
            ++pos;
        const std::size_t start = pos;
        while (pos < listing.size() && !isSpace(listing[pos]))
            ++pos;
        if (listing.substr(start, pos - start) != "pub")
            continue;
        // The rest of the line, up to its line feed or the end of the listing.
        std::size_t end = listing.find('\n', pos);
        if (end == std::string_view::npos)
            end = listing.size();
        const std::string rest = withoutCr(listing.substr(pos, end - pos));
        pos = end;
        if (rest.size() <= kColumns)
            continue; // no user ID on the line
        std::string userId = rest.substr(kColumns);
        // A revoked key's line names no user ID, and no one can encrypt to it.
        if (userId == kRevoked)
            continue;
        bool seen = false;
        for (const std::string &slot : memory)
            seen = seen || slot == userId;
        if (seen)
            continue;
        out += userId;
        out += "\r\n";
        memory.push_back(std::move(userId));
        if (memory.size() == kMemorySlots)
            memory.clear();
    }
    return out;
}

bool namesOneUserId(std::string_view list, std::string_view text)
{
    std::size_t pos = 0;
    while (pos < list.size()) {
        std::size_t end = list.find('\n', pos);
        if (end == std::string_view::npos)
            end = list.size();
        std::string_view line = list.substr(pos, end - pos);
        pos = end + 1;
        while (!line.empty() && isSpace(line.front()))
            line.remove_prefix(1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.find(text) != std::string_view::npos)
            return true;
    }
    return false;
}

std::string quoteBetweenWords(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (c == ' ')
            out += "\" \"";
        else
            out += c;
    }
    return out;
}

} // namespace kit

extern "C" void _UpdateRL(int16_t keepPif)
{
    _MovePif(keepPif);
    _GoHome();
    dosfs::removeFile(kListing);

    const std::string home = kit::programDirectory();
    const std::string batch = "@" + kit::pgpDirectory() + "pgp.exe -kv > " + std::string(kListing) + "\r\n" +
                              "@del " + home + "\\" + std::string(kBatch);
    bool ran = false;
    if (writeFile(kBatch, batch)) {
        const unsigned started = platform::exec::winExec(kBatch, platform::exec::SwShowNormal);
        ran = started > 31;
        if (ran)
            waitForListing(kListing, kBatch, platform::exec::lastStartedPid());
        else
            dosfs::removeFile(kBatch);
    }

    // Without a listing the list that exists is kept: an empty one would lose it.
    std::string listing;
    if (ran && kit::readWholeFile(kListing, listing))
        writeFile(kList, kit::recipientList(listing));
    dosfs::removeFile(kListing);
    _RemovePif(keepPif);
}

extern "C" int16_t _ExpandID(char *recipients, int16_t keepPif)
{
    if (!recipients || recipients[0] == '\0')
        return 0;
    const std::string text(recipients, ::strnlen(recipients, kit::kMaxText));
    if (text.find('"') < text.size() - 1)
        return 0; // quoted by the user
    std::string list;
    if (!kit::readWholeFile(kList, list)) {
        _UpdateRL(keepPif);
        if (!kit::readWholeFile(kList, list))
            return 0; // no list to look in: the text stays as typed
    }
    if (kit::namesOneUserId(list, text))
        return 0;
    const std::string expanded = kit::quoteBetweenWords(text);
    // Half-quoted words would be worse than none: too long to fit, it stays as typed.
    if (expanded.size() <= kit::kMaxText)
        kit::copyOut(recipients, expanded);
    return 0;
}

/*
 * Builds a set of files in a directory of its own, then moves them to their places by renaming.
 * expand() and copy() write through create(), which records each target in staged_, and commit()
 * works from that record. A nonempty staging_ marks ownership of the directory: the destructor
 * deletes it then, so commit() and the move constructor empty the string.
 */
#include "StagedCopy.h"

#include "platform/base/fd.h"
#include "platform/lzexpand/lzexpand.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace install {

std::optional<StagedCopy> StagedCopy::begin(const std::string &targetDir)
{
    // The staging directory lies inside the target because rename() can't cross file systems.
    // mkdtemp needs targetDir to exist and writes the final name into pattern itself.
    std::string pattern = targetDir + "/.install-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return std::nullopt;
    return StagedCopy(targetDir, pattern);
}

// std::exchange leaves the source's staging_ empty. Otherwise the destructor of the moved-from
// object in begin() would delete the directory just made.
StagedCopy::StagedCopy(StagedCopy &&other) noexcept
    : target_(std::move(other.target_)), staging_(std::exchange(other.staging_, {})),
      staged_(std::move(other.staged_))
{
}

StagedCopy::~StagedCopy()
{
    if (staging_.empty())
        return;
    std::error_code ec;
    fs::remove_all(staging_, ec);
}

// Returns a descriptor that the caller must close, or -1, and gives the staged path in `path`. A
// target should be staged once per commit: a second entry would find its file already renamed.
int StagedCopy::create(const std::string &target, unsigned mode, std::string &path)
{
    path = staging_ + "/" + target;
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    // The mode is set by fchmod afterwards because open() would reduce it by the umask. The open
    // descriptor stays writable even if that mode is read-only.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    ::fchmod(fd, static_cast<mode_t>(mode & 07777));
    staged_.push_back(target);
    return fd;
}

CopyError StagedCopy::expand(const std::string &source, const std::string &target, unsigned mode)
{
    if (::access(source.c_str(), R_OK) != 0)
        return CopyError::CantOpen;
    std::string path;
    platform::UniqueFd out(create(target, mode, path));
    if (!out)
        return CopyError::Io;
    switch (platform::lzexpand::expand(source, out.get())) {
    case platform::lzexpand::Ok:
        break;
    case platform::lzexpand::BadInHandle:
        return CopyError::CantOpen;
    case platform::lzexpand::WriteError:
    case platform::lzexpand::ReadError:
    case platform::lzexpand::NoMemory:
    case platform::lzexpand::BadOutHandle:
        return CopyError::Io;
    case platform::lzexpand::BadValue:
        return CopyError::Invalid;
    }
    // release() takes the descriptor from its owner so that it is closed just once, here, where a
    // write error reported only by close() can still be returned.
    return ::close(out.release()) == 0 ? CopyError::None : CopyError::Io;
}

CopyError StagedCopy::copy(const std::string &source, const std::string &target, unsigned mode,
                           std::optional<long long> mtime)
{
    platform::UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in)
        return CopyError::CantOpen;
    std::string path;
    platform::UniqueFd out(create(target, mode, path));
    if (!out)
        return CopyError::Io;
    std::string block(32768, '\0');
    for (;;) {
        const ssize_t n = ::read(in.get(), block.data(), block.size());
        // A signal interrupted the read before any data came, so it is simply tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return CopyError::Io;
        if (n == 0)
            break;
        if (!platform::writeAll(out.get(), std::string_view(block.data(), static_cast<size_t>(n))))
            return CopyError::Io;
    }
    // Set after the last write, since writing would change the time again.
    if (mtime) {
        const timespec times[2] = {{static_cast<time_t>(*mtime), 0}, {static_cast<time_t>(*mtime), 0}};
        ::futimens(out.get(), times);
    }
    return ::close(out.release()) == 0 ? CopyError::None : CopyError::Io;
}

// Two passes put `last` at the end: staged a, vellora, b are renamed as a, b, vellora. `placed`
// grows after each successful rename, so after a failure it names just the files that were moved.
bool StagedCopy::commit(const std::string &last, std::vector<std::string> &placed)
{
    std::vector<std::string> order;
    for (const std::string &t : staged_)
        if (t != last)
            order.push_back(t);
    for (const std::string &t : staged_)
        if (t == last)
            order.push_back(t);
    std::error_code ec;
    for (const std::string &t : order) {
        const std::string to = target_ + "/" + t;
        fs::create_directories(fs::path(to).parent_path(), ec);
        if (::rename((staging_ + "/" + t).c_str(), to.c_str()) != 0)
            return false;
        placed.push_back(t);
    }
    staged_.clear();
    fs::remove_all(std::exchange(staging_, {}), ec);
    return true;
}

long long distributionTime()
{
    // tm_year counts from 1900 and tm_mon from 0, so 10 is November. With tm_isdst at -1, mktime
    // works out itself whether summer time applies.
    std::tm tm{};
    tm.tm_year = 1996 - 1900;
    tm.tm_mon = 10;
    tm.tm_mday = 18;
    tm.tm_hour = 1;
    tm.tm_min = 40;
    tm.tm_isdst = -1;
    return static_cast<long long>(std::mktime(&tm));
}

} // namespace install

/*
 * Writes a new version of a file beside the old one and renames it into place. A single file goes
 * through open(), write() and commit(); AtomicFiles runs the same private steps over a batch, with
 * syncfs() in place of an fsync() for each file. Two members carry the state: pending_ says that a
 * temporary name exists on disk, fd_ that it is still open. closeFile() ends the second, rename()
 * the first, and discard() ends both on failure or destruction.
 */
#include "platform/base/replace.h"

#include "platform/base/fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

namespace platform {

namespace {

// "a/b" gives "a", "/b" gives "/" and "b" gives ".". The temporary file is made in this directory
// because rename() cannot cross file systems.
std::string directoryOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".")
           : slash == 0               ? std::string("/")
                                      : path.substr(0, slash);
}

void syncDirectory(const std::string &dir)
{
    UniqueFd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() >= 0)
        ::fsync(dirFd.get());
}

} // namespace

std::string resolveLink(const std::string &path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    // With a null buffer realpath() allocates the result, which is ours to free. It fails for a
    // dangling link; the link's own path is then the destination, and the rename replaces the
    // link.
    char *real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return path;
    std::string out(real);
    ::free(real);
    return out;
}

// The source is left with no descriptor and nothing pending, so its destructor neither closes nor
// unlinks what now belongs here. AtomicFiles depends on this when its vector grows.
AtomicFile::AtomicFile(AtomicFile &&other) noexcept
    : fd_(std::exchange(other.fd_, -1)), written_(std::exchange(other.written_, 0)),
      flushed_(std::exchange(other.flushed_, 0)), mode_(other.mode_), pending_(std::exchange(other.pending_, false)),
      wipe_(std::exchange(other.wipe_, false)), temp_(std::move(other.temp_)), destination_(std::move(other.destination_))
{
}

AtomicFile &AtomicFile::operator=(AtomicFile &&other) noexcept
{
    if (this != &other) {
        // Our own unfinished version goes first; once temp_ is overwritten, nothing could find
        // that file to remove it.
        discard();
        fd_ = std::exchange(other.fd_, -1);
        written_ = std::exchange(other.written_, 0);
        flushed_ = std::exchange(other.flushed_, 0);
        mode_ = other.mode_;
        pending_ = std::exchange(other.pending_, false);
        wipe_ = std::exchange(other.wipe_, false);
        temp_ = std::move(other.temp_);
        destination_ = std::move(other.destination_);
    }
    return *this;
}

bool AtomicFile::open(const std::string &path, std::optional<mode_t> wanted)
{
    discard();
    written_ = flushed_ = 0;
    destination_ = resolveLink(path);
    const std::string dir = directoryOf(destination_);
    const std::size_t slash = destination_.rfind('/');
    const std::string base = slash == std::string::npos ? destination_ : destination_.substr(slash + 1);

    struct stat old;
    const bool hadOld = ::stat(destination_.c_str(), &old) == 0;

    const std::string tmpl = dir + "/." + base + ".XXXXXX";
    // mkostemp() writes the chosen name over the X's, so it needs a writable buffer ending in NUL.
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    UniqueFd fd(::mkostemp(name.data(), O_CLOEXEC));
    if (fd.get() < 0)
        return false;
    temp_ = name.data();
    pending_ = true;

    mode_t mode;
    if (wanted) {
        mode = *wanted;
    } else if (hadOld) {
        mode = old.st_mode & 07777;
    } else {
        // The umask can be read only by setting it, so it is put back at once. A mask of 022 gives
        // 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // closeFile() applies this full mode later when wipe_ is set; until then a 0644 file has 0644
    // & 0700 = 0600.
    mode_ = mode;
    // A secret stays the owner's own until it is whole and takes its name.
    if (::fchmod(fd.get(), wipe_ ? (mode & 0700) : mode) != 0) {
        const int err = errno;
        discard();
        errno = err;
        return false;
    }
    if (hadOld && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()))
        (void)!::fchown(fd.get(), old.st_uid, old.st_gid);
    // Ownership passes to fd_ only here. On the failure path above, UniqueFd still does the
    // closing.
    fd_ = fd.release();
    return true;
}

bool AtomicFile::write(std::string_view data)
{
    // A failed write leaves the version pending and possibly cut short, so the caller must not go
    // on to commit() it.
    if (fd_ < 0 || !writeAll(fd_, data))
        return false;
    // Large files start reaching the disk while the rest is made, so that the sync
    // before the rename has little left to wait for.
    written_ += static_cast<off_t>(data.size());
    // The step is 4 MiB: after writes of 3 and 2 MiB, the second call starts writeback for all 5.
    if (written_ - flushed_ >= kWritebackStep) {
        ::sync_file_range(fd_, flushed_, written_ - flushed_, SYNC_FILE_RANGE_WRITE);
        flushed_ = written_;
    }
    return true;
}

void AtomicFile::finish()
{
    // A length of 0 means through to the end of the file.
    if (fd_ >= 0)
        ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool AtomicFile::closeFile(bool withSync)
{
    // Already closed: the answer is whether a version still waits for its rename. This lets
    // commit() follow an earlier sync().
    if (fd_ < 0)
        return pending_;
    // The mode is set before the fsync(), so that the sync covers it too.
    const bool synced = (!wipe_ || ::fchmod(fd_, mode_) == 0) && (!withSync || ::fsync(fd_) == 0);
    // fd_ is cleared even if close() fails: Linux has released the number by then, and a second
    // close could hit another file.
    const bool closed = ::close(std::exchange(fd_, -1)) == 0;
    if (synced && closed)
        return true;
    // The system calls in discard() may change errno, so the first failure's value is kept for the
    // caller.
    const int err = errno;
    discard();
    errno = err;
    return false;
}

bool AtomicFile::sync()
{
    return closeFile(true);
}

bool AtomicFile::rename()
{
    if (::rename(temp_.c_str(), destination_.c_str()) != 0) {
        const int err = errno;
        discard();
        errno = err;
        return false;
    }
    pending_ = false;
    return true;
}

bool AtomicFile::commit()
{
    if (!pending_ || !sync() || !rename())
        return false;
    // The new name is an entry in the directory, which needs a sync of its own to survive a crash.
    syncDirectory(directoryOf(destination_));
    return true;
}

AtomicFile *AtomicFiles::next()
{
    // With kOpen at 64, the 65th call closes the first file and the 66th the second, so at most 64
    // stay open.
    if (!files_.empty())
        files_.back().finish();
    // An older one is closed; the file system's sync at the end takes its data.
    if (files_.size() >= kOpen && !files_[files_.size() - kOpen].closeFile(false))
        return nullptr;
    // The pointer is good only until the next call, as a growing vector moves its elements.
    return &files_.emplace_back();
}

bool AtomicFiles::commit()
{
    std::vector<std::string> directories;
    for (AtomicFile &f : files_) {
        // A file without a temporary version fails the batch before any rename.
        if (!f.pending_)
            return false;
        const std::string dir = directoryOf(f.destination_);
        if (std::find(directories.begin(), directories.end(), dir) == directories.end())
            directories.push_back(dir);
    }
    // One sync of each file system for all the files, rather than one for each file:
    // a journal commit each is what a split of many parts would wait for.
    for (const std::string &dir : directories) {
        // syncfs() takes any descriptor on the file system, so the directory's will do. It runs
        // before the renames, so that no final name leads to data still unwritten.
        UniqueFd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dirFd.get() < 0 || ::syncfs(dirFd.get()) != 0)
            return false;
    }
    // All are closed before the first rename, so a failing close leaves every destination
    // untouched.
    for (AtomicFile &f : files_)
        if (!f.closeFile(false))
            return false;
    for (AtomicFile &f : files_)
        if (!f.rename())
            return false;
    for (const std::string &dir : directories)
        syncDirectory(dir);
    return true;
}

void AtomicFile::overwriteWithZeros()
{
    UniqueFd own;
    int fd = fd_;
    if (fd < 0) {
        // The descriptor is gone after sync(), or when a batch closed the file early, so the file
        // is reopened by name.
        own.reset(::open(temp_.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW));
        fd = own.get();
    }
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return;
    static const char zeros[65536] = {};
    for (off_t at = 0; at < st.st_size;) {
        // 100000 bytes take two passes, 65536 and then 34464; a short write only moves `at` less
        // far.
        const auto n = static_cast<std::size_t>(std::min<off_t>(st.st_size - at, sizeof zeros));
        const ssize_t done = ::pwrite(fd, zeros, n, at);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            break;
        at += done;
    }
    ::fdatasync(fd);
}

void AtomicFile::discard()
{
    // The zeros must come before the close and the unlink, while the file can still be reached.
    if (pending_ && wipe_)
        overwriteWithZeros();
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
    if (pending_) {
        ::unlink(temp_.c_str());
        pending_ = false;
    }
}

bool replaceFile(const std::string &path, std::string_view data, std::optional<mode_t> mode)
{
    AtomicFile file;
    return file.open(path, mode) && file.write(data) && file.commit();
}

} // namespace platform

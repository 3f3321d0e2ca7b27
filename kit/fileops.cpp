// Byte work on files: wiping, copying, moving, appending, splitting.
// Observable block structure is kept (32,768-byte wipe blocks and their pass order,
// part lengths); bulk copying streams in the kernel where it can.
#include "desktop.h"
#include "kitcore.h"
#include "vellkit.h"

#include "platform/base/fd.h"
#include "platform/dosfs/dosfs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace dosfs = platform::dosfs;

namespace {

constexpr std::size_t kBlock = 0x8000;
constexpr std::size_t kChunk = std::size_t(1) << 20;        // per read and write, then a yield
constexpr std::size_t kKernelChunk = std::size_t(8) << 20; // per kernel copy call, then a yield

enum CopyResult : int16_t { Ok = 0, OpenFailed = 1, ReadFailed = 2, WriteFailed = 3, NoMemory = 4 };

bool sameFile(int fd, std::string_view dosPath)
{
    auto native = dosfs::toNative(dosPath);
    struct stat a{}, b{};
    return native && ::fstat(fd, &a) == 0 && ::stat(native->c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool isWriteError(int err)
{
    return err == ENOSPC || err == EFBIG || err == EDQUOT || err == EROFS;
}

void feedback(bool cursor)
{
    if (cursor)
        _WaitCursor();
    kit::yield();
}

bool pageAligned(int fd)
{
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    return at >= 0 && at % 4096 == 0;
}

// Copies `length` bytes from the current offset of `in` to that of `out` (`buffer`
// holds kChunk bytes). The kernel copies whole pages fastest; onto an offset inside a
// page (an append) it splits every page in two, and large reads and writes win.
// What is written starts for the disk at once, so that the sync that makes a copy
// or an append safe has little left to wait for.
CopyResult stream(int in, int out, int64_t length, char *buffer, bool cursor)
{
    bool kernel = pageAligned(in) && pageAligned(out);
    ::posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
    while (length > 0) {
        if (kernel) {
            const auto want = static_cast<std::size_t>(std::min<int64_t>(length, kKernelChunk));
            ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, want, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                          errno == EOPNOTSUPP || errno == EBADF)) {
                kernel = false;
                continue;
            }
            if (n < 0)
                return isWriteError(errno) ? WriteFailed : ReadFailed;
            if (n == 0)
                return ReadFailed; // the source ended early
            length -= n;
            ::sync_file_range(out, 0, 0, SYNC_FILE_RANGE_WRITE);
            feedback(cursor);
            continue;
        }
        const auto want = static_cast<std::size_t>(std::min<int64_t>(length, kChunk));
        ssize_t n = ::read(in, buffer, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || static_cast<std::size_t>(n) < want)
            return ReadFailed;
        feedback(cursor);
        if (!platform::writeAll(out, std::string_view(buffer, want)))
            return WriteFailed;
        ::sync_file_range(out, 0, 0, SYNC_FILE_RANGE_WRITE);
        length -= n;
    }
    return Ok;
}

int64_t fileLength(int fd)
{
    struct stat st{};
    return ::fstat(fd, &st) == 0 ? st.st_size : 0;
}

bool writeFully(int fd, const char *data, std::size_t size, off_t offset)
{
    while (size > 0) {
        ssize_t n = ::pwrite(fd, data, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

// A pass over [offset, offset+size) reaches the disk before the next one.
bool flushRange(int fd, off_t offset, off_t size)
{
    int r = ::sync_file_range(fd, offset, size,
                              SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                  SYNC_FILE_RANGE_WAIT_AFTER);
    if (r != 0 && (errno == ENOSYS || errno == EINVAL || errno == ESPIPE))
        r = ::fdatasync(fd);
    return r == 0;
}

} // namespace

extern "C" int16_t _WipeOut(const char *path, int16_t method)
{
    if (!path)
        return 1;
    platform::UniqueFd file(kit::openDos(path, O_RDWR));
    if (!file)
        return 1;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kBlock]);
    if (!buffer)
        return 4;
    std::memset(buffer.get(), 0, kBlock);
    const off_t length = ::lseek(file.get(), 0, SEEK_END);
    ::lseek(file.get(), 0, SEEK_SET);
    // Any method but the government wipe gets the fast wipe: never a file deleted unwiped.
    static constexpr unsigned char kGovernment[7] = {0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0xF6};
    off_t offset = 0;
    while (offset < length) {
        const auto block = static_cast<std::size_t>(std::min<off_t>(length - offset, kBlock));
        _WaitCursor();
        if (method == 1) {
            for (int pass = 0; pass < 7; ++pass) {
                std::memset(buffer.get(), kGovernment[pass], block);
                if (!writeFully(file.get(), buffer.get(), block, offset))
                    return 2;
                if (pass < 6 && !flushRange(file.get(), offset, static_cast<off_t>(block)))
                    return 2;
            }
        } else if (!writeFully(file.get(), buffer.get(), block, offset)) {
            return 2;
        }
        offset += static_cast<off_t>(block);
        kit::yield();
    }
    // The last pass must reach the disk: pages of a deleted file may never be written.
    if (length > 0 && ::fdatasync(file.get()) != 0)
        return 2;
    file.reset();
    // The platform reports Windows 3.10, for which no pause is made before deleting.
    auto native = dosfs::toNative(path);
    if (!native || ::unlink(native->c_str()) != 0)
        return 3;
    return 0;
}

extern "C" int16_t _Copy(const char *source, const char *destination, int16_t quiet)
{
    if (!source || !destination)
        return OpenFailed;
    if (std::strcmp(source, destination) == 0)
        return Ok;
    platform::UniqueFd in(kit::openRegular(source));
    if (!in)
        return OpenFailed;
    // Two names of one file: creating the destination would empty the source.
    if (sameFile(in.get(), destination))
        return Ok;
    // The copy takes the destination's name only when whole: a failed copy leaves
    // whatever the name held before, or nothing.
    platform::AtomicFile out;
    if (!dosfs::createReplacing(destination, out))
        return OpenFailed;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kChunk]);
    if (!buffer)
        return NoMemory;
    if (CopyResult r = stream(in.get(), out.fd(), fileLength(in.get()), buffer.get(), quiet == 0); r != Ok)
        return r;
    return out.commit() ? Ok : WriteFailed;
}

extern "C" int16_t _Move(const char *source, const char *destination, int16_t quiet)
{
    if (!source || !destination)
        return 1;
    if (source[0] == destination[0] && source[0] != '\0') {
        auto from = dosfs::toNative(source);
        auto to = dosfs::toNative(destination);
        if (!from || !to || ::access(from->c_str(), F_OK) != 0)
            return -1;
        if (*from == *to)
            return 0;
        struct stat a{}, b{};
        if (::stat(from->c_str(), &a) == 0 && ::stat(to->c_str(), &b) == 0 && a.st_dev == b.st_dev &&
            a.st_ino == b.st_ino)
            return 0; // one file under two names: nothing to move, nothing to lose
        if (::rename(from->c_str(), to->c_str()) == 0)
            return 0;
        if (errno != EXDEV)
            return -1;
        // Same drive letter over two file systems: fall through to copy and delete.
    }
    {
        platform::UniqueFd in(kit::openDos(source, O_RDONLY));
        if (in && sameFile(in.get(), destination))
            return 0;
    }
    if (_Copy(source, destination, quiet) != 0)
        return 1;
    auto from = dosfs::toNative(source);
    return from && ::unlink(from->c_str()) == 0 ? 0 : -1;
}

extern "C" int16_t _Append(const char *target, const char *source)
{
    if (!target || !source)
        return OpenFailed;
    if (std::strcmp(target, source) == 0)
        return Ok;
    platform::UniqueFd out(kit::openDos(target, O_WRONLY));
    if (!out)
        return OpenFailed;
    const off_t oldLength = ::lseek(out.get(), 0, SEEK_END);
    if (oldLength < 0)
        return WriteFailed;
    platform::UniqueFd in(kit::openRegular(source));
    if (!in)
        return OpenFailed;
    // Another name of the target itself: as with the same text, nothing to do.
    if (sameFile(in.get(), target))
        return Ok;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kChunk]);
    if (!buffer)
        return NoMemory;
    CopyResult r = stream(in.get(), out.get(), fileLength(in.get()), buffer.get(), true);
    if (r == Ok && ::fsync(out.get()) != 0)
        r = WriteFailed;
    // A failed append takes nothing away: the target goes back to its old bytes.
    if (r != Ok && ::ftruncate(out.get(), oldLength) == 0)
        ::fsync(out.get());
    return r;
}

extern "C" int16_t _Split(const char *path, int16_t partSize)
{
    if (!path)
        return OpenFailed;
    platform::UniqueFd in(kit::openRegular(path));
    if (!in)
        return OpenFailed;
    const std::string_view p(path);
    const std::string stem(p.substr(0, p.size() >= 3 ? p.size() - 3 : 0));
    const int64_t partBytes = int64_t(partSize < 1 ? 1 : partSize) * 1024;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kChunk]);
    if (!buffer)
        return NoMemory;

    // Every part is finished under a temporary name; they take their names together
    // once all are whole, so a failed split leaves no part and replaces none.
    platform::AtomicFiles parts;
    auto createPart = [&]() {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%03zu", parts.size());
        const std::string name = stem + digits;
        if (sameFile(in.get(), name))
            return false; // the part's name is the source's own: never overwrite it
        platform::AtomicFile *part = parts.next();
        return part && dosfs::createReplacing(name, *part);
    };
    if (!createPart())
        return OpenFailed;
    int64_t remaining = fileLength(in.get());
    int64_t inPart = 0;
    while (remaining > 0) {
        if (inPart == partBytes) {
            if (!createPart())
                return OpenFailed;
            inPart = 0;
        }
        const int64_t chunk = std::min(remaining, partBytes - inPart);
        if (CopyResult r = stream(in.get(), parts.back().fd(), chunk, buffer.get(), true); r != Ok)
            return r;
        inPart += chunk;
        remaining -= chunk;
    }
    return parts.commit() ? Ok : WriteFailed;
}

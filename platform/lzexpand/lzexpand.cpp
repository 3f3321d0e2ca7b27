/*
 * Expands SZDD-compressed files through libmspack and reads their headers. Both readHeader and
 * expand fill a System with the callbacks and hand its base to a decompressor, which then does its
 * file access through the sys functions. Those functions find their way back to the System, where
 * the output is buffered, counted and held to the header's length, and where failures are flagged.
 * After extraction expand flushes what is left and turns the flags, the library's error and the
 * byte count into one Result.
 */
#include "platform/lzexpand/lzexpand.h"

#include "platform/base/fd.h"

#include <mspack.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace platform::lzexpand {

namespace {

// libmspack reaches files only through this table: the input by its path, the
// output as the caller's descriptor, whose writes are counted and capped.
struct System {
    // Must stay the first member: systemOf casts the library's pointer to it back to the whole
    // System.
    mspack_system base{};
    const char *outputName = nullptr; // the name that stands for the output
    int outFd = -1;
    uint64_t limit = 0;   // the header's length: writing beyond it is refused
    uint64_t written = 0;
    std::string pending; // libmspack writes a byte at a time: the output goes in blocks
    bool overLong = false;
    bool writeFailed = false;
    bool readFailed = false;
};

constexpr std::size_t kBlock = 65536;

// A failure is sticky: once a write has failed, later blocks are dropped unwritten and every
// further call returns false.
bool flush(System &sys)
{
    if (!sys.writeFailed && !writeAll(sys.outFd, sys.pending))
        sys.writeFailed = true;
    sys.pending.clear();
    return !sys.writeFailed;
}

System *systemOf(mspack_system *self) { return reinterpret_cast<System *>(self); }

// Each file remembers its system, for the counters.
struct OpenFile {
    int fd = -1;
    bool output = false;
    System *system = nullptr;
};

mspack_file *sysOpen(mspack_system *self, const char *filename, int mode)
{
    System *sys = systemOf(self);
    auto *f = new OpenFile{-1, false, sys};
    // Compared by address, not by text, so a source file whose path reads the same as the output
    // name is still opened as input. In readHeader the name is null and nothing can be opened for
    // writing.
    if (filename == sys->outputName) {
        if (mode != MSPACK_SYS_OPEN_WRITE) {
            delete f;
            return nullptr;
        }
        f->fd = sys->outFd;
        f->output = true;
    } else {
        if (mode != MSPACK_SYS_OPEN_READ) {
            delete f;
            return nullptr;
        }
        f->fd = ::open(filename, O_RDONLY | O_CLOEXEC);
        if (f->fd < 0) {
            delete f;
            return nullptr;
        }
    }
    return reinterpret_cast<mspack_file *>(f);
}

OpenFile *fileOf(mspack_file *file) { return reinterpret_cast<OpenFile *>(file); }

void sysClose(mspack_file *file)
{
    OpenFile *f = fileOf(file);
    if (!f)
        return;
    // The output descriptor is the caller's and stays open; only descriptors opened in sysOpen are
    // closed.
    if (!f->output && f->fd >= 0)
        ::close(f->fd);
    delete f;
}

int sysRead(mspack_file *file, void *buffer, int bytes)
{
    OpenFile *f = fileOf(file);
    for (;;) {
        const ssize_t n = ::read(f->fd, buffer, static_cast<size_t>(bytes));
        if (n < 0 && errno == EINTR)
            continue;
        // The flag lets expand tell a failed read from a file that merely ends too early, which
        // the library reports alike.
        if (n < 0)
            f->system->readFailed = true;
        return static_cast<int>(n);
    }
}

int sysWrite(mspack_file *file, void *buffer, int bytes)
{
    OpenFile *f = fileOf(file);
    System *sys = f->system;
    if (bytes < 0)
        return -1;
    // A write that would pass the limit is refused whole: with a limit of 10 and 8 written, 3 more
    // bytes make 11, so none are taken and the count stays 8.
    if (sys->written + static_cast<uint64_t>(bytes) > sys->limit) {
        sys->overLong = true;
        return -1;
    }
    sys->pending.append(static_cast<const char *>(buffer), static_cast<size_t>(bytes));
    sys->written += static_cast<uint64_t>(bytes);
    if (sys->pending.size() >= kBlock && !flush(*sys))
        return -1;
    // Success means the bytes were accepted; they may still wait in the buffer until the next
    // flush.
    return bytes;
}

int sysSeek(mspack_file *file, off_t offset, int mode)
{
    const int whence = mode == MSPACK_SYS_SEEK_START ? SEEK_SET : mode == MSPACK_SYS_SEEK_CUR ? SEEK_CUR : SEEK_END;
    return ::lseek(fileOf(file)->fd, offset, whence) < 0 ? -1 : 0;
}

off_t sysTell(mspack_file *file) { return ::lseek(fileOf(file)->fd, 0, SEEK_CUR); }

void sysMessage(mspack_file *, const char *, ...) {}

void *sysAlloc(mspack_system *, size_t bytes) { return std::malloc(bytes); }
void sysFree(void *ptr) { std::free(ptr); }
// The library passes the source first, the reverse of memmove's order.
void sysCopy(void *src, void *dest, size_t bytes) { std::memmove(dest, src, bytes); }

void initSystem(System &sys)
{
    sys.base.open = sysOpen;
    sys.base.close = sysClose;
    sys.base.read = sysRead;
    sys.base.write = sysWrite;
    sys.base.seek = sysSeek;
    sys.base.tell = sysTell;
    sys.base.message = sysMessage;
    sys.base.alloc = sysAlloc;
    sys.base.free = sysFree;
    sys.base.copy = sysCopy;
    sys.base.null_ptr = nullptr;
}

struct DecompressorDeleter {
    void operator()(msszdd_decompressor *d) const { mspack_destroy_szdd_decompressor(d); }
};
using Decompressor = std::unique_ptr<msszdd_decompressor, DecompressorDeleter>;

} // namespace

std::optional<Header> readHeader(const std::string &nativePath)
{
    System sys;
    initSystem(sys);
    // Declared after the System it points to, so it is destroyed first.
    Decompressor d(mspack_create_szdd_decompressor(&sys.base));
    if (!d)
        return std::nullopt;
    msszddd_header *h = d->open(d.get(), nativePath.c_str());
    if (!h)
        return std::nullopt;
    Header header{static_cast<uint64_t>(h->length), h->missing_char};
    d->close(d.get(), h);
    return header;
}

Result expand(const std::string &source, int outFd, uint64_t *written)
{
    // Cleared before the checks, so that an early return reports zero bytes.
    if (written)
        *written = 0;
    if (outFd < 0)
        return BadOutHandle;
    if (::access(source.c_str(), R_OK) != 0)
        return BadInHandle;
    System sys;
    initSystem(sys);
    static const char outputName[] = "<output>";
    sys.outputName = outputName;
    sys.outFd = outFd;
    Decompressor d(mspack_create_szdd_decompressor(&sys.base));
    if (!d)
        return NoMemory;
    msszddd_header *h = d->open(d.get(), source.c_str());
    if (!h) {
        const int error = d->last_error(d.get());
        // A file too short for its header also gives a read error; without the flag that counts as
        // bad data, not as a failed read.
        return error == MSPACK_ERR_OPEN ? BadInHandle : error == MSPACK_ERR_READ && sys.readFailed ? ReadError : BadValue;
    }
    if (h->length < 0) {
        d->close(d.get(), h);
        return BadValue;
    }
    // Known only now that the header is open; until then the limit is 0 and any write would be
    // refused.
    sys.limit = static_cast<uint64_t>(h->length);
    sys.pending.reserve(kBlock + 4096);
    // Has to be the very pointer stored in the System, since sysOpen recognises the output by it.
    const int error = d->extract(d.get(), h, outputName);
    d->close(d.get(), h);
    // Writes the last partial block, also after a failed extraction. Of 70000 bytes arriving
    // singly, 65536 went out during extraction and 4464 are left for here. It must come before the
    // writeFailed check, which covers this write too.
    flush(sys);
    if (written)
        *written = sys.written;
    // The flags are checked before the library's error because they name the cause more exactly: a
    // refused write and a failed one look the same to the library.
    if (sys.writeFailed)
        return WriteError;
    if (sys.readFailed)
        return ReadError;
    if (sys.overLong)
        return BadValue;
    if (error == MSPACK_ERR_NOMEMORY)
        return NoMemory;
    // Output shorter than promised is an error too: a header giving 100 bytes and data yielding 90
    // end here.
    if (error != MSPACK_ERR_OK || sys.written != sys.limit)
        return BadValue;
    return Ok;
}

const char *describe(Result result)
{
    switch (result) {
    case Ok: return "no error";
    case BadInHandle: return "can't open the compressed file";
    case BadOutHandle: return "no target file";
    case ReadError: return "read error";
    case WriteError: return "write error";
    case NoMemory: return "not enough memory";
    case BadValue: return "invalid compressed file";
    }
    return "unknown error";
}

} // namespace platform::lzexpand

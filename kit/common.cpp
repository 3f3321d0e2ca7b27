// Small helpers shared by the units: buffers, case, the PGP and program directories,
// opening DOS paths.
#include "desktop.h"
#include "kitcore.h"
#include "vellkit.h"

#include "platform/base/fd.h"
#include "platform/base/paths.h"
#include "platform/dosfs/dosfs.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace kit {

// The result always ends in a backslash, so a file name can be appended directly; an empty path
// becomes a lone "\".
std::string pgpDirectory()
{
    std::string dir = platform::dosfs::dosPathFromEnv(platform::getEnv("PGPPATH"));
    if (dir.empty() || dir.back() != '\\')
        dir += '\\';
    return dir;
}

namespace {

std::mutex g_dirMutex;
std::optional<std::string> g_programOverride;

// Asks dladdr which loaded module holds this very function, so the answer is the library's own
// directory even when another program loaded it. Links are resolved; if a step fails, the
// program's directory stands in.
std::string libraryDirectoryNative()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void *>(&libraryDirectoryNative), &info) && info.dli_fname) {
        std::error_code ec;
        auto file = std::filesystem::canonical(info.dli_fname, ec);
        if (!ec)
            return file.parent_path().string();
    }
    return platform::programDirectoryNative();
}

} // namespace

void setProgramDirectoryNative(std::optional<std::string> nativeDirectory)
{
    std::lock_guard lock(g_dirMutex);
    g_programOverride = std::move(nativeDirectory);
}

// Unlike pgpDirectory, the result has no trailing backslash: "c:\kit\" becomes "c:\kit" and "c:\"
// becomes "c:". A directory with no DOS name is returned in its native form.
std::string programDirectory()
{
    std::string native;
    {
        std::lock_guard lock(g_dirMutex);
        native = g_programOverride ? *g_programOverride : libraryDirectoryNative();
    }
    std::string dos = platform::dosfs::toDos(native).value_or(native);
    while (dos.size() > 3 && dos.back() == '\\')
        dos.pop_back();
    if (dos.size() == 3 && dos[1] == ':' && dos[2] == '\\')
        dos.pop_back(); // a drive's root: "c:"
    return dos;
}

int openDos(std::string_view dosPath, int flags, int mode)
{
    auto native = platform::dosfs::toNative(dosPath);
    if (!native || native->empty()) {
        errno = ENOENT;
        return -1;
    }
    // A file without the owner's write bit is refused like a DOS read-only file, even where the
    // process's rights would let open succeed. A missing file passes, so O_CREAT still works.
    if ((flags & O_ACCMODE) != O_RDONLY) {
        struct stat st{};
        if (::stat(native->c_str(), &st) == 0 && !(st.st_mode & S_IWUSR)) {
            errno = EACCES;
            return -1;
        }
    }
    return ::open(native->c_str(), flags | O_CLOEXEC, mode);
}

int openRegular(std::string_view dosPath)
{
    // Non-blocking until it is known to be a file: opening a pipe would wait for a writer.
    int fd = openDos(dosPath, O_RDONLY | O_NONBLOCK);
    struct stat st{};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        errno = EISDIR;
        return -1;
    }
    if (fd >= 0)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

long readAt(int fd, void *buffer, std::size_t size, int64_t offset)
{
    auto *bytes = static_cast<char *>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, bytes + done, size - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
}

void progress()
{
    _WaitCursor();
    kit::yield();
}

bool namesSameFile(std::string_view a, std::string_view b)
{
    namespace dosfs = platform::dosfs;
    if (equalNoCase(dosfs::fullPath(a), dosfs::fullPath(b)))
        return true;
    const auto na = dosfs::toNative(a), nb = dosfs::toNative(b);
    struct stat sa{}, sb{};
    return na && nb && ::stat(na->c_str(), &sa) == 0 && ::stat(nb->c_str(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string_view fileNamePart(std::string_view path)
{
    const std::size_t cut = path.find_last_of("\\/:");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

bool readWholeFile(std::string_view dosPath, std::string &out)
{
    int fd = openDos(dosPath, O_RDONLY);
    if (fd < 0)
        return false;
    struct stat st{};
    // Opening a directory for reading succeeds on Linux, so it is refused here, before out is
    // cleared.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    out.clear();
    if (st.st_size > 0)
        out.reserve(static_cast<std::size_t>(st.st_size));
    const bool ok = platform::readAll(fd, out);
    ::close(fd);
    return ok;
}

} // namespace kit

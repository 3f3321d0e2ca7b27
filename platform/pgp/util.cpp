/*
 * Supplies string, hex, date and path helpers, whole-file reading and wiping, and the output file
 * that takes its name only on commit. An OutputFile is opened in the target's directory, filled
 * through write(), and then either committed, by link or rename, or discarded, which zeroes it
 * first. A named temp is also entered in the signal handler's table, and the steps that change its
 * name or its entry run with the signals held. After a commit or discard the descriptor is -1, and
 * the destructor has nothing left to do.
 */
#include "util.h"

#include "tempfiles.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#ifdef VELLORA_PGP_HAVE_DOSFS
#include "dosfs/dosfs.h"
#endif

namespace pgp {

std::string toLower(std::string_view s)
{
    std::string r(s);
    // tolower() is undefined for negative values, so bytes above 0x7F pass as unsigned char.
    for (auto &c : r)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

bool containsNoCase(std::string_view haystack, std::string_view needle)
{
    return toLower(haystack).find(toLower(needle)) != std::string::npos;
}

std::string trim(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return std::string(s.substr(b, e - b));
}

std::string hexUpper(const uint8_t *data, std::size_t len)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string r;
    r.reserve(len * 2);
    for (std::size_t i = 0; i < len; ++i) {
        r += digits[data[i] >> 4];
        r += digits[data[i] & 15];
    }
    return r;
}

// Stops at the first pair that is not hex and keeps the bytes before it: "0Ag1" gives the one byte
// 0x0A. An odd last digit is dropped, so "1F2" gives 0x1F. Callers that need the whole text
// converted must compare lengths.
std::vector<uint8_t> fromHex(std::string_view hex)
{
    std::vector<uint8_t> out;
    auto val = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        int hi = val(hex[i]), lo = val(hex[i + 1]);
        if (hi < 0 || lo < 0)
            break;
        out.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return out;
}

namespace {

// PGP shows times in GMT.
struct tm gmt(uint32_t t)
{
    time_t tt = t;
    struct tm tm {};
    gmtime_r(&tt, &tm);
    return tm;
}

} // namespace

std::string pgpDate(uint32_t t)
{
    const struct tm tm = gmt(t);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return buf;
}

std::string pgpDateTime(uint32_t t)
{
    const struct tm tm = gmt(t);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d GMT", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min);
    return buf;
}

std::string baseName(std::string_view path)
{
    auto p = path.find_last_of('/');
    return std::string(p == std::string_view::npos ? path : path.substr(p + 1));
}

// "a/b" gives "a", "/a" gives "/" and "a" gives ".", so the result can be opened as a directory in
// each case.
std::string dirName(std::string_view path)
{
    auto p = path.find_last_of('/');
    if (p == std::string_view::npos)
        return ".";
    if (p == 0)
        return "/";
    return std::string(path.substr(0, p));
}

// Position of the dot that starts the extension, or npos. In "a.d/file" the dot at 1 lies before
// the slash at 3, so it belongs to the directory and does not count. A trailing dot does count:
// "name." has an extension, an empty one.
static std::size_t extensionPos(std::string_view path)
{
    auto slash = path.find_last_of('/');
    auto dot = path.find_last_of('.');
    if (dot == std::string_view::npos)
        return std::string_view::npos;
    if (slash != std::string_view::npos && dot < slash)
        return std::string_view::npos;
    std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    if (dot == start) // ".profile" has no extension
        return std::string_view::npos;
    return dot;
}

bool hasExtension(std::string_view path) { return extensionPos(path) != std::string_view::npos; }

std::string stripExtension(std::string_view path)
{
    auto p = extensionPos(path);
    return std::string(p == std::string_view::npos ? path : path.substr(0, p));
}

// Replaces an extension or adds one: "a/b.txt" with ".pgp" gives "a/b.pgp", and so does "a/b".
// defaultExtension() would leave the first as it is.
std::string forceExtension(std::string_view path, std::string_view ext)
{
    return stripExtension(path) + std::string(ext);
}

std::string defaultExtension(std::string_view path, std::string_view ext)
{
    return hasExtension(path) ? std::string(path) : std::string(path) + std::string(ext);
}

std::string nativePath(std::string_view operand)
{
    if (operand.empty() || operand.front() == '/')
        return std::string(operand);
    // A drive letter needs its colon at index 1, so "C:x" counts as DOS and "ab:c" does not.
    bool dos = operand.find('\\') != std::string_view::npos ||
               (operand.size() >= 2 && operand[1] == ':' && std::isalpha(static_cast<unsigned char>(operand[0])));
    if (!dos)
        return std::string(operand);
#ifdef VELLORA_PGP_HAVE_DOSFS
    if (auto n = platform::dosfs::toNative(operand))
        return *n;
#endif
    // Without a mapping only the separators change: "C:\A\B" becomes "C:/A/B".
    std::string r(operand);
    std::replace(r.begin(), r.end(), '\\', '/');
    return r;
}

std::string armoredPart(std::string_view text)
{
    auto b = text.find("-----BEGIN PGP ");
    if (b == std::string_view::npos)
        return std::string(text);
    auto e = text.rfind("-----END PGP ");
    // With no END line after the BEGIN, everything from BEGIN on is kept; with no BEGIN the whole
    // text was already returned above.
    if (e == std::string_view::npos || e < b)
        return std::string(text.substr(b));
    auto nl = text.find('\n', e);
    return std::string(text.substr(b, nl == std::string_view::npos ? std::string_view::npos : nl + 1 - b));
}

bool fileExists(const std::string &path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Device and inode together identify a file, whichever path leads to it. Equal spellings are
// accepted without asking the file system.
bool sameFile(const std::string &a, const std::string &b)
{
    if (a == b)
        return true;
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::optional<std::string> readFile(const std::string &path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string data;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        data.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return data;
}

// When a step fails, the OutputFile is wiped on return and whatever stood under path before is
// left alone.
bool writeFileAtomic(const std::string &path, std::string_view data, unsigned mode)
{
    OutputFile out(path, mode);
    if (!out.ok() || !out.write(data.data(), data.size()))
        return false;
    return out.commit();
}

// write() may take fewer bytes than asked, so this goes on from where it stopped, and repeats a
// call that a signal interrupted.
static bool writeAll(int fd, const void *data, std::size_t len)
{
    auto p = static_cast<const char *>(data);
    while (len > 0) {
        ssize_t n = ::write(fd, p, len);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        len -= static_cast<std::size_t>(n);
    }
    return true;
}

// Writes zeros over the present length of a regular file without changing its size; pipes and
// devices are left alone. The offset ends up past the zeros, so the descriptor is not fit for
// further output.
static void overwrite(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return;
    std::vector<char> zeros(65536, 0);
    off_t left = st.st_size;
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return;
    while (left > 0) {
        std::size_t n = static_cast<std::size_t>(std::min<off_t>(left, static_cast<off_t>(zeros.size())));
        if (!writeAll(fd, zeros.data(), n))
            return;
        left -= static_cast<off_t>(n);
    }
    ::fsync(fd);
}

bool wipeFile(const std::string &path)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
        overwrite(fd);
        ::close(fd);
    }
    // The result tells only whether the name was removed.
    return ::unlink(path.c_str()) == 0;
}

namespace {

// Eight hex digits from one random number: 0x1a2b gives ".pgp-00001a2b.tmp". It lies in the
// directory it is given, since rename() and linkat() cannot cross file systems.
std::string tempName(const std::string &dir, std::random_device &rd)
{
    char tag[16];
    std::snprintf(tag, sizeof tag, "%08x", rd());
    return dir + "/.pgp-" + tag + ".tmp";
}

} // namespace

OutputFile::OutputFile(std::string finalPath, unsigned mode) : final_(std::move(finalPath))
{
    std::string dir = dirName(final_);
#ifdef O_TMPFILE
    // Unnamed until commit: a kill at any moment leaves no name behind. The name
    // is given through /proc (linkat), so only where that is there.
    if (::access("/proc/self/fd", X_OK) == 0)
        fd_ = ::open(dir.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
#endif
    if (fd_ < 0) {
        tempfiles::HoldSignals held; // made and watched in one step
        std::random_device rd;
        // O_EXCL refuses a name that exists, so no other file is opened by mistake. Only such a
        // clash is worth another try; other errors end the loop.
        for (int i = 0; i < 16 && fd_ < 0; ++i) {
            temp_ = tempName(dir, rd);
            fd_ = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd_ < 0 && errno != EEXIST)
                break;
        }
        if (fd_ < 0)
            temp_.clear();
        else
            tempfiles::watch(fd_, temp_);
    }
    // The file is created as 0600, and fchmod() ignores the umask, so the umask is applied by
    // hand: 0644 under 027 becomes 0640. It can only be read by setting it, hence the two calls.
    if (fd_ >= 0 && mode != 0600) {
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd_, static_cast<mode_t>(mode) & ~mask);
    }
}

OutputFile::~OutputFile() { discard(); }

// A failure sticks: later writes, contents() and commit are refused until truncate() starts the
// file over.
bool OutputFile::write(const void *data, std::size_t len)
{
    if (fd_ < 0 || failed_)
        return false;
    if (!writeAll(fd_, data, len))
        failed_ = true;
    return !failed_;
}

bool OutputFile::truncate()
{
    if (fd_ < 0)
        return false;
    failed_ = false;
    return ::ftruncate(fd_, 0) == 0 && ::lseek(fd_, 0, SEEK_SET) == 0;
}

std::optional<std::string> OutputFile::contents() const
{
    if (fd_ < 0 || failed_)
        return std::nullopt;
    std::string data;
    char buf[65536];
    for (off_t at = 0;;) {
        // pread() leaves the file offset alone, so writing can go on afterwards where it was.
        ssize_t n = ::pread(fd_, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return data;
        data.append(buf, static_cast<std::size_t>(n));
        at += n;
    }
}

bool OutputFile::commit(bool sync) { return commitAs(final_, sync); }

// The unnamed file gets its name; an existing file is replaced through a
// second link beside it and a rename, with the signals held back meanwhile.
bool OutputFile::linkAs(const std::string &path)
{
    std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    // linkat() does not replace an existing name, so only EEXIST leads on to the second link and
    // the rename.
    if (errno != EEXIST)
        return false;
    std::random_device rd;
    // The second link is not in the signal handler's table, so a signal between linkat() and
    // rename() would leave it behind.
    tempfiles::HoldSignals held;
    for (int i = 0; i < 16; ++i) {
        std::string beside = tempName(dirName(path), rd);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, beside.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        if (::rename(beside.c_str(), path.c_str()) == 0)
            return true;
        ::unlink(beside.c_str());
        return false;
    }
    return false;
}

bool OutputFile::commitAs(const std::string &path, bool sync)
{
    if (fd_ < 0 || failed_)
        return false;
    // Data reaches the disk before the name changes, so that after a crash the name does not stand
    // for a file whose contents were lost.
    bool ok = !sync || ::fsync(fd_) == 0;
    if (ok && temp_.empty()) {
        ok = linkAs(path);
    } else if (ok) {
        // Between rename() and forget() the slot still holds the descriptor of the finished file,
        // and the handler would fill that file with zeros.
        tempfiles::HoldSignals held;
        ok = ::rename(temp_.c_str(), path.c_str()) == 0;
        if (ok) {
            tempfiles::forget(fd_);
            temp_.clear();
        }
    }
    if (!ok) {
        discard();
        return false;
    }
    final_ = path;
    // The file already has its name here, so a failing close() is reported but not undone.
    ok = ::close(fd_) == 0;
    fd_ = -1;
    return ok;
}

void OutputFile::discard()
{
    if (fd_ < 0)
        return;
    overwrite(fd_);
    if (!temp_.empty()) {
        tempfiles::HoldSignals held;
        ::unlink(temp_.c_str());
        // Must come before close(): the number can be given to another file, which the handler
        // would then overwrite.
        tempfiles::forget(fd_);
        temp_.clear();
    }
    ::close(fd_);
    fd_ = -1;
}

} // namespace pgp

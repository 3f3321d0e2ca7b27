/*
 * Writes the new content to a temporary file, gives it mode and owner, syncs it and only then
 * renames it over the target. The order matters: a rename before the sync could leave an empty
 * file after a crash. The temporary sits in the target's directory because rename cannot cross
 * file systems.
 */
#include "platform/base/replace.h"

#include "platform/base/fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

bool replaceFile(const std::string &path, std::string_view data, std::optional<mode_t> wanted)
{
    std::size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? std::string(".")
                      : slash == 0               ? std::string("/")
                                                 : path.substr(0, slash);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);

    struct stat old;
    bool hadOld = ::stat(path.c_str(), &old) == 0;

    std::string tmpl = dir + "/." + base + ".XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    // mkostemp writes the chosen name into the buffer, hence the writable, terminated copy.
    UniqueFd fd(::mkostemp(name.data(), O_CLOEXEC));
    if (fd.get() < 0)
        return false;
    std::string tmp(name.data());

    mode_t mode;
    if (wanted) {
        mode = *wanted;
    } else if (hadOld) {
        mode = old.st_mode & 07777;
    } else {
        // The umask can only be read by setting it. With 022 a new file gets 0644.
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = ::fchmod(fd.get(), mode) == 0;
    if (ok && hadOld && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()))
        (void)!::fchown(fd.get(), old.st_uid, old.st_gid);
    ok = ok && writeAll(fd.get(), data) && ::fsync(fd.get()) == 0;
    if (ok) {
        // Released first, so the destructor doesn't close it again.
        ok = ::close(fd.release()) == 0;
    }
    if (ok)
        ok = ::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    UniqueFd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() >= 0)
        ::fsync(dirFd.get());
    return true;
}

} // namespace platform

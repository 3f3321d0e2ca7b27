// pgp.pif between the program directory and the PGP directory, its close-on-exit
// byte, and making the program directory current.
#include "kitcore.h"
#include "vellkit.h"

#include "platform/dosfs/dosfs.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace dosfs = platform::dosfs;

namespace {

constexpr off_t kFlagsOffset = 99;
constexpr unsigned char kCloseOnExit = 0x10;

std::string homePif()
{
    return kit::programDirectory() + "\\pgp.pif";
}

std::string pgpPif()
{
    return kit::pgpDirectory() + "pgp.pif";
}

// The PIF moves twice for every program started: on one file system a rename
// does it, with nothing to copy or flush; elsewhere _Move copies and deletes.
int16_t movePif(const std::string &from, const std::string &to)
{
    const auto source = dosfs::toNative(from);
    const auto target = dosfs::toNative(to);
    if (source && target && ::rename(source->c_str(), target->c_str()) == 0)
        return 0;
    return _Move(from.c_str(), to.c_str(), 1);
}

} // namespace

extern "C" int16_t _MovePif(int16_t)
{
    int fd = kit::openDos(pgpPif(), O_RDONLY);
    if (fd >= 0) {
        ::close(fd);
        return 0;
    }
    return movePif(homePif(), pgpPif());
}

extern "C" void _RemovePif(int16_t keepPif)
{
    if (keepPif == 0)
        movePif(pgpPif(), homePif());
}

extern "C" int16_t _GetWinClose(void)
{
    int fd = kit::openDos(homePif(), O_RDWR);
    if (fd < 0)
        return 0;
    unsigned char flags = 0;
    const bool read = ::pread(fd, &flags, 1, kFlagsOffset) == 1;
    ::close(fd);
    return read && flags == kCloseOnExit ? 1 : 0;
}

extern "C" int16_t _SetWinClose(int16_t close)
{
    int fd = kit::openDos(homePif(), O_RDWR);
    if (fd >= 0) {
        const unsigned char flags = close ? kCloseOnExit : 0;
        // Only an existing byte is changed: a short file is not extended.
        unsigned char old = 0;
        if (::pread(fd, &old, 1, kFlagsOffset) == 1)
            (void)!::pwrite(fd, &flags, 1, kFlagsOffset);
        ::close(fd);
    }
    return close ? 1 : 0;
}

extern "C" int16_t _GoHome(void)
{
    std::string dir = kit::programDirectory();
    if (dir.size() < 2 || dir[1] != ':')
        return 1;
    if (dir.size() == 2)
        dir += '\\'; // the program lies in a drive's root
    if (!dosfs::setCurrentDrive(dir[0]))
        return 1;
    return dosfs::changeDirectory(dir) ? 0 : 1;
}

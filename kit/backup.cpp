// Keyring backup and restore between the PGP directory and a removable drive,
// and the day count that the backup reminder measures with.
#include "desktop.h"
#include "kitcore.h"
#include "vellkit.h"

#include "platform/base/replace.h"
#include "platform/dosfs/dosfs.h"

#include <array>
#include <cctype>
#include <ctime>

namespace dlg = platform::dialogs;
namespace dosfs = platform::dosfs;

namespace {

struct KeyFile {
    const char *name;
    bool required;
};

// In this order; the trust file keeps the trust and disabled flags of the public ring.
constexpr std::array<KeyFile, 6> kKeyFiles = {{
    {"secring.pgp", true},
    {"pubring.pgp", true},
    {"randseed.bin", false},
    {"secring.bak", false},
    {"pubring.bak", false},
    {"pubring.trs", false},
}};

// The letter and colon of a mapped drive, normalised to "x:"; empty otherwise.
std::string driveRoot(const char *drive)
{
    if (!drive || !std::isalpha(static_cast<unsigned char>(drive[0])) || drive[1] != ':' || drive[2] != '\0')
        return {};
    if (!dosfs::findDrive(drive[0]))
        return {};
    return {static_cast<char>(std::tolower(static_cast<unsigned char>(drive[0]))), ':'};
}

// A copy that never leaves half a file under the destination's name: the bytes go to a
// temporary name beside it, are synced and renamed over it. The copy is private (keys).
// A read-only destination is refused, as DOS refuses to open it for writing.
bool copyKeyFile(const std::string &source, const std::string &destination)
{
    _WaitCursor();
    std::string data;
    if (!kit::readWholeFile(source, data))
        return false;
    if (auto attributes = dosfs::attributes(destination)) {
        if (*attributes & (dosfs::AttrReadOnly | dosfs::AttrDirectory | dosfs::AttrSystem))
            return false;
    }
    auto native = dosfs::toNative(destination);
    if (!native)
        return false;
    platform::AtomicFile copy;
    // Key material: a copy that fails half-way is overwritten before it goes.
    copy.wipeOnDiscard();
    const bool ok = copy.open(*native, 0600) && copy.write(data) && copy.commit();
    kit::yield();
    return ok;
}

// Copies the key files from `fromDir` to `toDir` (both ending in a backslash).
// At the first failure of a required file it stops.
bool copyKeyFiles(const std::string &fromDir, const std::string &toDir)
{
    for (const KeyFile &file : kKeyFiles) {
        const std::string source = fromDir + file.name;
        if (!dosfs::isNormalFile(source)) {
            if (file.required)
                return false;
            continue;
        }
        if (!copyKeyFile(source, toDir + file.name) && file.required)
            return false;
    }
    return true;
}

int16_t report(bool ok, const char *caption, const char *success, const char *failure)
{
    kit::messageBox(ok ? success : failure, caption, ok ? dlg::Icon::Information : dlg::Icon::Stop,
                    dlg::Buttons::OK);
    return ok ? 0 : 1;
}

} // namespace

namespace kit {

int32_t dayNumber(int year, int month, int day)
{
    static constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int32_t days = 0;
    for (int y = 1996; y < year; ++y)
        days += y % 4 == 0 ? 366 : 365;
    for (int m = 1; m < month && m <= 12; ++m)
        days += kMonthDays[m - 1] + (m == 2 && year % 4 == 0 ? 1 : 0);
    return days + day;
}

} // namespace kit

extern "C" int16_t _BackupKR(const char *drive)
{
    constexpr const char *kCaption = "Backup Keyrings";
    const std::string root = driveRoot(drive);
    const bool ok = !root.empty() && copyKeyFiles(kit::pgpDirectory(), root + "\\");
    return report(ok, kCaption, "Backup complete with success.", "An error occured. Backup incomplete !");
}

extern "C" int16_t _RestoreKR(const char *drive)
{
    constexpr const char *kCaption = "Restore Keyrings";
    const std::string root = driveRoot(drive);
    bool ok = !root.empty();
    // A disk that lacks either ring replaces nothing: half a restore loses keys.
    for (const KeyFile &file : kKeyFiles)
        if (ok && file.required && !dosfs::isNormalFile(root + "\\" + file.name))
            ok = false;
    ok = ok && copyKeyFiles(root + "\\", kit::pgpDirectory());
    return report(ok, kCaption, "Restore complete with success.", "An error occured. Restore incomplete !");
}

extern "C" int16_t _GetElapsedTime(void)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    const int year = local.tm_year + 1900;
    // Past the 16-bit range (16 September 2085) the count would wrap: refused as well.
    const int32_t day = year < 1996 ? 0 : kit::dayNumber(year, local.tm_mon + 1, local.tm_mday);
    if (day <= 0 || day > 32767) {
        kit::messageBox("Your date is incorrectly set !", "Vellora", dlg::Icon::Stop, dlg::Buttons::OK);
        return 0;
    }
    return static_cast<int16_t>(day);
}

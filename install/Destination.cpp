/*
 * Turns the text of the destination field into an installation directory, or reports why it
 * cannot. The checks run from drive to free space to directory to write permission, and the first
 * failure shows a box and returns nullopt. Later steps index characters and change directory on
 * the strength of earlier ones, so the order matters. Directories are created along the way and
 * stay even if a later step refuses.
 */
#include "Destination.h"

#include "platform/dialogs/dialogs.h"
#include "platform/dosfs/dosfs.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace dlg = platform::dialogs;
namespace dosfs = platform::dosfs;

namespace install {

namespace {

uint64_t freeBytes(char drive)
{
    const dosfs::Drive *d = dosfs::findDrive(drive);
    struct statvfs st {};
    // An unknown drive or a failed query counts as no space, so a nonzero requirement is then
    // refused.
    if (!d || ::statvfs(d->root.c_str(), &st) != 0)
        return 0;
    // Widened before multiplying, so the product is computed in 64 bits.
    return static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
}

// Each missing level from the drive down; a failed creation ends the attempt.
void makeLevels(const std::string &dir)
{
    // Starting at 3 skips the root. For c:\a\b the loop stops at 4 and 6, trying c:\a and then
    // c:\a\b.
    for (std::size_t pos = 3; pos <= dir.size(); ++pos) {
        if (pos != dir.size() && dir[pos] != '\\')
            continue;
        const std::string level = dir.substr(0, pos);
        if (!dosfs::changeDirectory(level) && !dosfs::makeDirectory(level))
            return;
    }
}

} // namespace

void inform(QWidget *owner, std::string_view text)
{
    dlg::messageBox(owner, text, kCaption, dlg::Icon::Information, dlg::Buttons::OK);
}

bool allowedInNewDirectory(std::string_view dosPath)
{
    constexpr std::string_view punctuation = "_^$~!#-{}'`()%@&.\\:";
    for (char c : dosPath) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && punctuation.find(c) == std::string_view::npos)
            return false;
    }
    return true;
}

std::optional<std::string> checkDestination(QWidget *owner, std::string_view fieldText, uint64_t requiredBytes)
{
    // Input beyond 255 characters is dropped without a message.
    std::string dir(fieldText.substr(0, 255));
    if (!dir.empty() && dir[0] >= 'A' && dir[0] <= 'Z')
        dir[0] = static_cast<char>(dir[0] - 'A' + 'a');
    if (dir.size() < 2 || dir[1] != ':' || !dosfs::setCurrentDrive(dir[0])) {
        inform(owner, "Error : bad drive!");
        return std::nullopt;
    }
    if (dir.size() < 3 || dir[2] != '\\') {
        inform(owner, "Error : bad directory!");
        return std::nullopt;
    }
    if (freeBytes(dir[0]) < requiredBytes) {
        inform(owner, "Error : not enough disk space.Select another drive.");
        return std::nullopt;
    }
    // A trailing backslash is removed except from a root such as c:\, which needs it.
    if (dir.size() > 3 && dir.back() == '\\')
        dir.pop_back();
    if (!dosfs::changeDirectory(dir)) {
        // The character rule applies only to directories that must be made; an existing one is
        // accepted whatever its name holds.
        if (allowedInNewDirectory(dir))
            makeLevels(dir);
        if (!allowedInNewDirectory(dir) || !dosfs::changeDirectory(dir)) {
            inform(owner, "Error : can't change to directory");
            return std::nullopt;
        }
    }
    // As the platform's read-only attribute: no owner write bit counts for root too.
    const auto native = dosfs::toNative(dir);
    struct stat st {};
    if (!native || ::stat(native->c_str(), &st) != 0 || !(st.st_mode & S_IWUSR)
        || ::access(native->c_str(), W_OK | X_OK) != 0) {
        inform(owner, "Error : can't write to directory");
        return std::nullopt;
    }
    // Only a root still ends in a backslash here, so the result has exactly one added or kept.
    if (dir.back() != '\\')
        dir += '\\';
    if (dosfs::exists(dir + "vellora")) {
        const int answer = dlg::messageBox(owner,
                                           "A previous version of Vellora has been detected in this directory.\n\n"
                                           "Do you want to overwrite it?",
                                           kCaption, dlg::Icon::Question, dlg::Buttons::YesNo);
        if (answer != dlg::IdYes)
            return std::nullopt;
    }
    return dir;
}

} // namespace install

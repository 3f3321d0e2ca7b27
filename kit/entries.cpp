// List entries, shortened paths, wildcard lists, destinations and drives.
#include "desktop.h"
#include "kitcore.h"
#include "vellkit.h"

#include "platform/dosfs/dosfs.h"

#include <sys/stat.h>

#include <cstdio>
#include <optional>
#include <vector>

namespace dlg = platform::dialogs;
namespace dosfs = platform::dosfs;

namespace kit {

// Gives no entry for a path without a file name, a name starting with a dot, or anything but a
// regular file.
std::optional<std::string> makeEntry(std::string_view path)
{
    const std::size_t last = path.rfind('\\');
    if (last == std::string_view::npos || last + 1 == path.size())
        return std::nullopt;
    const std::string name(path.substr(last + 1));
    const std::string dir(path.substr(0, last));
    std::optional<struct stat> linkStat;
    auto native = dosfs::toNative(path, linkStat);
    if (!native || name.front() == '.')
        return std::nullopt;
    // The lstat taken while resolving serves unless the name is a link (then its target counts).
    struct stat st{};
    if (linkStat && !S_ISLNK(linkStat->st_mode))
        st = *linkStat;
    else if (::stat(native->c_str(), &st) != 0)
        return std::nullopt;
    if (!S_ISREG(st.st_mode))
        return std::nullopt;
    // DOS packs the year since 1980 in the top 7 bits, then 4 bits of month and 5 of day: 0x586F
    // gives 44, 3 and 15, shown as 03/15/24. The time holds the hour in its top 5 bits and the
    // minute in the next 6.
    const uint16_t date = dosfs::dosDate(st.st_mtime);
    const uint16_t time = dosfs::dosTime(st.st_mtime);
    const int year = ((date >> 9) + 1980) % 100;
    const int month = (date >> 5) & 0x0f, day = date & 0x1f;
    const int hour = time >> 11, minute = (time >> 5) & 0x3f;
    const std::string shortDir = condense(dir, 20);
    // One pass: the result's length tells whether it fitted.
    char buffer[kMaxText + 1];
    // entryToName relies on these widths: the date starts at column 24, the short directory at 41
    // and the full one at 64. Change both together.
    const int needed = std::snprintf(buffer, sizeof buffer, "%-12s  %8lld  %02d/%02d/%02d  %02d:%02d  %-20s   %s",
                                     name.c_str(), static_cast<long long>(st.st_size), month, day,
                                     year, hour, minute, shortDir.c_str(), dir.c_str());
    if (needed < 0 || static_cast<std::size_t>(needed) > kMaxText)
        return std::nullopt; // would not fit the caller's buffer: no entry rather than a cut one
    return std::string(buffer, static_cast<std::size_t>(needed));
}

namespace {

std::string rtrim(std::string_view s, const char *chars)
{
    std::size_t end = s.find_last_not_of(chars);
    return end == std::string_view::npos ? std::string() : std::string(s.substr(0, end + 1));
}

} // namespace

std::string entryToName(std::string_view entry)
{
    // Fixed columns: the name in 0-11, the full directory from 64. Entries of long names
    // or large files push the columns right; the date's '/' (never part of a file name)
    // tells by how much, and the shortened directory tells where the full one begins.
    std::size_t slash = entry.find('/');
    // In an unshifted entry the first '/' is at 26, so the two spaces before the date are at 22
    // and the full directory starts at 26 + 38 = 64.
    if (slash != std::string_view::npos && slash >= 4 && entry.size() > slash + 38 &&
        entry.substr(slash - 4, 2) == "  ") {
        const std::size_t date = slash - 2;
        // The digits of the size go first and the padding after them. The spaces between stop the
        // first trim, so a name such as "key.001" keeps its own digits.
        std::string name = rtrim(rtrim(entry.substr(0, date - 2), "0123456789"), " ");
        const std::size_t field = date + 17;
        // condense may return more than 20 characters, so the full directory can start later than
        // field + 23. A candidate follows three spaces and has a drive colon; it counts only if
        // condensing it gives back the text in the short column.
        for (std::size_t s = field + 23; s + 1 < entry.size(); ++s) {
            if (entry.substr(s - 3, 3) != "   " || entry[s + 1] != ':')
                continue;
            std::string full(entry.substr(s));
            std::string shortDir = condense(full, 20);
            if (shortDir.size() < 20)
                shortDir.append(20 - shortDir.size(), ' ');
            if (entry.substr(field, s - 3 - field) == shortDir)
                return full + "\\" + name;
        }
    }
    // Without a confirmed shift, the fixed columns are used; an entry of 64 characters or fewer
    // yields an empty directory.
    std::string name = rtrim(entry.substr(0, std::min<std::size_t>(12, entry.size())), " ");
    std::string full = entry.size() > 64 ? std::string(entry.substr(64)) : std::string();
    return full + "\\" + name;
}

// Tries the alternatives between semicolons in turn, each from the start of the name and without
// backtracking. A match must use up the whole name; ASCII case and spaces in the pattern are
// ignored.
bool match(std::string_view pattern, std::string_view name)
{
    auto same = [](char a, char b) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
        return lower(a) == lower(b);
    };
    std::size_t p = 0, n = 0;
    const std::size_t P = pattern.size(), N = name.size();
    auto nextAlternative = [&]() {
        while (p < P && (pattern[p] == ';' || pattern[p] == ' '))
            ++p;
        n = 0;
    };
    while (true) {
        if (p == P || pattern[p] == ';') {
            if (n == N)
                return true;
            if (p == P)
                return false;
            // A trailing ';' ends the search here rather than adding an empty alternative.
            nextAlternative();
            if (p == P)
                return false;
            continue;
        }
        const char c = pattern[p];
        if (c == ' ') {
            ++p;
        } else if (c == '*') {
            // The star works on one part of a DOS name: both sides skip to the next dot, and
            // pattern letters after it are passed over. So "*" does not match "a.txt", while "*.*"
            // does.
            while (p < P && pattern[p] != '.' && pattern[p] != ';')
                ++p;
            while (n < N && name[n] != '.')
                ++n;
        } else if (c == '?') {
            // At the end of the name '?' matches nothing, so "key?" accepts both "key" and "key1".
            ++p;
            if (n < N)
                ++n;
        } else if (n < N && same(c, name[n])) {
            ++p;
            ++n;
        } else {
            // With "*.doc; *.txt" and "a.txt", 'd' fails against 't'; the scan moves past "; " and
            // starts the name again for "*.txt".
            while (p < P && pattern[p] != ';')
                ++p;
            if (p == P)
                return false;
            nextAlternative();
            if (p == P)
                return false;
        }
    }
}

} // namespace kit

// Works in place, so the buffer must have room for kMaxText characters and a terminator, however
// short the path. On 0 it is left unchanged.
extern "C" int16_t _NameToEntry(char *path)
{
    if (!path)
        return 0;
    auto entry = kit::makeEntry(path);
    if (!entry)
        return 0;
    kit::copyOut(path, *entry);
    return 1;
}

extern "C" int16_t _EntryToName(char *entry)
{
    if (!entry)
        return 0;
    kit::copyOut(entry, kit::entryToName(entry));
    return 0;
}

extern "C" int16_t _Condense(char *path, int16_t width)
{
    if (!path)
        return 0;
    std::string in(path);
    std::string out = kit::condense(in, width);
    if (out.size() > kit::kMaxText)
        out = in; // the longer form would not fit the caller's buffer
    kit::copyOut(path, out);
    return static_cast<int16_t>(out.size());
}

extern "C" int16_t _LoadStatus(char *status, const char *action, const char *object, int16_t width)
{
    if (!status)
        return 0;
    std::string text = std::string(action ? action : "") + " of " +
                       kit::condense(object ? object : "", width) + " in progress...";
    kit::copyOut(status, text, 100);
    return 0;
}

extern "C" int16_t _Match(const char *pattern, const char *name)
{
    if (!pattern || !name)
        return 0;
    return kit::match(pattern, name) ? 1 : 0;
}

extern "C" int16_t _Synchronize(char *source, char *target, int16_t mode, const char *caption)
{
    if (!source || !target)
        return 1;
    const std::string src(source);
    const std::size_t srcSlash = src.rfind('\\');
    const std::string srcName = srcSlash == std::string::npos ? src : src.substr(srcSlash + 1);
    std::string t(target);
    auto info = [](const char *text) {
        kit::messageBox(text, "Vellora", dlg::Icon::Information, dlg::Buttons::OK);
        return static_cast<int16_t>(1);
    };

    if (t.size() > 3 && t.back() == '\\')
        t += srcName;
    std::string dest;
    if (!(t.size() >= 2 && t[1] == ':') && t.find('\\') == std::string::npos) {
        dest = (srcSlash == std::string::npos ? std::string() : src.substr(0, srcSlash + 1)) + t;
    } else {
        const char drive = t.empty() ? '\0' : kit::toLower(t.substr(0, 1))[0];
        if (t.size() < 2 || t[1] != ':' || !dosfs::setCurrentDrive(drive))
            return info("Error : bad drive !");
        if (t.size() < 3 || t[2] != '\\')
            return info("Error : bad directory !");
        if (t.size() == 3) {
            dest = std::string(target) + srcName;
        } else if (dosfs::changeDirectory(t)) {
            dest = t + "\\" + srcName;
        } else {
            dest = t;
            const std::size_t last = t.rfind('\\');
            std::string dir = t.substr(0, last);
            if (dir.size() == 2)
                dir += '\\'; // the drive's root
            if (!dosfs::changeDirectory(dir))
                return info("Error : can't change to directory !");
        }
    }
    if (dest.size() > kit::kMaxText)
        return info("Error : bad directory !");

    const std::string lowerSrc = kit::toLower(src), lowerDest = kit::toLower(dest);
    kit::copyOut(target, lowerDest);
    kit::copyOut(source, lowerSrc);
    if (lowerSrc == lowerDest) {
        if (mode == 1)
            kit::messageBox("Nothing to do !", caption ? caption : "",
                            dlg::Icon::Exclamation, dlg::Buttons::OK);
        return 3;
    }
    if (dosfs::isNormalFile(lowerDest)) {
        const int answer = kit::messageBox("Overwrite " + lowerDest + " ?", "Confirmation",
                                           dlg::Icon::Question, dlg::Buttons::YesNo);
        if (answer != dlg::IdYes)
            return 2;
    }
    return 0;
}

// Kind 1 lists fixed drives, 2 removable ones, any other value both and the rest. A letter counts
// if the current drive can be switched to it, so the caller's drive is restored afterwards. The
// buffer needs 27 bytes: 26 letters and the terminator.
extern "C" int16_t _FindDrives(char *drives, int16_t kind)
{
    if (!drives)
        return 0;
    const char current = dosfs::currentDrive();
    std::string found;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if (!dosfs::setCurrentDrive(letter) || dosfs::currentDrive() != letter)
            continue;
        const int type = dosfs::driveType(letter);
        if ((kind == 1 && type != dosfs::DriveFixed) || (kind == 2 && type != dosfs::DriveRemovable))
            continue;
        found += letter;
    }
    if (current)
        dosfs::setCurrentDrive(current);
    kit::copyOut(drives, found, 27);
    return static_cast<int16_t>(found.size());
}

extern "C" int16_t _GetLabel(char drive, char *label)
{
    if (!label)
        return 0;
    const dosfs::Drive *d = dosfs::findDrive(drive);
    if (!d || dosfs::driveType(drive) != dosfs::DriveFixed || d->label.empty()) {
        label[0] = '\0';
        return 0;
    }
    // Two characters are held back for the brackets, so the label stays within kMaxText.
    kit::copyOut(label, "[" + d->label.substr(0, kit::kMaxText - 2) + "]");
    return 1;
}

/*
 * Finds the title and the close-on-exit choice for a program's window. settingsFor asks pifBeside
 * for a matching file in the program's directory and readPif for the two fields; when either comes
 * back empty-handed it falls back on the DOS name. Nothing is cached, so each call sees the
 * directory as it is at that moment.
 */
#include "platform/doswindow/pif.h"

#include "platform/base/text.h"

#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <vector>

namespace platform::doswindow {

std::optional<PifSettings> readPif(const std::string &nativePath)
{
    std::ifstream in(nativePath, std::ios::binary);
    if (!in)
        return std::nullopt;
    // The flags byte is the last one needed, so 100 bytes are read: a 99-byte file is refused, and
    // whatever follows in a longer one is ignored.
    std::vector<char> bytes(kPifFlagsOffset + 1);
    in.read(bytes.data(), std::streamsize(bytes.size()));
    if (in.gcount() < std::streamsize(bytes.size()))
        return std::nullopt;
    PifSettings s;
    std::string title(bytes.data() + kPifTitleOffset, kPifTitleLength);
    // A title filling all 30 bytes has no NUL. Otherwise the text is cut at the first NUL and then
    // loses its trailing blanks.
    if (const auto nul = title.find('\0'); nul != std::string::npos)
        title.resize(nul);
    while (!title.empty() && title.back() == ' ')
        title.pop_back();
    s.title = std::move(title);
    s.closeOnExit = (static_cast<unsigned char>(bytes[kPifFlagsOffset]) & kPifCloseOnExit) != 0;
    return s;
}

std::string pifBeside(const std::string &nativeProgram)
{
    const auto slash = nativeProgram.rfind('/');
    // For "/prog" the slash is at 0, and a length of 1 keeps "/" as the directory instead of an
    // empty name.
    const std::string dir = slash == std::string::npos ? "." : nativeProgram.substr(0, slash ? slash : 1);
    std::string base = slash == std::string::npos ? nativeProgram : nativeProgram.substr(slash + 1);
    // Only the last extension goes: "a.b.exe" gives "a.b". A name whose only dot comes first is
    // kept whole.
    if (const auto dot = base.rfind('.'); dot != std::string::npos && dot > 0)
        base.resize(dot);
    const std::string wanted = base + ".pif";
    std::string found;
    if (DIR *d = ::opendir(dir.c_str())) {
        while (const dirent *e = ::readdir(d)) {
            const std::string_view name = e->d_name;
            if (name == wanted) {
                found = wanted;
                break;
            }
            // The first match in another case is only remembered. The scan goes on because an
            // exact match may still follow, and that one wins.
            if (found.empty() && text::equalNoCase(name, wanted))
                found = std::string(name);
        }
        ::closedir(d);
    }
    if (found.empty())
        return {};
    return (dir == "/" ? std::string() : dir) + "/" + found;
}

PifSettings settingsFor(const std::string &nativeProgram, std::string_view dosName)
{
    // A PIF that is found but unreadable or too short counts as none.
    if (!nativeProgram.empty())
        if (const std::string pif = pifBeside(nativeProgram); !pif.empty())
            if (auto s = readPif(pif))
                return *s;
    PifSettings s;
    const auto cut = dosName.find_last_of("\\/:");
    // "C:\PGP\PGP.EXE" gives the title "PGP.EXE".
    s.title = std::string(cut == std::string_view::npos ? dosName : dosName.substr(cut + 1));
    s.closeOnExit = true;
    return s;
}

} // namespace platform::doswindow

// The Windows profile functions on INI files, with Windows' semantics:
// case-insensitive sections and keys, leading digits for integers, a missing
// key gives the default, writing a key keeps every other line, a missing
// value deletes the key, a missing key deletes the section. Every write
// replaces the file atomically (temp file + rename), so a crash never leaves
// half a file. A file name without a directory lives in the Windows directory.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::profile {

// Native path of a profile file name ("vellora.ini" -> windowsDirectory()/vellora.ini,
// the name found there without regard to case). A DOS path ("c:\pgp\pgp.ini") goes
// through dosfs; a native path (with '/') is taken as it is. Empty when unmapped.
std::string profilePath(std::string_view file);

// GetPrivateProfileInt: leading blanks skipped, optional sign, then leading digits;
// no digits gives 0 (not the default); a missing key or section gives `def`.
// Out-of-range numbers saturate at INT_MIN / INT_MAX.
int getInt(std::string_view section, std::string_view key, int def, std::string_view file);

// GetPrivateProfileString for one key; value trimmed of surrounding blanks and of
// one pair of surrounding double quotes. Missing: `def`.
std::string getString(std::string_view section, std::string_view key, std::string_view def,
                      std::string_view file);

// GetPrivateProfileString with a null key: the key names of a section, in file order.
std::vector<std::string> keyNames(std::string_view section, std::string_view file);
// GetPrivateProfileString with a null section: the section names, in file order.
std::vector<std::string> sectionNames(std::string_view file);

// WritePrivateProfileString. section/key/value null as in Windows:
// - all three null: flush (no-op here, writes are immediate); returns true;
// - value null: delete the key; key null: delete the section;
// - otherwise set the key (section created at the end, key at the end of its section).
// Only the first section of a name counts. Files keep their line ends (LF or CR LF);
// new files get CR LF. A read-modify-write holds an flock on ".<name>.lock" beside
// the file, so writers in several processes never lose each other's keys.
// Refused (false, file untouched): a line break in any name or value, a section
// name with ']', a key that is empty, holds '=' or begins with ';' or '['.
bool write(std::optional<std::string_view> section, std::optional<std::string_view> key,
           std::optional<std::string_view> value, std::string_view file);

// GetProfileInt / GetProfileString / WriteProfileString on win.ini.
inline constexpr std::string_view kWinIni = "win.ini";

} // namespace platform::profile

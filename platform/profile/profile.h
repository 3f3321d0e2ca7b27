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

// Native path of a profile file name ("vellora.ini" -> windowsDirectory()/vellora.ini).
std::string profilePath(std::string_view file);

// GetPrivateProfileInt: leading blanks skipped, optional '-', then leading digits;
// no digits gives 0 (not the default); a missing key or section gives `def`.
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
bool write(std::optional<std::string_view> section, std::optional<std::string_view> key,
           std::optional<std::string_view> value, std::string_view file);

// GetProfileInt / GetProfileString / WriteProfileString on win.ini.
inline constexpr std::string_view kWinIni = "win.ini";

} // namespace platform::profile

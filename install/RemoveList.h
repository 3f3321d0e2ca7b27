// remove.lst in the installation directory: every file the installer wrote, for
// `remove`. One line each: a path inside the installation ('/' separated), or
// "menu <native path>" for a menu file, or "pgp <native path>" for the pgp.exe it
// placed in the PGP directory.
#pragma once

#include <string>
#include <vector>

namespace install {

inline constexpr const char *kRemoveList = "remove.lst";

struct RemoveList {
    std::vector<std::string> files; // relative to the installation directory
    std::vector<std::string> menuFiles;
    std::string placedPgp;

    // Replaces <dir>/remove.lst whole (it lists itself); false when it cannot.
    bool save(const std::string &installDir) const;
    // The entries of <dir>/remove.lst; false when it cannot be read. Lines that name a
    // place outside the installation (absolute, "..") are dropped.
    bool load(const std::string &installDir);
};

} // namespace install

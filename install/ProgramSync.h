// What an installation does beside copying its files, shared by the installer and the
// package launcher: placing pgp.exe in the PGP directory, and keeping a user's program
// directory in step with a read-only one installed for every user.
#pragma once

#include <string>

namespace install {

// When PGPPATH names an existing directory without a pgp.exe, copies `installedPgp`
// there (never replacing one). The native path placed, or empty.
std::string placePgp(const std::string &installedPgp);

// Brings the program directory `to` in step with `from` (native), through a staged
// copy: changed or missing files are copied, except that dictionaries and PIFs, which
// the user's program changes, are only copied when missing. False when it cannot.
bool syncProgramDirectory(const std::string &from, const std::string &to);

} // namespace install

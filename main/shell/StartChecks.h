// The checks of the PGP installation before the main window is created.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// PGPPATH's value (DOS or native) with exactly one backslash before "pgp.exe".
// nullopt when the result would not fit the 255 characters of the path buffer.
std::optional<std::string> formPgpExePath(std::string_view pgpPath);

// Whether the long-path warning is due for this path (longer than 26 characters).
bool pgpPathTooLong(std::string_view pgpExePath);

// PGPPATH, TZ, pgp.exe in this order; only the first failure is reported, with the
// offer of the PGP Startup Guide. On success sets `pgpExePath` and shows the
// long-path warning when it is due. False: the program ends.
bool runStartChecks(std::string &pgpExePath);

// Running one PGP command line in its DOS window and waiting until the window has gone.
#pragma once

#include <string_view>

inline constexpr std::string_view kPgpTitle = "Pretty Good Privacy";
// The title a Sign / Check run may also show.
inline constexpr std::string_view kPgpDashTitle = "Pretty Good Privacy - PGP";

// pgp.pif beside pgp.exe, WinExec, the wait for PGP's window, topmost when
// AlwaysOnTop, the wait until no window of the titles is left, pgp.pif home again.
// The waits end too when PGP cannot be started or its window's process ends; the
// program's windows keep painting meanwhile but take no input. False when PGP's
// window could not be started at all. With `privateFiles` PGP runs under umask 077,
// so the plaintext and armour it writes are its user's alone.
bool runPgpAndWait(std::string_view commandLine, bool alsoDashTitle = false,
                   bool privateFiles = false);

// The batch-file variant: "@" + the command line, "@pause" and "@del" of the batch
// file itself in vellora.bat of the program directory, run as "vellora.bat".
bool runPgpBatchFile(std::string_view pgpCommandLine, bool alsoDashTitle = false);

// Where the system keeps things on this desktop: the Windows directory,
// the system directory, the program directory and the per-user runtime directory.
#pragma once

#include <string>

namespace platform {

// $XDG_CONFIG_HOME and $XDG_DATA_HOME themselves (defaults ~/.config, ~/.local/share),
// not created. Native paths.
std::string configHome();
std::string dataHome();

// $XDG_CONFIG_HOME/vellora (default ~/.config/vellora), created on demand. Native path.
std::string windowsDirectory();

// $XDG_DATA_HOME/vellora/system, created on demand. Native path.
std::string systemDirectory();

// $XDG_DATA_HOME/vellora (default ~/.local/share/vellora), created on demand.
std::string dataDirectory();

// Directory of the running executable (from /proc/self/exe), native, no trailing slash.
std::string programDirectoryNative();

// The function `symbol` of the module `file` beside the running executable, loaded
// now (modules keep heavy libraries out of the programs' start); nullptr when it
// cannot be loaded, with the loader's reason in `error` if given.
void *moduleFunction(const std::string &file, const char *symbol, std::string *error = nullptr);

// $XDG_RUNTIME_DIR/vellora (mode 0700); without XDG_RUNTIME_DIR, /tmp/vellora-<uid>/vellora.
std::string runtimeDirectory();
// Sets XDG_RUNTIME_DIR to /tmp/vellora-<uid> (mode 0700, ours) when the session has
// none, so that the desktop toolkit and the programs started later agree on it.
void provideRuntimeBase();

// Value of an environment variable, or empty when unset; `isSet` tells the two apart.
std::string getEnv(const char *name, bool *isSet = nullptr);

} // namespace platform

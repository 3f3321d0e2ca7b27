/*
 * Builds directory paths from the environment and fixed tails, and creates the program's own
 * directories when they are asked for. Nothing is cached, so a changed variable shows in the next
 * call. runtimeDirectory() and provideRuntimeBase() share one test and one fallback, so that both
 * settle on the same base.
 */
#include "platform/base/paths.h"

#include <cerrno>
#include <dlfcn.h>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::string homeDirectory()
{
    std::string home = getEnv("HOME");
    return home.empty() ? std::string("/") : home;
}

std::string xdgDir(const char *variable, const char *fallbackUnderHome)
{
    std::string value = getEnv(variable);
    // A relative value counts as unset, as the XDG specification wants: "conf" in XDG_CONFIG_HOME
    // with HOME=/home/u gives /home/u/.config.
    if (value.empty() || value.front() != '/')
        value = homeDirectory() + "/" + fallbackUnderHome;
    return value;
}

std::string ensureDirectory(const std::string &path, mode_t mode = 0755)
{
    std::error_code ec;
    // A directory that exists keeps its mode. The chmod gives a new one exactly `mode`, whatever
    // the umask. The path comes back even when it could not be made, so a failure shows only when
    // the caller uses it.
    if (!std::filesystem::is_directory(path, ec)) {
        std::filesystem::create_directories(path, ec);
        ::chmod(path.c_str(), mode);
    }
    return path;
}

} // namespace

std::string getEnv(const char *name, bool *isSet)
{
    const char *value = std::getenv(name);
    if (isSet)
        *isSet = value != nullptr;
    return value ? std::string(value) : std::string();
}

std::string configHome() { return xdgDir("XDG_CONFIG_HOME", ".config"); }

std::string dataHome() { return xdgDir("XDG_DATA_HOME", ".local/share"); }

std::string windowsDirectory()
{
    return ensureDirectory(configHome() + "/vellora");
}

std::string dataDirectory()
{
    return ensureDirectory(dataHome() + "/vellora");
}

std::string systemDirectory()
{
    return ensureDirectory(dataDirectory() + "/system");
}

std::string programDirectoryNative()
{
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return ensureDirectory(".");
    return exe.parent_path().string();
}

namespace {

// The runtime directory of a session that has none: private to the user.
std::string fallbackRuntimeBase()
{
    return ensureDirectory("/tmp/vellora-" + std::to_string(::getuid()), 0700);
}

bool hasRuntimeBase()
{
    const std::string base = getEnv("XDG_RUNTIME_DIR");
    return !base.empty() && base.front() == '/';
}

} // namespace

std::string runtimeDirectory()
{
    const std::string base = hasRuntimeBase() ? getEnv("XDG_RUNTIME_DIR") : fallbackRuntimeBase();
    return ensureDirectory(base + "/vellora", 0700);
}

void provideRuntimeBase()
{
    if (hasRuntimeBase())
        return;
    const std::string base = fallbackRuntimeBase();
    struct stat st {};
    // lstat() does not follow a link, so a link under this name fails the directory test. Unless
    // all the conditions hold, the variable stays as it was.
    if (::lstat(base.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
        (st.st_mode & 0777) == 0700)
        ::setenv("XDG_RUNTIME_DIR", base.c_str(), 1);
}

void *moduleFunction(const std::string &file, const char *symbol, std::string *error)
{
    const std::string path = programDirectoryNative() + "/" + file;
    // The module stays loaded, since the returned pointer leads into it. RTLD_NOW makes an
    // unresolved function fail here rather than at its first call.
    void *module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    void *function = module ? ::dlsym(module, symbol) : nullptr;
    if (!function && error) {
        const char *why = ::dlerror();
        *error = path + ": " + (why ? why : "not found");
    }
    return function;
}

} // namespace platform

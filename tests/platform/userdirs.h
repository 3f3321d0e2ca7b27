// A private user for a test: HOME and the XDG directories under one root, so that
// no test ever reads or writes the real user's files. No Qt, no test framework:
// every test directory can use it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace testenv {

// Creates home, config, data and the runtime directory (mode 0700) under `root`
// and points HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR at them.
inline void usePrivateUserDirs(const std::string &root, const std::string &runtime = "runtime")
{
    for (const std::string &d : {std::string("home"), std::string("config"), std::string("data"), runtime})
        std::filesystem::create_directories(root + "/" + d);
    ::chmod((root + "/" + runtime).c_str(), 0700);
    ::setenv("HOME", (root + "/home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root + "/" + runtime).c_str(), 1);
}

} // namespace testenv

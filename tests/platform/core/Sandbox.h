// A private temporary home for one test: HOME, the XDG directories and the
// working directory all point into it, and the drive map is re-read.
#pragma once

#include "platform/dosfs/dosfs.h"
#include "../userdirs.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

class Sandbox {
public:
    Sandbox()
    {
        // mkdtemp overwrites the six X characters in place, so the template must be a writable
        // string.
        std::string tmpl = (fs::temp_directory_path() / "vellora-core-XXXXXX").string();
        root_ = ::mkdtemp(tmpl.data());
        oldCwd_ = fs::current_path();
        testenv::usePrivateUserDirs(root_.string());
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        ::unsetenv("VELLORA_DRIVES");
        // current_path throws if the directory does not exist, so this must follow
        // usePrivateUserDirs, which is relied on to create home.
        fs::current_path(root_ / "home");
        platform::dosfs::setMediaBasesForTesting({(root_ / "media").string()});
    }
    ~Sandbox()
    {
        fs::current_path(oldCwd_);
        std::error_code ec;
        // A test may leave a directory without write permission, as ProfileTest does with 0555,
        // and remove_all could not delete the entries inside it.
        for (auto &e : fs::recursive_directory_iterator(root_, ec))
            ::chmod(e.path().c_str(), 0700);
        fs::remove_all(root_, ec);
        ::unsetenv("VELLORA_DRIVES");
    }
    // A copy would remove the same tree a second time and reset the working directory early.
    Sandbox(const Sandbox &) = delete;
    Sandbox &operator=(const Sandbox &) = delete;

    fs::path path(const std::string &rel = {}) const { return rel.empty() ? root_ : root_ / rel; }

    // Writes a file (parents created) and returns its path.
    fs::path write(const std::string &rel, const std::string &data, fs::perms perms = fs::perms::none) const
    {
        fs::path p = root_ / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << data;
        // perms::none stands for "leave the mode to the umask", so a file with mode 0 cannot be
        // asked for here.
        if (perms != fs::perms::none)
            fs::permissions(p, perms);
        return p;
    }

    static std::string read(const fs::path &p)
    {
        // A missing file reads as an empty string, so a test that cares must check existence
        // separately.
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    fs::path root_;
    fs::path oldCwd_;
};

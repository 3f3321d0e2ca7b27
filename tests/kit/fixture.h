// A private world for each test: its own HOME, XDG directories, runtime directory
// and drive map (C: fixed, D: fixed with a label, A: removable), the PGP directory
// c:\pgp and the program directory c:\prog.
#pragma once

#include "kitcore.h"
#include "shared.h"
#include "vellkit.h"

#include "platform/dosfs/dosfs.h"
#include "../platform/userdirs.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Bytes that follow no pattern, the same for the same seed.
inline std::string randomBytes(std::size_t size, unsigned seed)
{
    std::mt19937 gen(seed);
    std::string s(size, '\0');
    for (char &c : s)
        c = static_cast<char>(gen() & 0xFF);
    return s;
}

class KitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so this must be a writable array and not
        // a string literal.
        char tmpl[] = "/tmp/vellkit-test.XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root = tmpl;
        testenv::usePrivateUserDirs(root.string());
        for (const char *d : {"c/pgp", "c/prog", "d/out", "a"})
            fs::create_directories(root / d);
        const std::string drives = "C=" + (root / "c").string() + ";D=" + (root / "d").string() +
                                   ",fixed,DATA;A=" + (root / "a").string() + ",removable";
        ::setenv("VELLORA_DRIVES", drives.c_str(), 1);
        ::setenv("PGPPATH", "c:\\pgp", 1);
        ::unsetenv("VELLORA_SCRIPT");
        ::unsetenv("VELLORA_LOG");
        // The order matters: the drive map is reloaded only once VELLORA_DRIVES is set, and the
        // current drive and directory are chosen from that new map.
        kit::resetShared();
        platform::dosfs::reloadDriveMap();
        platform::dosfs::setCurrentDrive('C');
        platform::dosfs::changeDirectory("c:\\");
        kit::setProgramDirectoryNative((root / "c/prog").string());
    }

    void TearDown() override
    {
        // Drops the program directory set for this test, which would otherwise go on naming a
        // deleted path.
        kit::setProgramDirectoryNative(std::nullopt);
        ::unsetenv("VELLORA_SCRIPT");
        ::unsetenv("VELLORA_LOG");
        ::chdir("/");
        // The overloads taking an error code keep a failed cleanup from throwing out of TearDown.
        std::error_code ec;
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root, ec);
    }

    // Native path under the test's root ("c/pgp/pgp.ini").
    fs::path at(const std::string &relative) const { return root / relative; }

    void write(const std::string &relative, const std::string &bytes) const
    {
        fs::create_directories(at(relative).parent_path());
        // Replaces any earlier content. The stream closes on return, so the bytes are in the file
        // before the kit call that follows.
        std::ofstream f(at(relative), std::ios::binary | std::ios::trunc);
        f << bytes;
    }

    // A missing or unreadable file gives an empty string, so a test that must tell it from an
    // empty file also needs exists. An absolute path is read as it stands, because joining it to
    // root discards root.
    std::string read(const std::string &relative) const
    {
        std::ifstream f(at(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }

    bool exists(const std::string &relative) const { return fs::exists(at(relative)); }

    // Answers the next boxes from these script lines, and logs everything.
    void script(const std::vector<std::string> &lines)
    {
        std::string text;
        for (const auto &l : lines)
            text += l + "\n";
        write("script.txt", text);
        std::error_code ec;
        // Leftovers of an earlier script in the same test are removed, so log() returns only lines
        // written from here on.
        fs::remove(at("script.txt.pos"), ec);
        fs::remove(at("log.txt"), ec);
        ::setenv("VELLORA_SCRIPT", at("script.txt").c_str(), 1);
        logging();
    }
    // Turns logging on without a script and keeps whatever log.txt already holds.
    void logging()
    {
        ::setenv("VELLORA_LOG", at("log.txt").c_str(), 1);
    }

    std::vector<std::string> log() const
    {
        std::vector<std::string> lines;
        std::istringstream in(read("log.txt"));
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        return lines;
    }

    // The boxes of the log.
    std::vector<std::string> boxes() const
    {
        std::vector<std::string> out;
        for (const std::string &l : log())
            if (l.rfind("box ", 0) == 0)
                out.push_back(l);
        return out;
    }

    fs::path root;
};

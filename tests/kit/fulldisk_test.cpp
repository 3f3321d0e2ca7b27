// Every writer of the kit on a full disk: it fails with its result code, the
// destination keeps what it held (or stays absent), no temporary file is left
// behind and the source is whole. The disk is a small tmpfs of this process's own
// (this test runs as a program of its own for that reason).
#include "fixture.h"

#include "../platform/fulldisk.h"

#include <sys/mount.h>

#include <functional>
#include <map>

namespace {

std::string pattern(std::size_t size, unsigned seed = 1)
{
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>((i * 131 + seed * 7 + i / 251) & 0xFF);
    return s;
}

class FullDisk : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        disk = (root / "c/full").string();
        fs::create_directories(disk);
        if (std::string why = testenv::mountSmallDisk(disk, 1 << 20); !why.empty())
            GTEST_SKIP() << "no small disk for this test: " << why;
        mounted = true;
        // D: is the small disk; so is c:\full, a second file system under drive C.
        const std::string drives = "C=" + (root / "c").string() + ";D=" + disk;
        ::setenv("VELLORA_DRIVES", drives.c_str(), 1);
        platform::dosfs::reloadDriveMap();
        platform::dosfs::setCurrentDrive('C');
        platform::dosfs::changeDirectory("c:\\");
        script({}); // every box takes its default button
    }

    void TearDown() override
    {
        if (mounted)
            ::umount2(disk.c_str(), MNT_DETACH);
        KitTest::TearDown();
    }

    // Every file on the disk but the filler, hidden ones included, with its bytes.
    std::map<std::string, std::string> onDisk() const
    {
        std::map<std::string, std::string> files;
        for (const auto &e : fs::directory_iterator(disk))
            if (e.path().filename() != ".filler")
                files[e.path().filename().string()] = read("c/full/" + e.path().filename().string());
        return files;
    }

    // The regular files of C: but the disk, with their bytes.
    std::map<std::string, std::string> sources() const
    {
        std::map<std::string, std::string> files;
        for (const auto &e : fs::directory_iterator(at("c")))
            if (e.is_regular_file())
                files[e.path().filename().string()] = read("c/" + e.path().filename().string());
        return files;
    }

    std::string disk;
    bool mounted = false;
};

// A picture of `literals` carrier bytes and a palette.
std::string picture(std::size_t literals)
{
    std::string p(128, '\0');
    p[0] = 0x0A;
    p[1] = 5;
    p[3] = 8;
    p[65] = 1;
    for (std::size_t i = 0; i < literals; ++i)
        p += static_cast<char>(i % 0xC0);
    p += '\x0C';
    p += std::string(768, '\x33');
    return p;
}

struct Writer {
    const char *name;
    std::map<std::string, std::string> before; // files on the disk before the call
    std::size_t leaveFree;                       // bytes left free on the disk
    std::function<int()> call;
    int result;
};

TEST_F(FullDisk, EveryWriterFailsWithoutAPartialFile)
{
    const std::string source = pattern(300 * 1024);
    write("c/src.bin", source);
    write("c/pic.pcx", picture(900 * 1024));
    write("c/secret.bin", pattern(100 * 1024, 4));
    ASSERT_EQ(_UUCommand(0, "c:\\src.bin", "c:\\src.uue", 0), 0);
    ASSERT_EQ(_PcxStego('H', "c:\\pic.pcx", "c:\\secret.bin", "c:\\hidden.pcx", 1), 0);
    const auto sourcesBefore = sources();
    const Writer writers[] = {
        {"copy to a new name", {}, 64 * 1024,
         [] { return _Copy("c:\\src.bin", "d:\\copy.bin", 1); }, 3},
        {"copy over an old file", {{"copy.bin", "old copy"}}, 64 * 1024,
         [] { return _Copy("c:\\src.bin", "d:\\copy.bin", 0); }, 3},
        {"copy onto a disk without a free byte", {{"copy.bin", "old copy"}}, 0,
         [] { return _Copy("c:\\src.bin", "d:\\copy.bin", 1); }, 3},
        {"move to another drive", {}, 64 * 1024,
         [] { return _Move("c:\\src.bin", "d:\\moved.bin", 1); }, 1},
        {"move to another file system of the same drive", {{"moved.bin", "old"}}, 64 * 1024,
         [] { return _Move("c:\\src.bin", "c:\\full\\moved.bin", 1); }, 1},
        {"append", {{"target.bin", "head-"}}, 64 * 1024,
         [] { return _Append("d:\\target.bin", "c:\\src.bin"); }, 3},
        {"split", {{"big.bin", pattern(300 * 1024, 2)}, {"big.001", "old part"}}, 100 * 1024,
         [] { return _Split("d:\\big.bin", 64); }, 3},
        {"split onto a disk without a free byte", {{"big.bin", pattern(3000, 3)}}, 0,
         [] { return _Split("d:\\big.bin", 1); }, 3},
        {"uuencode", {}, 64 * 1024, [] { return _UUCommand(0, "c:\\src.bin", "d:\\enc.uue", 0); }, 1},
        {"uuencode in parts", {{"enc.uu2", "old part"}}, 64 * 1024,
         [] { return _UUCommand(0, "c:\\src.bin", "d:\\enc.uue", 16); }, 1},
        {"uudecode", {{"dec.bin", "old"}}, 64 * 1024,
         [] { return _UUCommand(1, "c:\\src.uue", "d:\\dec.bin", 0); }, 1},
        {"hide in a picture", {}, 64 * 1024,
         [] { return _PcxStego('H', "c:\\pic.pcx", "c:\\secret.bin", "d:\\new.pcx", 1); }, 3},
        {"reveal from a picture", {{"out.bin", "old secret"}}, 64 * 1024,
         [] { return _PcxStego('R', "c:\\hidden.pcx", nullptr, "d:\\out.bin", 1); }, 3},
    };
    for (const Writer &w : writers) {
        SCOPED_TRACE(w.name);
        for (const auto &e : fs::directory_iterator(disk))
            fs::remove(e.path());
        for (const auto &[name, bytes] : w.before)
            write("c/full/" + name, bytes);
        ASSERT_TRUE(testenv::fillDisk(disk, w.leaveFree));

        EXPECT_EQ(w.call(), w.result);
        EXPECT_TRUE(onDisk() == w.before) << "the disk changed";
        EXPECT_TRUE(sources() == sourcesBefore) << "a source is not whole";
    }
}

// A keyring backup onto a full or a write-protected disk keeps the previous backup.
TEST_F(FullDisk, KeyringBackupKeepsThePreviousBackup)
{
    write("c/pgp/secring.pgp", pattern(200 * 1024, 4));
    write("c/pgp/pubring.pgp", pattern(200 * 1024, 5));
    const std::map<std::string, std::string> before = {{"secring.pgp", "old secret"}, {"pubring.pgp", "old public"}};
    for (const auto &[name, bytes] : before)
        write("c/full/" + name, bytes);
    script({"box OK", "box OK"});

    ASSERT_TRUE(testenv::fillDisk(disk, 64 * 1024));
    EXPECT_EQ(_BackupKR("d:"), 1);
    EXPECT_TRUE(onDisk() == before) << "the disk changed";

    fs::remove(fs::path(disk) / ".filler");
    ASSERT_EQ(::mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr), 0);
    EXPECT_EQ(_BackupKR("d:"), 1);
    EXPECT_TRUE(onDisk() == before) << "the disk changed";
    ::mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_NOSUID | MS_NODEV, nullptr);
    EXPECT_EQ(log().size(), 2u);
}

} // namespace

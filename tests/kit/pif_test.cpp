/*
 * Checks the handling of pgp.pif: moving it between the program directory and the PGP directory,
 * reading and writing its close-on-exit byte at offset 99, and returning to the program directory.
 * The tests work on a copy of a distributed image and compare whole files, so a stray change to
 * another byte is noticed.
 */
#include "fixture.h"

#include <climits>

namespace {

// The base SetUp has to run first, since it creates the directory that receives the copy. image
// keeps the original bytes for later comparison.
class Pif : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        image = read(std::string(VELLORA_PIF));
        ASSERT_EQ(image.size(), 545u);
        write("c/prog/pgp.pif", image);
    }
    std::string image;
};

TEST_F(Pif, DistributedImages)
{
    for (const char *name : {"pgp.pif", "vellora.pif"}) {
        // Swaps the file name after the last slash, so both images are read from the directory of
        // VELLORA_PIF.
        std::string pif = read(std::string(VELLORA_PIF).replace(std::string(VELLORA_PIF).rfind('/') + 1,
                                                                std::string::npos, name));
        ASSERT_EQ(pif.size(), 545u) << name;
        EXPECT_EQ(pif.substr(2, 30), "Pretty Good Privacy           ");
        EXPECT_EQ(pif[99], '\x10');
        // Byte 1 holds the low eight bits of the sum of bytes 2 to 0x170. The section heading that
        // starts at 0x171 is outside the sum.
        unsigned sum = 0;
        for (std::size_t i = 2; i < 0x171; ++i)
            sum += static_cast<unsigned char>(pif[i]);
        EXPECT_EQ(static_cast<unsigned char>(pif[1]), sum & 0xff) << name;
        EXPECT_EQ(pif.substr(0x171, 15), "MICROSOFT PIFEX");
    }
}

TEST_F(Pif, MovesBetweenProgramAndPgpDirectory)
{
    EXPECT_EQ(_MovePif(0), 0);
    EXPECT_FALSE(exists("c/prog/pgp.pif"));
    EXPECT_EQ(read("c/pgp/pgp.pif"), image);
    // A nonzero argument leaves the file where it is; 0 brings it back.
    _RemovePif(1); // kept in the PGP directory
    EXPECT_TRUE(exists("c/pgp/pgp.pif"));
    _RemovePif(0);
    EXPECT_EQ(read("c/prog/pgp.pif"), image);
    EXPECT_FALSE(exists("c/pgp/pgp.pif"));
    _RemovePif(0); // nothing to bring back: no harm
    EXPECT_EQ(read("c/prog/pgp.pif"), image);

    // One already in the PGP directory wins; nothing is moved.
    write("c/pgp/pgp.pif", "other");
    _MovePif(0);
    EXPECT_EQ(read("c/pgp/pgp.pif"), "other");
    EXPECT_EQ(read("c/prog/pgp.pif"), image);
}

// With the PGP directory on another drive letter the outcome must match a move within one drive:
// the source is gone and the bytes are equal.
TEST_F(Pif, AcrossDrivesItIsCopiedAndDeleted)
{
    fs::create_directories(at("d/pgp"));
    ::setenv("PGPPATH", "d:\\pgp", 1);
    _MovePif(0);
    EXPECT_FALSE(exists("c/prog/pgp.pif"));
    EXPECT_EQ(read("d/pgp/pgp.pif"), image);
    _RemovePif(0);
    EXPECT_EQ(read("c/prog/pgp.pif"), image);
    EXPECT_FALSE(exists("d/pgp/pgp.pif"));
}

TEST_F(Pif, CloseOnExitByte)
{
    struct Case {
        unsigned char byte;
        int answer;
    };
    // Only the exact value 0x10 counts as set: 0x11 and 0x90 contain that bit and still answer 0.
    for (const Case &c : {Case{0x10, 1}, Case{0x00, 0}, Case{0x11, 0}, Case{0x90, 0}}) {
        std::string pif = image;
        pif[99] = static_cast<char>(c.byte);
        write("c/prog/pgp.pif", pif);
        EXPECT_EQ(_GetWinClose(), c.answer) << int(c.byte);
    }
    // The byte is written whole: other flags go; nothing else changes.
    EXPECT_EQ(_SetWinClose(5), 1);
    std::string pif = read("c/prog/pgp.pif");
    EXPECT_EQ(pif[99], '\x10');
    // Putting the original byte back lets one comparison cover the other 544.
    pif[99] = image[99];
    EXPECT_TRUE(pif == image);
    EXPECT_EQ(_SetWinClose(0), 0);
    EXPECT_EQ(read("c/prog/pgp.pif")[99], '\0');

    // While the file lies in the PGP directory both look only at the program directory.
    _MovePif(1);
    EXPECT_EQ(_GetWinClose(), 0);
    // The call returns the requested state even though there is no file to write, and the moved
    // copy keeps its 0.
    EXPECT_EQ(_SetWinClose(1), 1);
    EXPECT_FALSE(exists("c/prog/pgp.pif"));
    EXPECT_EQ(read("c/pgp/pgp.pif")[99], '\0');

    // A short file is not extended.
    write("c/prog/pgp.pif", "short");
    EXPECT_EQ(_GetWinClose(), 0);
    _SetWinClose(1);
    EXPECT_EQ(read("c/prog/pgp.pif"), "short");
}

TEST_F(Pif, GoHome)
{
    // Starting on D: shows that the drive is changed as well as the directory.
    platform::dosfs::setCurrentDrive('D');
    EXPECT_EQ(_GoHome(), 0);
    EXPECT_EQ(platform::dosfs::currentDrive(), 'C');
    EXPECT_EQ(kit::toLower(platform::dosfs::currentDirectory()), "c:\\prog");
    // The process's own working directory must follow the DOS one, because native calls with
    // relative paths use it.
    char cwd[PATH_MAX];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(fs::path(cwd), at("c/prog"));

    // A program in a drive's root: that root becomes current.
    kit::setProgramDirectoryNative(at("d").string());
    EXPECT_EQ(kit::programDirectory(), "d:");
    EXPECT_EQ(_GoHome(), 0);
    EXPECT_EQ(kit::toLower(platform::dosfs::currentDirectory()), "d:\\");
    EXPECT_EQ(fs::path(::getcwd(cwd, sizeof cwd)), at("d"));
}

} // namespace

/*
 * Runs the profile functions against real files in a private temporary home. A test usually seeds
 * vellora.ini through put(), calls a reader or write(), and compares the result, or the raw bytes
 * from contents(), with literal text. Files are written and read in binary, so a change of line
 * ends or spacing fails the comparison. Tests that need a resource limit, another account or a
 * second process fork a child, which reports only through its exit status, because a gtest failure
 * recorded in a child never reaches the parent.
 */
#include "platform/profile/profile.h"

#include "Sandbox.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <set>
#include <sys/resource.h>
#include <sys/wait.h>

namespace profile = platform::profile;

namespace {

// The two reading tests and the listing test share this text, so adding, moving or removing a line
// can change the expected values in more than one of them. The last header repeats the first in
// another case to show that a second copy of a section is ignored.
const char *const kReadFixture =
    "stray=before any section\r\n"
    "[Settings]\r\n"
    "Number=12abc\r\n"
    "Neg=-3\r\n"
    "Spaced=  7  \r\n"
    "Plus=+5\r\n"
    "Empty=\r\n"
    "Word=abc\r\n"
    "Big=99999999999\r\n"
    "Quoted=  \"  hello  \"  \r\n"
    "OneQuote=\"x\r\n"
    "; Commented=1\r\n"
    "Dup=first\r\n"
    "Dup=second\r\n"
    "  Indented Key  =  v  \r\n"
    "[ other ]\r\n"
    "stray=in other\r\n"
    "[settings]\r\n"
    "Later=ignored, only the first section counts\r\n";

// gtest builds a new fixture object for each test, so box is set up before the body runs and its
// tree is removed afterwards. No file carries over between tests.
class ProfileTest : public ::testing::Test {
protected:
    Sandbox box;
    // Builds the path by hand instead of asking profilePath, so the tests decide for themselves
    // where a bare file name must land. FileNamesResolve compares the two.
    std::string ini() const { return (box.path("config") / "vellora" / "vellora.ini").string(); }
    void put(const std::string &data) const { box.write("config/vellora/vellora.ini", data); }
    std::string contents() const { return Sandbox::read(ini()); }
};

TEST_F(ProfileTest, ReadsIntegersAsWindowsDoes)
{
    put(kReadFixture);
    // The default passed below is 42, so 42 means "not found", while 0 means the key exists
    // without a leading number, as with Word=abc and Empty=. Number=12abc stops at the first
    // letter and gives 12. Big=99999999999 does not fit an int and is held at INT_MAX.
    struct Case { const char *section, *key; int expected; } cases[] = {
        {"Settings", "Number", 12},   {"SETTINGS", "number", 12},  {"Settings", "Neg", -3},
        {"Settings", "Spaced", 7},    {"Settings", "Plus", 5},     {"Settings", "Empty", 0},
        {"Settings", "Word", 0},      {"Settings", "Big", INT_MAX}, {"Settings", "Missing", 42},
        {"Nowhere", "Number", 42},    {"Settings", "stray", 42},   {"Settings", "; Commented", 42},
        {"Settings", "Commented", 42}, {"Settings", "Later", 42},
    };
    for (const Case &c : cases)
        EXPECT_EQ(profile::getInt(c.section, c.key, 42, "vellora.ini"), c.expected)
            << c.section << "/" << c.key;
    EXPECT_EQ(profile::getInt("Settings", "Number", 42, "absent.ini"), 42);
}

TEST_F(ProfileTest, ReadsStringsTrimmedAndUnquoted)
{
    put(kReadFixture);
    // Blanks outside the quotes are trimmed, then one matching pair of quotes is dropped and the
    // blanks inside it stay. A lone opening quote is kept as text. Empty= yields an empty string,
    // not the default, and "Other" finds "[ other ]" because section names are trimmed and
    // compared without case.
    struct Case { const char *section, *key, *expected; } cases[] = {
        {"Settings", "Spaced", "7"},           {"Settings", "Quoted", "  hello  "},
        {"Settings", "OneQuote", "\"x"},       {"Settings", "Dup", "first"},
        {"settings", "indented key", "v"},     {"Other", "stray", "in other"},
        {"Settings", "Empty", ""},             {"Settings", "Missing", "dflt"},
        {"", "stray", "dflt"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(profile::getString(c.section, c.key, "dflt", "vellora.ini"), c.expected)
            << c.section << "/" << c.key;
    // The file name is found without regard to case, as on Windows.
    EXPECT_EQ(profile::getString("Settings", "Neg", "", "VELLORA.INI"), "-3");
}

TEST_F(ProfileTest, ListsKeysAndSectionsInFileOrder)
{
    put(kReadFixture);
    // The second [settings] is not listed again, and "[ other ]" comes back trimmed but in its own
    // spelling.
    EXPECT_EQ(profile::sectionNames("vellora.ini"),
              (std::vector<std::string>{"Settings", "other"}));
    // Dup is in the file twice but listed once, the commented line is left out, and Later is
    // absent because it stands under the repeated header.
    EXPECT_EQ(profile::keyNames("Settings", "vellora.ini"),
              (std::vector<std::string>{"Number", "Neg", "Spaced", "Plus", "Empty", "Word", "Big",
                                        "Quoted", "OneQuote", "Dup", "Indented Key"}));
    EXPECT_TRUE(profile::keyNames("Nowhere", "vellora.ini").empty());
    EXPECT_TRUE(profile::sectionNames("absent.ini").empty());
}

// Every write leaves every other byte of the file as it was.
TEST_F(ProfileTest, WritesChangeOnlyTheirLine)
{
    using O = std::optional<std::string_view>;
    // Bare LF, blank lines, a comment inside the section and no line end after x=1 are all
    // deliberate: a writer that tidied the file would fail the byte comparison.
    const std::string lf = "; my settings\n[Settings]\nSound = 1\n\n;tail note\nActOn=0\n\n\n[Other]\nx=1";
    struct Case {
        const char *name;
        std::string before;
        // std::nullopt as value deletes the key, and as both key and value deletes the whole
        // section with its comments and blank lines up to the next header. An empty string is a
        // real value and leaves "k=".
        O section, key, value;
        // Added lines follow the line ends already in the file: y=2 gets LF, and x=1 first
        // receives the line end it lacked. An empty file has none to follow and gets CR LF.
        std::string after;
    } cases[] = {
        {"replace keeps key spelling and LF", lf, "settings", "SOUND", "0",
         "; my settings\n[Settings]\nSound=0\n\n;tail note\nActOn=0\n\n\n[Other]\nx=1"},
        {"new key after the section's last line", lf, "Settings", "WipeMethod", "1",
         "; my settings\n[Settings]\nSound = 1\n\n;tail note\nActOn=0\nWipeMethod=1\n\n\n[Other]\nx=1"},
        {"new key in last section without line end", lf, "Other", "y", "2",
         "; my settings\n[Settings]\nSound = 1\n\n;tail note\nActOn=0\n\n\n[Other]\nx=1\ny=2\n"},
        {"new section at the end", "[A]\r\nk=v\r\n", "B", "k", "w", "[A]\r\nk=v\r\n\r\n[B]\r\nk=w\r\n"},
        {"new file gets CR LF", "", "Settings", "AlwaysOnTop", "1", "[Settings]\r\nAlwaysOnTop=1\r\n"},
        {"delete key", lf, "SETTINGS", "acton", std::nullopt,
         "; my settings\n[Settings]\nSound = 1\n\n;tail note\n\n\n[Other]\nx=1"},
        {"delete every copy of a key", "[A]\r\nk=1\r\nj=2\r\nK=3\r\n", "a", "k", std::nullopt,
         "[A]\r\nj=2\r\n"},
        {"delete section", lf, "settings", std::nullopt, std::nullopt, "; my settings\n[Other]\nx=1"},
        {"delete missing key", lf, "Settings", "Nope", std::nullopt, lf},
        {"delete missing section", lf, "Nope", std::nullopt, std::nullopt, lf},
        {"empty value", "[A]\r\nk=1\r\n", "A", "k", "", "[A]\r\nk=\r\n"},
    };
    for (const Case &c : cases) {
        // Overwrites the whole file, so no case depends on the one before. Deleting something that
        // is not there must still return true.
        put(c.before);
        EXPECT_TRUE(profile::write(c.section, c.key, c.value, "vellora.ini")) << c.name;
        EXPECT_EQ(contents(), c.after) << c.name;
    }
}

TEST_F(ProfileTest, WrittenValuesReadBack)
{
    EXPECT_TRUE(profile::write("Settings", "AlwaysOnTop", "1", "vellora.ini"));
    EXPECT_TRUE(profile::write("Settings", "LastBackup", "365", "vellora.ini"));
    EXPECT_TRUE(profile::write(std::nullopt, std::nullopt, std::nullopt, "vellora.ini")); // flush
    EXPECT_EQ(profile::getInt("settings", "alwaysontop", 0, "vellora.ini"), 1);
    EXPECT_EQ(profile::getString("Settings", "LastBackup", "", "vellora.ini"), "365");
    EXPECT_TRUE(profile::write("Settings", "AlwaysOnTop", std::nullopt, "vellora.ini"));
    // The default 7 was never stored, so getting it back shows that the key is gone and not merely
    // emptied, which would read as 0.
    EXPECT_EQ(profile::getInt("Settings", "AlwaysOnTop", 7, "vellora.ini"), 7);
}

TEST_F(ProfileTest, DeletingFromMissingFileCreatesNothing)
{
    EXPECT_TRUE(profile::write("Settings", "Sound", std::nullopt, "vellora.ini"));
    EXPECT_TRUE(profile::write("Settings", std::nullopt, std::nullopt, "vellora.ini"));
    EXPECT_FALSE(fs::exists(ini()));
}

// A line break in a name or value would forge further keys or sections.
TEST_F(ProfileTest, RefusesTextThatWouldForgeLines)
{
    using O = std::optional<std::string_view>;
    put("[Settings]\r\nSound=1\r\n");
    // Written as they are, these would change the structure of the file. The first value would add
    // a [Drives] section, "A=B" with value 1 would read back as key A holding "B=1", and ";x"
    // would become a comment. The last case names a key but no section to hold it.
    struct Case { O section, key, value; } cases[] = {
        {"Settings", "Sound", "0\r\n[Drives]\r\nC=/"},
        {"Settings", "Sound", "0\nWipeMethod=0"},
        {"Settings", "A\nB", "1"},
        {"Settings", "A=B", "1"},
        {"Settings", "[Drives", "1"},
        {"Settings", ";x", "1"},
        {"Settings", "", "1"},
        {"Set]tings", "A", "1"},
        {"Set\ntings", "A", "1"},
        {std::nullopt, "A", "1"},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(profile::write(c.section, c.key, c.value, "vellora.ini"));
    // One check after the loop covers all the cases, because nothing restores the file between
    // them.
    EXPECT_EQ(contents(), "[Settings]\r\nSound=1\r\n");
}

TEST_F(ProfileTest, ReplacesAtomicallyAndKeepsMode)
{
    put("[Settings]\r\nSound=1\r\n");
    // Under the usual umask of 022 a new file gets 0644, so 0640 shows whether the replacement
    // takes over the old file's mode.
    fs::permissions(ini(), fs::perms(0640));
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(profile::write("Settings", "K" + std::to_string(i), "v", "vellora.ini"));
    EXPECT_EQ(fs::status(ini()).permissions(), fs::perms(0640));
    std::set<std::string> names;
    for (auto &e : fs::directory_iterator(fs::path(ini()).parent_path()))
        names.insert(e.path().filename().string());
    // The lock file is expected to stay. Any other name would be a temporary file left by one of
    // the five writes.
    EXPECT_EQ(names, (std::set<std::string>{"vellora.ini", ".vellora.ini.lock"}));
}

TEST_F(ProfileTest, WriteThroughSymlinkReplacesTarget)
{
    box.write("real/settings.ini", "[A]\r\nk=1\r\n");
    fs::create_directories(fs::path(ini()).parent_path());
    fs::create_symlink(box.path("real/settings.ini"), ini());
    ASSERT_TRUE(profile::write("A", "k", "2", "vellora.ini"));
    // Renaming a new file over the link would turn it into a plain file and leave k=1 in the
    // target, so both the link and the target are checked.
    EXPECT_TRUE(fs::is_symlink(ini()));
    EXPECT_EQ(Sandbox::read(box.path("real/settings.ini")), "[A]\r\nk=2\r\n");
}

// A write that fails half way (here: the file size limit) leaves the old file
// whole and no temporary file behind.
TEST_F(ProfileTest, FailedWriteKeepsOldFile)
{
    const std::string old = "[Settings]\r\nSound=1\r\n";
    put(old);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // Passing the size limit raises SIGXFSZ, which ends a process by default. With the signal
    // ignored the system call fails with an error instead, and profile::write can clean up and
    // return false. Both settings affect the whole process, hence the child.
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // The old text is 21 bytes and fits in 64, but the 4096-byte value does not, so writing
        // can start and cannot finish.
        struct rlimit lim{64, 64};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        // The exit status is reversed: 0 means that write() returned false, as wanted. The child
        // must leave through _exit, since returning from the body would run ~Sandbox there and
        // delete the tree the parent still uses.
        bool ok = profile::write("Settings", "Big", std::string(4096, 'x'), "vellora.ini");
        ::_exit(ok ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write must report its failure";
    EXPECT_EQ(contents(), old);
    for (auto &e : fs::directory_iterator(fs::path(ini()).parent_path()))
        EXPECT_TRUE(e.path().filename() == "vellora.ini" || e.path().filename() == ".vellora.ini.lock")
            << e.path();
}

// A directory we may not write to: the write fails, the file stays. Root may
// write anywhere, so as root the write is made by an unprivileged child.
TEST_F(ProfileTest, UnwritableDirectoryFailsCleanly)
{
    const std::string old = "[Settings]\r\nSound=1\r\n";
    put(old);
    const fs::path dir = fs::path(ini()).parent_path();
    // With 0555 the file can still be found and read, but no entry can be created or renamed in
    // the directory.
    fs::permissions(dir, fs::perms(0555));
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // mkdtemp makes the root with mode 0700, so the directories above the file are opened for
        // the other account to reach it. They still belong to root, so 0755 gives that account no
        // right to write.
        if (::geteuid() == 0) {
            for (const fs::path &p : {box.path(), box.path("config"), dir})
                ::chmod(p.c_str(), 0755);
            // The group goes first, because setgid is no longer permitted once setuid has given up
            // root. Status 2 tells a failed setup from 1, a write that wrongly succeeded.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(2);
        }
        ::_exit(profile::write("Settings", "Sound", "0", "vellora.ini") ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    fs::permissions(dir, fs::perms(0755));
    EXPECT_EQ(contents(), old);
}

// After root has written a user's file (leaving its lock file, under a strict
// umask), the user can still write it, and the file is still the user's.
TEST_F(ProfileTest, RootsLockFileDoesNotBlockOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to write another account's file";
    put("[Settings]\r\nSound=1\r\n");
    const fs::path dir = fs::path(ini()).parent_path();
    for (const fs::path &p : {box.path(), box.path("config")})
        ::chmod(p.c_str(), 0755);
    ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(ini().c_str(), 65534, 65534), 0);
    // This mask strips group and other access from whatever root creates next, which is the
    // setting in which a lock file could shut the owner out.
    mode_t mask = ::umask(077);
    ASSERT_TRUE(profile::write("Settings", "Sound", "2", "vellora.ini"));
    ::umask(mask);
    struct stat st;
    ASSERT_EQ(::stat(ini().c_str(), &st), 0);
    // A replacement file created by root would belong to root unless its owner is set back.
    EXPECT_EQ(st.st_uid, 65534u);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Here 0 means that the write succeeded, the opposite of the two failure tests above.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        ::_exit(profile::write("Settings", "Sound", "0", "vellora.ini") ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(contents(), "[Settings]\r\nSound=0\r\n");
}

TEST_F(ProfileTest, ConcurrentWritersKeepEachOthersKeys)
{
    put("[Settings]\r\nSound=1\r\n");
    // Each process adds 60 keys to the same file. A write reads the file, changes it and replaces
    // it, so without a lock one process could put back a copy that lacks the other's newest key.
    // All 120 keys and Sound must be there at the end.
    constexpr int kKeys = 60;
    std::vector<pid_t> children;
    for (int w = 0; w < 2; ++w) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            bool ok = true;
            // write() stands to the left of "&& ok", so it still runs after an earlier failure.
            for (int i = 0; i < kKeys; ++i)
                ok = profile::write("Settings", "W" + std::to_string(w) + "K" + std::to_string(i),
                                    std::to_string(i), "vellora.ini") && ok;
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int w = 0; w < 2; ++w)
        for (int i = 0; i < kKeys; ++i)
            EXPECT_EQ(profile::getInt("Settings", "W" + std::to_string(w) + "K" + std::to_string(i), -1,
                                      "vellora.ini"),
                      i);
    EXPECT_EQ(profile::getInt("Settings", "Sound", -1, "vellora.ini"), 1);
}

TEST_F(ProfileTest, FileNamesResolve)
{
    ::setenv("VELLORA_DRIVES", (std::string("C=") + box.path("home").string()).c_str(), 1);
    // The new value of VELLORA_DRIVES takes effect only when the map is read again. After this, C:
    // is the sandbox's home directory.
    platform::dosfs::reloadDriveMap();
    box.write("home/PGP/Pgp.Ini", "[config]\r\nMyName=Bob\r\n");
    // The DOS path reaches home/PGP/Pgp.Ini although directory, file and key names all differ from
    // it in case.
    EXPECT_EQ(profile::getString("config", "myname", "", "c:\\pgp\\pgp.ini"), "Bob");
    EXPECT_EQ(profile::getString("config", "myname", "", box.path("home/PGP/Pgp.Ini").string()), "Bob");
    EXPECT_EQ(profile::profilePath("vellora.ini"), ini());
    // No drive Q: is mapped, so the name resolves to an empty string, and write() must refuse it
    // instead of creating a file somewhere else.
    EXPECT_EQ(profile::profilePath("q:\\x.ini"), "");
    EXPECT_FALSE(profile::write("A", "k", "v", "q:\\x.ini"));
}

} // namespace

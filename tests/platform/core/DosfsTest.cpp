/*
 * Runs the DOS file layer against real directories in a sandbox and compares its answers with the
 * native file system. A typical test creates files, puts a drive map in VELLORA_DRIVES, sets the
 * working directory and calls reloadDriveMap(); after that it passes DOS paths such as
 * c:\dir\a.txt to the calls under test. The order matters, because the reload takes both the
 * drives and the current drive and directory from that surrounding state. The map, the environment
 * and the working directory belong to the whole process, so a test that depends on them sets them
 * up again. Tests about sharing and locks fork a child to act as another process or another
 * account.
 */
#include "platform/dosfs/dosfs.h"
#include "platform/profile/profile.h"

#include "Sandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <utime.h>

namespace dosfs = platform::dosfs;

namespace {

// Each test gets a fixture, and so a Sandbox, of its own, but the drive map stays in the process
// from one test to the next. Tests that use drives therefore load a map first.
class DosfsTest : public ::testing::Test {
protected:
    Sandbox box;

    // C: = sandbox/c, D: = sandbox/d (removable, labelled), nothing else.
    void standardDrives(const std::string &extra = {})
    {
        fs::create_directories(box.path("c"));
        fs::create_directories(box.path("d"));
        // Entries are separated by semicolons, each a letter, a root and optionally a type and a
        // label. Text passed as extra is appended as it stands, so it has to begin with its own
        // semicolon.
        std::string drives = "C=" + box.path("c").string() + ";D=" + box.path("d").string() +
                           ",removable,BACKUP" + extra;
        ::setenv("VELLORA_DRIVES", drives.c_str(), 1);
        // The working directory must be inside C: before the reload, which makes C: the current
        // drive at its root.
        fs::current_path(box.path("c"));
        dosfs::reloadDriveMap();
    }

    // Writes each drive as letter=root,type,label; with the type as a number, 2 for removable and
    // 3 for fixed. A single comparison thus covers the order and every field.
    static std::string describe(const std::vector<dosfs::Drive> &map)
    {
        std::string out;
        for (const auto &d : map)
            out += std::string(1, d.letter) + "=" + d.root + "," + std::to_string(d.type) + "," + d.label + ";";
        return out;
    }
};

TEST_F(DosfsTest, DriveMapSourcesInPrecedence)
{
    const std::string r = box.path().string();
    // Both default places at once: /media/$USER and /run/media/$USER.
    fs::create_directories(box.path("media/usb2"));
    // The names are chosen for their order: "CAM" sorts before "alpha" because capitals come
    // first, and "usb2" is last.
    fs::create_directories(box.path("run-media/CAM"));
    fs::create_directories(box.path("media/alpha"));
    box.write("media/not-a-dir", "x");
    // The third base does not exist, and the first also holds a plain file. Neither may produce a
    // drive or upset the others.
    dosfs::setMediaBasesForTesting({box.path("media").string(), box.path("run-media").string(),
                                    box.path("absent").string()});
    const std::string ini = "[Drives]\r\nc=" + r + "/ini\r\nA=" + r + "/flop/,removable\r\n";
    // The environment replaces the profile as a whole, and its malformed entries (no "=", a
    // relative root, no letter) are dropped. With neither source, C: and Z: are fixed and the
    // media directories fill the free letters: CAM gets A, alpha B and usb2 D, as C is taken.
    struct Case {
        const char *name;
        const char *env; // nullptr: unset
        std::string iniText;
        std::string expected;
    } cases[] = {
        {"environment wins", "C=/srv/../srv/data;a=/mnt/x,removable;D=/d,fixed,DATA;bad;Q=relative;=x", ini,
         "A=/mnt/x,2,;C=/srv/data,3,;D=/d,3,DATA;"},
        {"profile section", nullptr, ini, "A=" + r + "/flop,2,;C=" + r + "/ini,3,;"},
        {"empty environment falls through", "", ini, "A=" + r + "/flop,2,;C=" + r + "/ini,3,;"},
        {"defaults with media in name order", nullptr, "",
         "A=" + r + "/run-media/CAM,2,CAM;B=" + r + "/media/alpha,2,alpha;C=" + r + "/home,3,;D=" + r +
             "/media/usb2,2,usb2;Z=/,3,;"},
    };
    for (const Case &c : cases) {
        // Unset and empty are separate cases, and both must fall through to the profile.
        if (c.env)
            ::setenv("VELLORA_DRIVES", c.env, 1);
        else
            ::unsetenv("VELLORA_DRIVES");
        // The profile of the case before is removed, or the case meant to have none would read it.
        fs::remove(box.path("config/vellora/vellora.ini"));
        if (!c.iniText.empty())
            box.write("config/vellora/vellora.ini", c.iniText);
        dosfs::reloadDriveMap();
        EXPECT_EQ(describe(dosfs::drives()), c.expected) << c.name;
    }
    // These still use the map of the last case, where A: is the CAM directory and Z: is the root.
    EXPECT_EQ(dosfs::driveType('a'), dosfs::DriveRemovable);
    EXPECT_EQ(dosfs::driveType('Z'), dosfs::DriveFixed);
    EXPECT_EQ(dosfs::driveType('Q'), dosfs::DriveNone);
    EXPECT_EQ(dosfs::findDrive('q'), nullptr);
}

TEST_F(DosfsTest, DosToNativeFindsNamesWithoutRegardToCase)
{
    standardDrives();
    const std::string c = box.path("c").string();
    box.write("c/PGP/PubRing.pgp", "k");
    // Doc and doc exist side by side, which DOS names cannot tell apart, so the lookup needs a
    // fixed rule for choosing.
    box.write("c/Doc/x", "");
    box.write("c/doc/y", "");
    // Each path component is matched by itself, first exactly and then without case. For c:\DOC\y
    // there is no exact DOC, so Doc is taken as first in name order; y is then a new name in it,
    // although doc has a y. Components with no match keep their spelling.
    struct Case { const char *dos; std::string native; } cases[] = {
        {"c:\\pgp\\pubring.pgp", c + "/PGP/PubRing.pgp"},
        {"C:/PGP/PUBRING.PGP", c + "/PGP/PubRing.pgp"},
        {"c:\\pgp\\NEW.txt", c + "/PGP/NEW.txt"},       // a new name as written
        {"c:\\nodir\\Sub\\f", c + "/nodir/Sub/f"},
        {"c:\\doc", c + "/doc"},                        // exact match first
        {"c:\\DOC\\y", c + "/Doc/y"},                   // then the first in name order
        {"c:\\", c},
        {"c:\\pgp\\", c + "/PGP"},
        {"c:\\..\\..\\pgp", c + "/PGP"},                // never above the root
        {"c:\\pgp\\.\\..\\pgp", c + "/PGP"},
        {"d:\\x", box.path("d").string() + "/x"},
    };
    for (const Case &k : cases)
        EXPECT_EQ(dosfs::toNative(k.dos).value_or("<none>"), k.native) << k.dos;
    EXPECT_FALSE(dosfs::toNative("q:\\x"));
    // The length is given because the text holds a zero byte. A native call would stop there and
    // reach c:\a, so such a path gets no answer.
    EXPECT_FALSE(dosfs::toNative(std::string_view("c:\\a\0b", 6)));
}

// Listings read for names of another case are kept for directories that have
// settled; every later change of such a directory must still be seen.
TEST_F(DosfsTest, NamesOfOtherCaseFollowChangesOfTheDirectory)
{
    standardDrives();
    const std::string c = box.path("c").string();
    box.write("c/Big/A.TXT", "");
    box.write("c/Big/b.txt", "");
    // Wait until neither directory changed in the last few seconds (their listings are kept).
    auto lastChange = [&](const std::string &rel) {
        // The later of the two times is used, since a change can move the one without the other.
        struct stat st {};
        ::stat(box.path(rel).c_str(), &st);
        return std::max(st.st_mtime, st.st_ctime);
    };
    // Three seconds beyond the last change leave a margin over the whole-second times compared
    // here.
    const time_t settled = std::max(lastChange("c"), lastChange("c/Big")) + 3;
    // The wait is limited to about ten seconds, 200 rounds of 50 ms; the assertion after it fails
    // if the directories have not settled by then.
    for (int i = 0; i < 200 && ::time(nullptr) <= settled; ++i)
        ::usleep(50'000);
    ASSERT_GT(::time(nullptr), settled);

    auto native = [](const char *dos) { return dosfs::toNative(dos).value_or("<none>"); };
    // These lookups read the directory while it is settled, so its listing may be kept. The last
    // one finds no match and returns the name as written.
    EXPECT_EQ(native("c:\\big\\a.txt"), c + "/Big/A.TXT");
    EXPECT_EQ(native("c:\\BIG\\B.txt"), c + "/Big/b.txt");
    EXPECT_EQ(native("c:\\big\\c.txt"), c + "/Big/c.txt");

    // The changes come straight after the lookups. A stale listing would still miss C.TXT, pick
    // b.txt although B.TXT now sorts before it, and return A.TXT under its old name.
    box.write("c/Big/C.TXT", "");        // a new name
    box.write("c/Big/B.TXT", "");        // a new case variant first in name order
    fs::rename(box.path("c/Big/A.TXT"), box.path("c/Big/a.Txt"));
    EXPECT_EQ(native("c:\\big\\c.txt"), c + "/Big/C.TXT");
    EXPECT_EQ(native("c:\\BIG\\B.txt"), c + "/Big/B.TXT");
    EXPECT_EQ(native("c:\\big\\a.txt"), c + "/Big/a.Txt");

    // The directory itself replaced by another of another case.
    fs::rename(box.path("c/Big"), box.path("c/Gone"));
    box.write("c/BIG/Q.TXT", "");
    EXPECT_EQ(native("c:\\big\\q.txt"), c + "/BIG/Q.TXT");
    // The new directory has no such file, so the name comes back as written. An answer of a.Txt
    // would come from the directory that was renamed away.
    EXPECT_EQ(native("c:\\big\\a.txt"), c + "/BIG/a.txt");
}

TEST_F(DosfsTest, NativeToDosUsesLongestRoot)
{
    // E: lies inside C:, so a path under PGP/keys belongs to two drives and the deeper root has to
    // win.
    standardDrives(";E=" + box.path("c").string() + "/PGP/keys");
    const std::string c = box.path("c").string();
    // The path is normalized before a drive is chosen: keys/a/../b becomes keys/b and so e:\b.
    // Roots match whole components only, which keeps keysX on C:.
    struct Case { std::string native; const char *dos; } cases[] = {
        {c + "/PGP/PubRing.pgp", "c:\\PGP\\PubRing.pgp"},
        {c, "c:\\"},
        {c + "/", "c:\\"},
        {c + "/PGP/keys/a/../b", "e:\\b"},
        {c + "/PGP/keysX", "c:\\PGP\\keysX"},
        {"PGP/rel", "c:\\PGP\\rel"}, // relative to the working directory (c)
    };
    for (const Case &k : cases)
        EXPECT_EQ(dosfs::toDos(k.native).value_or("<none>"), k.dos) << k.native;
    EXPECT_FALSE(dosfs::toDos("/elsewhere/file"));

    EXPECT_EQ(dosfs::dosPathFromEnv(c + "/PGP/"), "c:\\PGP\\");
    EXPECT_EQ(dosfs::dosPathFromEnv(c + "/PGP"), "c:\\PGP");
    EXPECT_EQ(dosfs::dosPathFromEnv("c:\\pgp"), "c:\\pgp");
    EXPECT_EQ(dosfs::dosPathFromEnv("/elsewhere"), "/elsewhere");

    // Round trip: native -> DOS -> native for an existing file.
    box.write("c/PGP/keys/Sec Ring.PGP", "");
    // The path lies under E:'s root, so it leaves as an e: path, and the way back must still reach
    // the same file with its space and mixed case.
    auto dos = dosfs::toDos(c + "/PGP/keys/Sec Ring.PGP");
    ASSERT_TRUE(dos);
    EXPECT_EQ(*dos, "e:\\Sec Ring.PGP");
    EXPECT_EQ(dosfs::toNative(*dos).value_or(""), c + "/PGP/keys/Sec Ring.PGP");
}

TEST_F(DosfsTest, PerDriveCurrentDirectories)
{
    box.write("c/Pgp/Keys/k.pgp", "");
    box.write("d/Out/o.txt", "");
    fs::create_directories(box.path("c"));
    fs::create_directories(box.path("d"));
    std::string drives = "C=" + box.path("c").string() + ";D=" + box.path("d").string() + ",removable";
    ::setenv("VELLORA_DRIVES", drives.c_str(), 1);
    // Start inside c\Pgp: that drive and directory are current, D: is at its root.
    fs::current_path(box.path("c/Pgp"));
    // The reload derives the current drive and directory from the working directory set just
    // above.
    dosfs::reloadDriveMap();
    EXPECT_EQ(dosfs::currentDrive(), 'C');
    EXPECT_EQ(dosfs::currentDirectory(), "c:\\Pgp");
    EXPECT_EQ(dosfs::currentDirectory('d'), "d:\\");

    EXPECT_EQ(dosfs::toNative("keys\\K.PGP").value_or(""), box.path("c/Pgp/Keys/k.pgp").string());
    // fullPath works on the text: keys\.. cancels out, and x.txt need not exist.
    EXPECT_EQ(dosfs::fullPath("keys\\..\\x.txt"), "c:\\Pgp\\x.txt");
    EXPECT_EQ(dosfs::fullPath("\\x.txt"), "c:\\x.txt");

    // Changing D:'s directory moves neither the current drive nor the process.
    EXPECT_TRUE(dosfs::changeDirectory("d:\\out"));
    // The directory is reported with its spelling on disk, Out, not as it was typed.
    EXPECT_EQ(dosfs::currentDirectory('D'), "d:\\Out");
    EXPECT_EQ(dosfs::currentDrive(), 'C');
    EXPECT_EQ(fs::current_path(), box.path("c/Pgp"));
    // A drive letter without a backslash means relative to that drive's own current directory,
    // here d:\Out, even while C: is current.
    EXPECT_EQ(dosfs::fullPath("d:o.txt"), "d:\\Out\\o.txt");
    EXPECT_EQ(dosfs::toNative("d:o.txt").value_or(""), box.path("d/Out/o.txt").string());

    // Making D: current moves the process into its directory; C: keeps its own.
    EXPECT_TRUE(dosfs::setCurrentDrive('d'));
    EXPECT_EQ(fs::current_path(), box.path("d/Out"));
    EXPECT_EQ(dosfs::fullPath("o.txt"), "d:\\Out\\o.txt");
    EXPECT_EQ(dosfs::currentDirectory('c'), "c:\\Pgp");
    // A lone backslash is the root of the current drive. As that drive is D:, the process moves
    // along with it.
    EXPECT_TRUE(dosfs::changeDirectory("\\"));
    EXPECT_EQ(fs::current_path(), box.path("d"));
    // With D: current, this is resolved from C:'s remembered directory, c:\Pgp, and leaves the
    // process where it is until C: is made current below.
    EXPECT_TRUE(dosfs::changeDirectory("c:keys"));
    EXPECT_EQ(dosfs::currentDirectory('c'), "c:\\Pgp\\Keys");
    EXPECT_TRUE(dosfs::setCurrentDrive('C'));
    EXPECT_EQ(fs::current_path(), box.path("c/Pgp/Keys"));

    // Failures change nothing.
    EXPECT_FALSE(dosfs::changeDirectory("c:\\missing"));
    // The path exists but names a file, so it cannot become a directory to work in.
    EXPECT_FALSE(dosfs::changeDirectory("c:\\pgp\\keys\\k.pgp"));
    EXPECT_FALSE(dosfs::changeDirectory("q:\\"));
    EXPECT_FALSE(dosfs::setCurrentDrive('Q'));
    EXPECT_EQ(dosfs::currentDirectory(), "c:\\Pgp\\Keys");

    // A current directory that has gone: making the drive current falls back to its root.
    EXPECT_TRUE(dosfs::changeDirectory("d:\\out"));
    // The directory goes away behind the layer's back while D: still remembers it.
    fs::remove_all(box.path("d/Out"));
    EXPECT_TRUE(dosfs::setCurrentDrive('D'));
    EXPECT_EQ(dosfs::currentDirectory(), "d:\\");
    EXPECT_EQ(fs::current_path(), box.path("d"));
}

// Another copy of this state in the process (the kit's) changes the working
// directory: the current drive and directory follow it; other drives keep theirs.
TEST_F(DosfsTest, CurrentDirectoryFollowsTheProcess)
{
    box.write("c/Pgp/k.pgp", "");
    box.write("d/Out/o.txt", "");
    std::string drives = "C=" + box.path("c").string() + ";D=" + box.path("d").string();
    ::setenv("VELLORA_DRIVES", drives.c_str(), 1);
    fs::current_path(box.path("c"));
    dosfs::reloadDriveMap();
    ASSERT_TRUE(dosfs::changeDirectory("c:\\pgp"));
    ASSERT_TRUE(dosfs::changeDirectory("d:\\out"));

    fs::current_path(box.path("d"));
    EXPECT_EQ(dosfs::currentDrive(), 'D');
    EXPECT_EQ(dosfs::currentDirectory(), "d:\\");
    EXPECT_EQ(dosfs::fullPath("o.txt"), "d:\\o.txt");
    // C: has stopped being current, but it keeps the directory it had last.
    EXPECT_EQ(dosfs::currentDirectory('c'), "c:\\Pgp");

    fs::current_path(box.path("c/Pgp"));
    // This call also takes in the move to c\Pgp made just before it. That is the state which must
    // survive the step outside every drive.
    EXPECT_EQ(dosfs::toNative("k.pgp").value_or(""), box.path("c/Pgp/k.pgp").string());
    // Outside every drive: the state stays as it was.
    fs::current_path("/");
    EXPECT_EQ(dosfs::currentDirectory(), "c:\\Pgp");
}

// A drive root reached through a symbolic link still covers the real paths
// that the working directory and the program's own path give.
TEST_F(DosfsTest, RootBehindSymlink)
{
    box.write("real/Pgp/k.pgp", "");
    // The map names the root by its link, while the working directory is reported by its real
    // path. Both forms have to be recognized as C:.
    fs::create_directory_symlink(box.path("real"), box.path("link"));
    ::setenv("VELLORA_DRIVES", ("C=" + box.path("link").string()).c_str(), 1);
    fs::current_path(box.path("link/Pgp")); // getcwd() answers the real path
    dosfs::reloadDriveMap();
    EXPECT_EQ(dosfs::currentDrive(), 'C');
    EXPECT_EQ(dosfs::currentDirectory(), "c:\\Pgp");
    EXPECT_EQ(dosfs::toDos(box.path("real/Pgp/k.pgp").string()).value_or(""), "c:\\Pgp\\k.pgp");
    // The path through the link maps as well, even though the file does not exist yet.
    EXPECT_EQ(dosfs::toDos(box.path("link/Pgp/new").string()).value_or(""), "c:\\Pgp\\new");
}

TEST_F(DosfsTest, CwdOutsideEveryDrive)
{
    fs::create_directories(box.path("c"));
    ::setenv("VELLORA_DRIVES", ("C=" + box.path("c").string()).c_str(), 1);
    // No drive covers this directory, so the current drive has to fall back to C: at its root.
    fs::current_path(box.path("data"));
    dosfs::reloadDriveMap();
    EXPECT_EQ(dosfs::currentDrive(), 'C');
    EXPECT_EQ(dosfs::currentDirectory(), "c:\\");
}

TEST_F(DosfsTest, AttributesAsDefined)
{
    standardDrives();
    box.write("c/plain.txt", "x");
    // Read-only follows from the missing write bits in the mode, not from a trial open, which
    // would succeed for root.
    box.write("c/ro.txt", "x", fs::perms(0444));
    box.write("c/.hidden", "x");
    box.write("c/.ro-hidden", "x", fs::perms(0400));
    fs::create_directories(box.path("c/dir"));
    fs::create_directories(box.path("c/.git"));
    ASSERT_EQ(::mkfifo(box.path("c/fifo").c_str(), 0644), 0);
    fs::create_symlink(box.path("c/nowhere"), box.path("c/dangling"));
    fs::create_symlink(box.path("c/plain.txt"), box.path("c/link"));
    // A link back to its own parent is a loop for anything that walks the tree.
    fs::create_directory_symlink(box.path("c"), box.path("c/loop"));
    using namespace dosfs;
    // No value means that nothing is there, while 0 is an existing plain file. A link to a file
    // reports its target, a link to a directory adds System to Directory, and a FIFO or a broken
    // link is System alone. Files that are hidden or read-only still count as normal files.
    struct Case { const char *dos; std::optional<unsigned> attrs; bool normal; } cases[] = {
        {"c:\\plain.txt", 0u, true},
        {"c:\\RO.TXT", unsigned(AttrReadOnly), true},
        {"c:\\.hidden", unsigned(AttrHidden), true},
        {"c:\\.ro-hidden", unsigned(AttrHidden | AttrReadOnly), true},
        {"c:\\dir", unsigned(AttrDirectory), false},
        {"c:\\.git", unsigned(AttrDirectory | AttrHidden), false},
        {"c:\\fifo", unsigned(AttrSystem), false},
        {"c:\\dangling", unsigned(AttrSystem), false},
        {"c:\\link", 0u, true},
        {"c:\\loop", unsigned(AttrDirectory | AttrSystem), false},
        {"c:\\missing", std::nullopt, false},
    };
    for (const Case &k : cases) {
        EXPECT_EQ(attributes(k.dos), k.attrs) << k.dos;
        EXPECT_EQ(isNormalFile(k.dos), k.normal) << k.dos;
    }
}

// Read-only holds for root too: every DOS way of writing such a file fails.
TEST_F(DosfsTest, ReadOnlyFilesRefuseWriting)
{
    standardDrives();
    box.write("c/ro.txt", "keep", fs::perms(0444));
    EXPECT_EQ(dosfs::lopen("c:\\ro.txt", dosfs::OfWrite), -1);
    EXPECT_EQ(dosfs::lopen("c:\\ro.txt", dosfs::OfReadWrite), -1);
    EXPECT_EQ(dosfs::lcreat("c:\\ro.txt"), -1);
    EXPECT_FALSE(dosfs::removeFile("c:\\ro.txt"));
    EXPECT_EQ(Sandbox::read(box.path("c/ro.txt")), "keep");
    // Reading stays allowed, and it also shows that the refusals above came from the access asked
    // for and not from the path.
    int h = dosfs::lopen("c:\\ro.txt", dosfs::OfRead);
    EXPECT_GE(h, 0);
    EXPECT_EQ(dosfs::lclose(h), 0);
}

// A replacing writer takes the name only on commit; it is refused where lcreat is.
TEST_F(DosfsTest, ReplacingWriter)
{
    standardDrives();
    box.write("c/ro.txt", "keep", fs::perms(0444));
    fs::create_directories(box.path("c/dir"));
    ASSERT_EQ(::mkfifo(box.path("c/fifo").c_str(), 0644), 0);
    // The five refusals are a read-only file, a directory, a FIFO, an unknown drive and a parent
    // directory that does not exist.
    for (const char *refused : {"c:\\ro.txt", "c:\\dir", "c:\\fifo", "q:\\x.txt", "c:\\nodir\\x"}) {
        platform::AtomicFile f;
        EXPECT_FALSE(dosfs::createReplacing(refused, f)) << refused;
    }
    EXPECT_EQ(Sandbox::read(box.path("c/ro.txt")), "keep");

    // Not committed: the old bytes stay and nothing else is left in the directory.
    box.write("c/old.txt", "old", fs::perms(0640));
    {
        platform::AtomicFile f;
        // The name is found without regard to case, so this aims at old.txt and must not create a
        // second file beside it.
        ASSERT_TRUE(dosfs::createReplacing("c:\\OLD.TXT", f));
        EXPECT_TRUE(f.write("new"));
        // Until the commit, a reader of the name sees the old bytes.
        EXPECT_EQ(Sandbox::read(box.path("c/old.txt")), "old");
    }
    // Committed, also after sync(): the new bytes, the old mode; through a link, the target.
    fs::create_symlink(box.path("c/old.txt"), box.path("c/link"));
    {
        platform::AtomicFile f;
        ASSERT_TRUE(dosfs::createReplacing("c:\\link", f));
        EXPECT_TRUE(f.write("new") && f.sync() && f.commit());
    }
    // The new file has to replace the link's target. Putting it over the link's own name would
    // turn the link into a plain file and leave old.txt unchanged.
    EXPECT_TRUE(fs::is_symlink(box.path("c/link")));
    EXPECT_EQ(Sandbox::read(box.path("c/old.txt")), "new");
    EXPECT_EQ(fs::status(box.path("c/old.txt")).permissions(), fs::perms(0640));
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(box.path("c")))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // The exact list shows that neither the dropped writer nor the committed one left a temporary
    // name behind.
    EXPECT_EQ(names, (std::vector<std::string>{"dir", "fifo", "link", "old.txt", "ro.txt"}));
}

TEST_F(DosfsTest, DosDatesAndTimes)
{
    // A DOS date is (year - 1980) << 9 | month << 5 | day, so 0x21 is 1980-01-01, and earlier
    // times are held at that day with time 0. A DOS time is hour << 11 | minute << 5 | seconds /
    // 2, which stores 30 seconds as 15 and 59 as 29. The expected values are in UTC.
    struct Case { int64_t t; uint16_t date, time; } cases[] = {
        {-1, 0x21, 0},                                   // 1969: shows as 01/01/80
        {0, 0x21, 0},
        {315532799, 0x21, 0},                            // 1979-12-31 23:59:59
        {315532800, 0x21, 0},                            // 1980-01-01 00:00:00
        {826034850, (16 << 9) | (3 << 5) | 5, (14 << 11) | (7 << 5) | 15}, // 1996-03-05 14:07:30
        {1041379199, (22 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29}, // 2002-12-31 23:59:59
    };
    for (const Case &c : cases) {
        EXPECT_EQ(dosfs::dosDate(c.t), c.date) << c.t;
        EXPECT_EQ(dosfs::dosTime(c.t), c.time) << c.t;
    }
}

// Seconds of one local minute, the last second before a change to summer time and
// the first after it, then another zone set while the program runs: each time as
// that zone shows it.
TEST_F(DosfsTest, DosTimesAcrossZoneChanges)
{
    // tzset() makes the C library take up the new TZ value within the running process.
    auto setZone = [](const char *tz) {
        ::setenv("TZ", tz, 1);
        ::tzset();
    };
    setZone("Europe/Berlin");
    // Halving the seconds drops the odd one, so 58 and 59 give the same value.
    auto hms = [](int h, int m, int s) { return uint16_t((h << 11) | (m << 5) | (s / 2)); };
    const int64_t lastWinter = 1616893199; // 2021-03-28 01:59:59 CET
    // The order is part of the test: several seconds of one minute, then the jump from 01:59:59 to
    // 03:00:00, then a step back before it. A result carried over from the neighbouring minute
    // would be an hour off.
    struct Case { int64_t t; uint16_t time; } berlin[] = {
        {lastWinter - 59, hms(1, 59, 0)}, {lastWinter - 30, hms(1, 59, 29)}, {lastWinter, hms(1, 59, 59)},
        {lastWinter + 1, hms(3, 0, 0)},   {lastWinter + 31, hms(3, 0, 31)},  {lastWinter - 1, hms(1, 59, 58)},
    };
    for (const Case &c : berlin) {
        EXPECT_EQ(dosfs::dosTime(c.t), c.time) << c.t;
        EXPECT_EQ(dosfs::dosDate(c.t), (41 << 9) | (3 << 5) | 28) << c.t;
    }
    setZone("UTC");
    // The same moments are asked again in the new zone, so an answer remembered from Berlin would
    // show as 01:59:59 or 03:00:00.
    EXPECT_EQ(dosfs::dosTime(lastWinter), hms(0, 59, 59));
    EXPECT_EQ(dosfs::dosTime(lastWinter + 1), hms(1, 0, 0));
}

TEST_F(DosfsTest, FileHandles)
{
    standardDrives();
    fs::create_directories(box.path("c/Dir"));
    // The directory is found as Dir, while the new file keeps the spelling given here.
    int h = dosfs::lcreat("c:\\dir\\New.Bin");
    ASSERT_GE(h, 0);
    EXPECT_TRUE(fs::exists(box.path("c/Dir/New.Bin")));
    const std::string text = "hello, world";
    EXPECT_EQ(dosfs::lwrite(h, std::as_bytes(std::span(text))), long(text.size()));
    // The third argument is the origin: 0 the start, 1 the current position, 2 the end. A move of
    // 0 from the current position therefore reports where the write stopped.
    EXPECT_EQ(dosfs::llseek(h, 0, 1), long(text.size()));
    EXPECT_EQ(dosfs::llseek(h, 7, 0), 7);
    std::array<std::byte, 64> buf{};
    // The buffer is larger than what is left: from offset 7 of 12 bytes just five remain, and that
    // count is returned.
    EXPECT_EQ(dosfs::lread(h, buf), 5);
    EXPECT_EQ(std::memcmp(buf.data(), "world", 5), 0);
    EXPECT_EQ(dosfs::llseek(h, -5, 2), 7);
    // 3 is not a valid origin, so the call reports failure.
    EXPECT_EQ(dosfs::llseek(h, 0, 3), -1);
    EXPECT_GE(dosfs::nativeFd(h), 0);
    EXPECT_EQ(dosfs::lclose(h), 0);
    // A closed handle is forgotten, so closing, reading or asking for its descriptor again gives
    // -1 and cannot hit a descriptor reused by someone else.
    EXPECT_EQ(dosfs::lclose(h), -1);
    EXPECT_EQ(dosfs::nativeFd(h), -1);
    EXPECT_EQ(dosfs::lread(h, buf), -1);
    // Descriptors we did not open are not handles: stdin stays open.
    EXPECT_EQ(dosfs::lclose(0), -1);
    EXPECT_EQ(dosfs::lread(0, buf), -1);

    // lcreat truncates an existing file found without regard to case.
    h = dosfs::lcreat("C:\\DIR\\NEW.BIN");
    ASSERT_GE(h, 0);
    dosfs::lclose(h);
    // Size 0 under the old spelling shows that the existing file was emptied and no NEW.BIN was
    // created.
    EXPECT_EQ(fs::file_size(box.path("c/Dir/New.Bin")), 0u);

    EXPECT_EQ(dosfs::lopen("c:\\dir\\missing", dosfs::OfRead), -1);
    EXPECT_EQ(dosfs::lopen("c:\\dir", dosfs::OfRead), -1);
    EXPECT_EQ(dosfs::lopen("q:\\x", dosfs::OfRead), -1);
    EXPECT_EQ(dosfs::lcreat("c:\\nodir\\x"), -1);
    EXPECT_EQ(dosfs::lcreat("c:\\dir"), -1);

    h = dosfs::lcreat("c:\\dir\\ro.bin", dosfs::AttrReadOnly);
    ASSERT_GE(h, 0);
    // The read-only attribute applies to later opens; the handle returned by lcreat can still
    // write the file's content.
    EXPECT_EQ(dosfs::lwrite(h, std::as_bytes(std::span(text))), long(text.size()));
    dosfs::lclose(h);
    EXPECT_EQ(dosfs::attributes("c:\\dir\\ro.bin"), unsigned(dosfs::AttrReadOnly));
}

TEST_F(DosfsTest, FileOperations)
{
    standardDrives();
    box.write("c/Dir/a.txt", "a");
    box.write("c/Dir/B.txt", "b");
    EXPECT_TRUE(dosfs::exists("c:\\DIR\\A.TXT"));
    EXPECT_FALSE(dosfs::exists("c:\\dir\\none"));
    // b.TXT differs from B.txt in case alone, so the target counts as existing and the rename is
    // refused.
    EXPECT_FALSE(dosfs::renameFile("c:\\dir\\a.txt", "c:\\dir\\b.TXT")); // target exists
    // Here the target found without case is the source itself, which must not be mistaken for a
    // file in the way.
    EXPECT_TRUE(dosfs::renameFile("c:\\dir\\a.txt", "c:\\dir\\A.TXT"));  // a change of case
    EXPECT_TRUE(fs::exists(box.path("c/Dir/A.TXT")));
    EXPECT_FALSE(fs::exists(box.path("c/Dir/a.txt")));
    EXPECT_TRUE(dosfs::renameFile("c:\\dir\\a.txt", "c:\\Moved.txt"));
    EXPECT_EQ(Sandbox::read(box.path("c/Moved.txt")), "a");
    EXPECT_FALSE(dosfs::renameFile("c:\\dir\\none", "c:\\x"));

    EXPECT_TRUE(dosfs::makeDirectory("c:\\Sub"));
    EXPECT_FALSE(dosfs::makeDirectory("c:\\SUB"));
    // Files and directories have separate calls: removeFile refuses a directory and leaves it for
    // removeDirectory.
    EXPECT_FALSE(dosfs::removeFile("c:\\sub"));
    EXPECT_TRUE(dosfs::removeDirectory("c:\\sub"));
    EXPECT_FALSE(fs::exists(box.path("c/Sub")));
    EXPECT_FALSE(dosfs::removeDirectory("c:\\dir")); // not empty
    EXPECT_TRUE(dosfs::removeFile("c:\\dir\\b.txt"));
    EXPECT_FALSE(dosfs::removeFile("c:\\dir\\b.txt"));
}

TEST_F(DosfsTest, FindFirstNext)
{
    standardDrives();
    box.write("c/Dir/A.TXT", "12345");
    box.write("c/Dir/b.txt", "");
    box.write("c/Dir/readme", "");
    box.write("c/Dir/ro.txt", "", fs::perms(0444));
    box.write("c/Dir/.hidden", "");
    box.write("c/Dir/file.01", "");
    fs::create_directories(box.path("c/Dir/sub"));
    fs::create_directory_symlink(box.path("c/Dir"), box.path("c/Dir/up"));
    ASSERT_EQ(::mkfifo(box.path("c/Dir/fifo").c_str(), 0644), 0);
    box.write("c/top.txt", "");
    using namespace dosfs;
    // Plain files match whatever the mask is, read-only ones included; the mask adds hidden,
    // system and directory entries. A linked directory needs both the System and the Directory
    // bit. AttrVolume gives the drive's label and no files. As in DOS, *.* also matches a name
    // without a dot, and "*." matches just such names. Results come in name order, capitals first.
    struct Case { const char *pattern; unsigned mask; std::vector<std::string> names; } cases[] = {
        {"c:\\dir\\*.*", 0, {"A.TXT", "b.txt", "file.01", "readme", "ro.txt"}},
        {"c:\\dir\\*.txt", 0, {"A.TXT", "b.txt", "ro.txt"}},
        {"c:\\dir\\?.TXT", 0, {"A.TXT", "b.txt"}},
        {"c:\\dir\\readme.*", 0, {"readme"}},
        {"c:\\dir\\*.", 0, {"readme"}},
        {"c:\\dir\\*.0?", 0, {"file.01"}},
        {"c:\\dir\\a.txt", 0, {"A.TXT"}},
        {"c:\\dir\\*.*", AttrDirectory, {".", "..", "A.TXT", "b.txt", "file.01", "readme", "ro.txt", "sub"}},
        {"c:\\dir\\*.*", AttrHidden, {".hidden", "A.TXT", "b.txt", "file.01", "readme", "ro.txt"}},
        {"c:\\dir\\*.*", AttrSystem, {"A.TXT", "b.txt", "fifo", "file.01", "readme", "ro.txt"}},
        {"c:\\dir\\*.*", AttrSystem | AttrDirectory,
         {".", "..", "A.TXT", "b.txt", "fifo", "file.01", "readme", "ro.txt", "sub", "up"}},
        {"c:\\dir\\*.*", AttrReadOnly, {"A.TXT", "b.txt", "file.01", "readme", "ro.txt"}},
        {"c:\\*.*", AttrDirectory, {"Dir", "top.txt"}}, // no "." or ".." in a root
        {"c:\\dir\\*.zip", 0xff, {}},
        {"c:\\missing\\*.*", 0, {}},
        {"c:\\dir\\", 0, {}},
        {"q:\\*.*", 0, {}},
        {"d:\\*.*", AttrVolume, {"BACKUP"}},
        {"c:\\*.*", AttrVolume, {}}, // C: has no label
    };
    for (const Case &c : cases) {
        Finder f;
        FindData d;
        std::vector<std::string> names;
        // first() already delivers an entry, so the name is taken before next() is called.
        for (bool ok = f.first(c.pattern, c.mask, d); ok; ok = f.next(d))
            names.push_back(d.name);
        EXPECT_EQ(names, c.names) << c.pattern << " mask " << c.mask;
    }

    // What an entry carries; relative patterns use the current directory.
    fs::last_write_time(box.path("c/Dir/A.TXT"),
                        std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(826034850))));
    // The patterns below have no drive or directory, so they are searched for in c:\dir.
    ASSERT_TRUE(changeDirectory("c:\\dir"));
    Finder f;
    FindData d;
    ASSERT_TRUE(f.first("a.*", 0, d));
    EXPECT_EQ(d.name, "A.TXT");
    EXPECT_EQ(d.size, 5);
    EXPECT_EQ(d.attributes, 0u);
    EXPECT_EQ(d.mtime, 826034850);
    // 826034850 is 1996-03-05 14:07:30 in UTC, packed as in DosDatesAndTimes.
    EXPECT_EQ(d.date, (16 << 9) | (3 << 5) | 5);
    EXPECT_EQ(d.time, (14 << 11) | (7 << 5) | 15);
    EXPECT_FALSE(f.next(d));
    // Calling first() again on the same Finder starts a new search.
    ASSERT_TRUE(f.first("ro.txt", 0, d));
    EXPECT_EQ(d.attributes, unsigned(AttrReadOnly));
}

TEST_F(DosfsTest, VolumeLabelStoredAsEightDotThree)
{
    fs::create_directories(box.path("d"));
    ::setenv("VELLORA_DRIVES", ("D=" + box.path("d").string() + ",fixed,VELLORADISK").c_str(), 1);
    dosfs::reloadDriveMap();
    dosfs::Finder f;
    dosfs::FindData d;
    ASSERT_TRUE(f.first("d:\\*.*", dosfs::AttrVolume, d));
    // A label of eleven characters is split after the eighth: VELLORADISK becomes VELLORAD.ISK.
    EXPECT_EQ(d.name, "VELLORAD.ISK");
    EXPECT_EQ(d.attributes, unsigned(dosfs::AttrVolume));
    EXPECT_FALSE(f.next(d));
}

TEST_F(DosfsTest, TextModeStrings)
{
    // Only line ends change. A CR without an LF after it is data and survives both directions.
    struct Case { std::string plain, dos; } cases[] = {
        {"", ""}, {"a\nb\n", "a\r\nb\r\n"}, {"\n\n", "\r\n\r\n"}, {"no end", "no end"}, {"cr\ronly", "cr\ronly"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(dosfs::toDosText(c.plain), c.dos);
        EXPECT_EQ(dosfs::fromDosText(c.dos), c.plain);
    }
    // Of the two CRs, just the one directly before the LF is removed, and a bare LF passes through
    // as it is.
    EXPECT_EQ(dosfs::fromDosText("a\r\r\nb\n"), "a\r\nb\n");
}

TEST_F(DosfsTest, TextReaderLinesAndWords)
{
    standardDrives();
    // A line longer than maxLine comes in pieces, so ten characters at 4 give 4, 4 and 2. When a
    // piece ends exactly where the line does, the line end goes with it and no empty line follows.
    // A CR at that spot without an LF is data and opens the next piece.
    struct Case {
        const char *name;
        std::string data;
        std::size_t maxLine;
        std::vector<std::string> lines;
    } cases[] = {
        {"crlf and lf", "one\r\ntwo\nthree", 255, {"one", "two", "three"}},
        {"empty lines kept", "\r\n\r\nx\r\n", 255, {"", "", "x"}},
        {"lone cr is data", "a\rb\r\n", 255, {"a\rb"}},
        {"empty file", "", 255, {}},
        {"long line in pieces", "abcdefghij\r\nk", 4, {"abcd", "efgh", "ij", "k"}},
        {"exact length takes its line end", "abcd\r\nefgh\nij", 4, {"abcd", "efgh", "ij"}},
        {"cr at the piece boundary", "abcd\rxy\r\n", 4, {"abcd", "\rxy"}},
        {"twice the length", "abcdefgh\r\n", 4, {"abcd", "efgh"}},
    };
    for (const Case &c : cases) {
        box.write("c/t.txt", c.data);
        dosfs::TextReader r("c:\\T.TXT", c.maxLine);
        ASSERT_TRUE(r.isOpen());
        std::vector<std::string> lines;
        std::string line;
        while (r.readLine(line))
            lines.push_back(line);
        EXPECT_EQ(lines, c.lines) << c.name;
    }

    // A line longer than the reader's buffer still comes whole (maxLine allowing).
    std::string big(200000, 'x');
    box.write("c/big.txt", "s\r\n" + big + "\r\ne");
    // The limit equals the line's length, so the line comes in one piece and its CR LF must not
    // turn up as an extra empty line.
    dosfs::TextReader big1("c:\\big.txt", big.size());
    std::string line;
    ASSERT_TRUE(big1.readLine(line));
    ASSERT_TRUE(big1.readLine(line));
    EXPECT_EQ(line, big);
    ASSERT_TRUE(big1.readLine(line));
    EXPECT_EQ(line, "e");

    box.write("c/w.txt", "  alpha\tbeta\r\n\r\ngamma-delta  longword\n");
    dosfs::TextReader w("c:\\w.txt", 4);
    std::vector<std::string> words;
    std::string word;
    while (w.readWord(word))
        words.push_back(word);
    // Spaces, tabs and line ends separate words, and empty lines yield none. The hyphen does not
    // separate, so gamma-delta is cut purely by length into 4, 4 and 3 characters.
    EXPECT_EQ(words, (std::vector<std::string>{"alph", "a", "beta", "gamm", "a-de", "lta", "long", "word"}));

    dosfs::TextReader missing("c:\\missing.txt");
    // A reader whose file is missing can still be used: every read simply reports that there is
    // nothing.
    EXPECT_FALSE(missing.isOpen());
    EXPECT_FALSE(missing.readLine(line));
    EXPECT_FALSE(missing.readWord(word));
}

// A child process holds the file open for writing; the exclusive open fails
// until the child has closed it.
TEST_F(DosfsTest, ExclusiveOpenWhileAnotherProcessWrites)
{
    standardDrives();
    box.write("c/recip.tmp", "listing");
    // The first two writers must block an exclusive open, one through a plain system call and one
    // through this layer. The third only reads and must not block it.
    enum Writer { PlainOpen, DosHandle, ReadOnlyOpen };
    for (Writer writer : {PlainOpen, DosHandle, ReadOnlyOpen}) {
        // Two pipes keep the processes in step. Through ready the child reports that its file is
        // open, and release holds it there until the parent closes its end.
        int ready[2], release[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(release), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            int fd = writer == PlainOpen  ? ::open(box.path("c/recip.tmp").c_str(), O_WRONLY | O_APPEND)
                     : writer == DosHandle ? dosfs::lopen("c:\\recip.tmp", dosfs::OfReadWrite)
                                           : ::open(box.path("c/recip.tmp").c_str(), O_RDONLY);
            // A failed open is reported as '0', so the parent stops with a clear failure and does
            // not test against a file nobody holds.
            char c = fd >= 0 ? '1' : '0';
            (void)!::write(ready[1], &c, 1);
            (void)!::read(release[0], &c, 1); // until the parent lets go
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        char c = 0;
        // This read blocks until the child has tried its open; checking earlier would be a race.
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        ASSERT_EQ(c, '1');
        bool busy = writer != ReadOnlyOpen;
        EXPECT_EQ(dosfs::canOpenExclusive("c:\\RECIP.TMP"), !busy) << writer;
        int h = dosfs::lopen("c:\\recip.tmp", dosfs::OfRead | dosfs::OfShareExclusive);
        EXPECT_EQ(h >= 0, !busy) << writer;
        if (h >= 0)
            dosfs::lclose(h);
        ::close(release[1]);
        int status = 0;
        // Once the child has been waited for, its descriptors are closed, so the file must be free
        // for the checks that follow.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ::close(ready[0]);
        EXPECT_TRUE(dosfs::canOpenExclusive("c:\\recip.tmp")) << writer;
        h = dosfs::lopen("c:\\recip.tmp", dosfs::OfRead | dosfs::OfShareExclusive);
        EXPECT_GE(h, 0) << writer;
        dosfs::lclose(h);
    }
    EXPECT_FALSE(dosfs::canOpenExclusive("c:\\missing.tmp"));
}

// Another account's file: no lease for us, so our writers' lock decides.
TEST_F(DosfsTest, ForeignFileFallsBackToTheLock)
{
    // Changing the user ID in the child needs root.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to hand the check to another account";
    standardDrives();
    box.write("c/shared.txt", "x", fs::perms(0666));
    // The other account has to pass through these directories to reach the file.
    for (const fs::path &p : {box.path(), box.path("c")})
        ::chmod(p.c_str(), 0755);
    // Runs the check in a child under ID 65534 and returns 1 if the exclusive open is possible, 0
    // if not, 2 if the account could not be changed and -1 if the child did not exit normally.
    auto exclusiveAsNobody = [] {
        pid_t pid = ::fork();
        if (pid == 0) {
            // The group is changed first, because after setuid the process no longer has the right
            // to do it.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(2);
            ::_exit(dosfs::canOpenExclusive("c:\\shared.txt") ? 1 : 0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // Root owns the file and holds this handle, and the kernel grants a lease only to the owner or
    // a privileged process. The child can learn of the writer through the lock alone.
    int h = dosfs::lopen("c:\\shared.txt", dosfs::OfReadWrite);
    ASSERT_GE(h, 0);
    EXPECT_EQ(exclusiveAsNobody(), 0);
    dosfs::lclose(h);
    EXPECT_EQ(exclusiveAsNobody(), 1);
}

// Where leases are out of reach, our own writers' lock still tells.
TEST_F(DosfsTest, OwnWritersLockIsSeen)
{
    standardDrives();
    box.write("c/f.txt", "x");
    int h = dosfs::lopen("c:\\f.txt", dosfs::OfWrite);
    ASSERT_GE(h, 0);
    // Start and length of zero cover the whole file, and F_OFD_GETLK requires l_pid to be zero.
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    // Locks of this kind belong to an open file description, so a second open conflicts with the
    // handle even within one process.
    int probe = ::open(box.path("c/f.txt").c_str(), O_RDONLY);
    ASSERT_GE(probe, 0);
    ASSERT_EQ(::fcntl(probe, F_OFD_GETLK, &fl), 0);
    // The query sets l_type to F_UNLCK when nothing conflicts. A write lock still reported here
    // shows that lopen for writing took one.
    EXPECT_EQ(fl.l_type, F_WRLCK);
    ::close(probe);
    EXPECT_FALSE(dosfs::canOpenExclusive("c:\\f.txt"));
    dosfs::lclose(h);
    // Closing the handle must release the lock as well, or the file would look busy for good.
    EXPECT_TRUE(dosfs::canOpenExclusive("c:\\f.txt"));
}

} // namespace

/*
 * Tests how files are shown and how names are worked on: list entries with fixed columns and their
 * way back to a path, shortened paths, status texts, wildcard lists, destinations and drives.
 * Tables of cases drive most tests, and files with a set size and time make the expected entries
 * exact. The functions write into the caller's buffer, so several tests fill it with 'Z' first and
 * then look for bytes changed beyond the limit. Destination tests also compare the boxes shown,
 * through script() and log().
 */
#include "fixture.h"

#include <fcntl.h>

#include <cstring>
#include <ctime>

namespace {

class Entries : public KitTest {
protected:
    // Entries are compared with times that file() sets in UTC, so the local time zone must be UTC
    // as well; otherwise the expected hours would depend on the machine.
    void SetUp() override
    {
        KitTest::SetUp();
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }

    // A file of `size` bytes last changed at the given UTC time.
    void file(const std::string &relative, off_t size, int year, int month, int day, int hour,
              int minute)
    {
        write(relative, "");
        // Extending an empty file sets its size without writing data, which makes the
        // 123456789012-byte case practical where the file system supports sparse files.
        ASSERT_EQ(::truncate(at(relative).c_str(), size), 0);
        std::tm tm{};
        // tm counts years from 1900 and months from 0, so March 1996 becomes 96 and 2.
        tm.tm_year = year - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_hour = hour;
        tm.tm_min = minute;
        // Entries show hours and minutes; the 42 seconds check that the time is cut and not
        // rounded, so 23:59:42 stays 23:59.
        tm.tm_sec = 42;
        const timespec times[2] = {{::timegm(&tm), 0}, {::timegm(&tm), 0}};
        // This must come after truncate, which sets the modification time itself.
        ASSERT_EQ(::utimensat(AT_FDCWD, at(relative).c_str(), times, 0), 0);
    }

    // Runs _NameToEntry on a copy of the path and returns the buffer. The buffer is larger than
    // the 256 bytes callers provide, and the 'Z' filling shows whether anything was written past
    // them.
    static std::string entry(const std::string &path, int *result = nullptr)
    {
        char buffer[300];
        std::memset(buffer, 'Z', sizeof buffer);
        std::strcpy(buffer, path.c_str());
        const int r = _NameToEntry(buffer);
        if (result)
            *result = r;
        for (std::size_t i = 256; i < sizeof buffer; ++i)
            EXPECT_EQ(buffer[i], 'Z');
        return buffer;
    }

    // The way back: turns an entry into a path in a buffer of the same 256 bytes.
    static std::string name(const std::string &e)
    {
        char buffer[256];
        std::strcpy(buffer, e.c_str());
        _EntryToName(buffer);
        return buffer;
    }
};

TEST_F(Entries, FixedColumnsAndTheWayBack)
{
    file("c/pgp/docs/letter.txt", 1234, 1996, 3, 5, 14, 7);
    file("c/report.doc", 99999999, 2003, 12, 31, 23, 59);
    file("c/old.txt", 5, 1975, 6, 1, 10, 0);
    file("c/a/b/c/d/deep.txt", 0, 2026, 1, 2, 3, 4);
    ::chmod(at("c/old.txt").c_str(), 0444); // read-only files are normal files
    struct Case {
        const char *path;
        const char *entry;
    };
    // The file from 1975 shows 01/01/80 00:00, the earliest date an entry gives. The last two
    // cases name one file in different case: it is found either way, and the entry keeps the
    // caller's spelling.
    const Case cases[] = {
        {"c:\\pgp\\docs\\letter.txt",
         "letter.txt        1234  03/05/96  14:07  c:\\pgp\\docs            c:\\pgp\\docs"},
        {"c:\\report.doc", "report.doc    99999999  12/31/03  23:59  c:                     c:"},
        {"c:\\old.txt", "old.txt              5  01/01/80  00:00  c:                     c:"},
        {"c:\\a\\b\\c\\d\\deep.txt",
         "deep.txt             0  01/02/26  03:04  c:\\a\\b\\c\\d             c:\\a\\b\\c\\d"},
        {"c:\\A\\B\\C\\D\\DEEP.TXT",
         "DEEP.TXT             0  01/02/26  03:04  c:\\A\\B\\C\\D             c:\\A\\B\\C\\D"},
    };
    for (const Case &c : cases) {
        int result = 0;
        const std::string e = entry(c.path, &result);
        EXPECT_EQ(result, 1) << c.path;
        EXPECT_EQ(e, c.entry);
        EXPECT_EQ(name(e), c.path);
    }
    // The full directory starts at column 64, after 22 characters for name and size, 10 for the
    // date, 7 for the time and 25 for the gaps and the shortened directory; its own 11 bring the
    // total to 75.
    EXPECT_EQ(entry("c:\\pgp\\docs\\letter.txt").size(), 75u);
    EXPECT_EQ(entry("c:\\pgp\\docs\\letter.txt").substr(64), "c:\\pgp\\docs");
}

TEST_F(Entries, OverflowingColumnsStillComeBack)
{
    // Names over 12 characters, sizes of 100,000,000 bytes and more, directories that
    // do not shorten to 20, names with blanks and digits.
    file("c/a long file name.text", 7, 2000, 1, 1, 0, 0);
    file("c/big.iso", 123456789012, 2020, 2, 29, 12, 0);
    // The name "x 12" holds a blank followed by digits, so a way back that ended the name at the
    // first blank would return "x".
    file("c/dir with a rather long name/x 12", 3, 2010, 5, 5, 5, 5);
    file("d/out/verylongdirectoryname/another one/file", 1, 2011, 1, 1, 1, 1);
    // Overflowing columns push the later ones to the right, so the test compares the path that
    // comes back and not the layout.
    for (const char *path : {"c:\\a long file name.text", "c:\\big.iso", "c:\\dir with a rather long name\\x 12",
                             "d:\\out\\verylongdirectoryname\\another one\\file"}) {
        int result = 0;
        const std::string e = entry(path, &result);
        EXPECT_EQ(result, 1) << path;
        EXPECT_EQ(name(e), path) << e;
    }
}

TEST_F(Entries, NoEntryForWhatIsNotANormalFile)
{
    write("c/.hidden", "x");
    fs::create_directories(at("c/folder"));
    // The path has 224 characters and fits the buffer, but its entry would not: the name overflows
    // its 12 columns by 88, so the directory starts at 152, and its 123 characters bring the total
    // to at least 275.
    const std::string deep = "c:\\" + std::string(120, 'd') + "\\" + std::string(100, 'n');
    fs::create_directories(at("c/" + std::string(120, 'd')));
    write("c/" + std::string(120, 'd') + "/" + std::string(100, 'n'), "x");
    for (std::string path : {std::string("c:\\.hidden"), std::string("c:\\folder"), std::string("c:\\missing"),
                             std::string("q:\\unmapped"), std::string("noslash"), deep}) {
        // Starting from 1 makes the 0 expected below a real answer. The buffer must still hold the
        // path unchanged.
        int result = 1;
        EXPECT_EQ(entry(path, &result), path);
        EXPECT_EQ(result, 0) << path;
    }
}

// A link counts as what it points to.
TEST_F(Entries, LinksCountAsTheirTargets)
{
    file("c/data/target.txt", 4321, 1999, 7, 8, 9, 10);
    fs::create_directories(at("c/data/sub"));
    fs::create_symlink("target.txt", at("c/data/link.txt"));
    fs::create_symlink("sub", at("c/data/dirlink"));
    fs::create_symlink("gone.txt", at("c/data/dangling"));
    int result = 0;
    EXPECT_EQ(entry("c:\\data\\link.txt", &result),
              "link.txt          4321  07/08/99  09:10  c:\\data                c:\\data");
    EXPECT_EQ(result, 1);
    // One link leads to a directory and the other to nothing, so neither counts as a normal file.
    for (const char *path : {"c:\\data\\dirlink", "c:\\data\\dangling"}) {
        EXPECT_EQ(entry(path, &result), path);
        EXPECT_EQ(result, 0) << path;
    }
}

TEST(Condense, ShortensFromTheLastDirectory)
{
    struct Case {
        const char *path;
        int width;
        const char *result;
    };
    // Directories give way to "..." from the last one backwards until the path fits. For width 22,
    // the 23 characters of c:\aa\bb\cc\dd\file.txt first become 24 with dd replaced, then 21 with
    // cc gone too. Drive and name stay, so the result can remain wider than asked, and a path
    // without directories is unchanged.
    const Case cases[] = {
        {"c:\\a\\b\\c\\d\\file.txt", 12, "c:\\...\\file.txt"},
        {"c:\\aa\\bb\\cc\\dd\\file.txt", 24, "c:\\aa\\bb\\cc\\dd\\file.txt"},
        {"c:\\aa\\bb\\cc\\dd\\file.txt", 22, "c:\\aa\\bb\\...\\file.txt"},
        {"c:\\aa\\bb\\ccccc\\dddd\\file.txt", 27, "c:\\aa\\bb\\ccccc\\...\\file.txt"},
        {"c:\\aa\\bb\\cc\\dd\\file.txt", 20, "c:\\aa\\...\\file.txt"},
        {"c:\\a\\b\\c\\d\\file.txt", 40, "c:\\a\\b\\c\\d\\file.txt"},
        {"c:\\averyveryverylongname.txt", 5, "c:\\averyveryverylongname.txt"},
        {"averyveryverylongname.txt", 5, "averyveryverylongname.txt"},
        {"c:\\pgp\\b.txt", 10, "c:\\...\\b.txt"},
        // The whole name is kept, however long.
        {"c:\\x\\y\\a_name_of_thirty_characters.t", 20, "c:\\...\\a_name_of_thirty_characters.t"},
    };
    for (const Case &c : cases) {
        char buffer[256];
        std::strcpy(buffer, c.path);
        // The return value is the length of the result, not the width asked for.
        EXPECT_EQ(_Condense(buffer, static_cast<int16_t>(c.width)), static_cast<int16_t>(std::strlen(c.result)));
        EXPECT_STREQ(buffer, c.result) << c.path << " / " << c.width;
    }
    // A longer form that would not fit the buffer leaves the path as it was.
    std::string tooLong = "c:\\a\\" + std::string(250, 'c');
    char buffer[256];
    std::strcpy(buffer, tooLong.c_str());
    // The path already has 255 characters; "..." in place of "a" would make it 257, too long for
    // 256 bytes with the terminator.
    EXPECT_EQ(_Condense(buffer, 10), 255);
    EXPECT_EQ(std::string(buffer), tooLong);
}

TEST(LoadStatus, FormsTheStatusText)
{
    char status[200];
    std::memset(status, 'Z', sizeof status);
    // The width applies to the file name alone: the path is shortened as _Condense does it, and
    // the words around it are added in full.
    EXPECT_EQ(_LoadStatus(status, "Encryption", "c:\\a\\b\\c\\d\\file.txt", 12), 0);
    EXPECT_STREQ(status, "Encryption of c:\\...\\file.txt in progress...");
    _LoadStatus(status, "Decryption", "clipboard", 41);
    EXPECT_STREQ(status, "Decryption of clipboard in progress...");
    std::memset(status, 'Z', sizeof status);
    _LoadStatus(status, std::string(150, 'x').c_str(), "y", 41);
    // The text is cut to 99 characters plus the terminator, so byte 100 keeps its filling.
    EXPECT_EQ(std::strlen(status), 99u);
    EXPECT_EQ(status[100], 'Z');
}

TEST(Match, WildcardLists)
{
    struct Case {
        const char *pattern, *name;
        int matches;
    };
    // The dot counts: "*" does not match file.txt, and "*.*" needs a dot in the name. A '?' may
    // stand for no character at the end, so "a?" matches "a". Blanks around a pattern are ignored,
    // case does not matter, and an empty pattern matches none of the names tried.
    const Case cases[] = {
        {"*.doc;*.txt", "a.doc", 1}, {"*.doc;*.txt", "B.TXT", 1}, {"*.doc;*.txt", "a.docx", 0},
        {"*.doc;*.txt", "a", 0}, {"a?", "ab", 1}, {"a?", "a", 1}, {"a?", "abc", 0},
        {"*", "file", 1}, {"*", "file.txt", 0}, {"*.*", "file", 0}, {"*.*", "file.txt", 1},
        {"*.0*", "file.01", 1}, {"*.??$", "data.ab$", 1}, {"*.??$", "data.abc", 0},
        {" *.tmp ; ~*.* ", "~x.y", 1}, {"*.tmp;*.bak;*.old;*.sav;*.~*;~*.*;*.0*;*.??$", "a.~1", 1},
        {"*.tmp;*.bak;*.old;*.sav;*.~*;~*.*;*.0*;*.??$", "readme.txt", 0},
        {"x;;y", "y", 1}, {"x;", "z", 0}, {"", "a", 0}, {"abc", "ABC", 1}, {"abc", "abcd", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(_Match(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
}

TEST_F(Entries, SynchronizeCompletesAndChecksDestinations)
{
    write("c/in/x.txt", "x");
    write("c/in/exists.txt", "e");
    struct Case {
        const char *target;
        int mode;
        std::vector<std::string> answers;
        int result;
        const char *completed; // nullptr: the target buffer is not looked at
        std::vector<std::string> log;
    };
    const std::string info = "|information|OK -> OK";
    // Result 0 means go ahead, 1 a refused destination, 2 No to overwriting and 3 a destination
    // that is the source itself. A bare name joins the source's directory, and a directory gets
    // the source's name. In mode 2 the same-file case gives 3 without a box.
    const Case cases[] = {
        {"y.txt", 1, {}, 0, "c:\\in\\y.txt", {}},
        {"d:\\", 1, {}, 0, "d:\\x.txt", {}},
        {"d:\\out", 1, {}, 0, "d:\\out\\x.txt", {}},
        {"D:\\OUT\\", 1, {}, 0, "d:\\out\\x.txt", {}},
        {"d:\\out\\z.txt", 1, {}, 0, "d:\\out\\z.txt", {}},
        {"out\\z.txt", 1, {"box OK"}, 1, nullptr, {"box Vellora|Error : bad drive !" + info}},
        {"q:\\x", 1, {"box OK"}, 1, nullptr, {"box Vellora|Error : bad drive !" + info}},
        {"d:out", 1, {"box OK"}, 1, nullptr, {"box Vellora|Error : bad directory !" + info}},
        {"d:\\nodir\\z.txt", 1, {"box OK"}, 1, nullptr,
         {"box Vellora|Error : can't change to directory !" + info}},
        {"C:\\IN\\X.TXT", 1, {"box OK"}, 3, "c:\\in\\x.txt",
         {"box Copy File(s)|Nothing to do !|exclamation|OK -> OK"}},
        {"x.txt", 2, {}, 3, "c:\\in\\x.txt", {}},
        {"exists.txt", 1, {"box No"}, 2, "c:\\in\\exists.txt",
         {"box Confirmation|Overwrite c:\\in\\exists.txt ?|question|YesNo -> No"}},
        {"c:\\in\\Exists.txt", 1, {"box Yes"}, 0, "c:\\in\\exists.txt",
         {"box Confirmation|Overwrite c:\\in\\exists.txt ?|question|YesNo -> Yes"}},
    };
    for (const Case &c : cases) {
        std::error_code ec;
        // The whole log is compared, so each case must start without the boxes of the one before.
        fs::remove(at("log.txt"), ec);
        script(c.answers);
        // The mixed case is deliberate input: after a completed destination the source buffer must
        // hold the path in lower case too.
        char source[256] = "C:\\In\\x.txt";
        char target[256];
        std::strcpy(target, c.target);
        EXPECT_EQ(_Synchronize(source, target, static_cast<int16_t>(c.mode), "Copy File(s)"), c.result)
            << c.target;
        if (c.completed) {
            EXPECT_STREQ(target, c.completed) << c.target;
            EXPECT_STREQ(source, "c:\\in\\x.txt");
        }
        EXPECT_EQ(log(), c.log) << c.target;
    }
    // A destination that would not fit the caller's buffer is refused, the buffer kept.
    {
        script({"box OK"});
        // With "c:\in\" the source has 6 + 249 = 255 characters and just fits; under "d:\out\" it
        // would have 7 + 249 = 256, leaving no room for the terminator.
        std::string longName(249, 'n');
        char source[256], target[256] = "d:\\out";
        std::strcpy(source, ("c:\\in\\" + longName).c_str());
        EXPECT_EQ(_Synchronize(source, target, 1, "Copy File(s)"), 1);
        EXPECT_STREQ(target, "d:\\out");
        EXPECT_EQ(log(), std::vector<std::string>{"box Vellora|Error : bad directory !" + info});
    }
    // The destination's directory is left current.
    char source[256] = "c:\\in\\x.txt";
    char target[256] = "d:\\out\\z.txt";
    ASSERT_EQ(_Synchronize(source, target, 1, "Move File(s)"), 0);
    EXPECT_EQ(platform::dosfs::currentDrive(), 'D');
    // Lower-cased before comparing, so the test does not depend on the case in which the current
    // directory is reported.
    EXPECT_EQ(kit::toLower(platform::dosfs::currentDirectory()), "d:\\out");
}

TEST_F(Entries, DrivesAndLabels)
{
    // D is made current so that the loop can check that looking for drives leaves the current one
    // alone.
    platform::dosfs::setCurrentDrive('D');
    char drives[27];
    struct Case {
        int kind;
        const char *letters;
    };
    for (const Case &c : {Case{0, "ACD"}, Case{1, "CD"}, Case{2, "A"}}) {
        // The 'Z' filling means the comparison passes only if the list is terminated right after
        // its last letter.
        std::memset(drives, 'Z', sizeof drives);
        _FindDrives(drives, static_cast<int16_t>(c.kind));
        EXPECT_STREQ(drives, c.letters) << c.kind;
        EXPECT_EQ(platform::dosfs::currentDrive(), 'D');
    }
    char label[256] = "junk";
    EXPECT_EQ(_GetLabel('D', label), 1);
    EXPECT_STREQ(label, "[DATA]");
    // Old contents show that a drive without a label empties the buffer as well as giving 0.
    std::strcpy(label, "junk");
    EXPECT_EQ(_GetLabel('C', label), 0);
    EXPECT_STREQ(label, "");
    std::strcpy(label, "junk");
    EXPECT_EQ(_GetLabel('A', label), 0);
    EXPECT_STREQ(label, "");
    EXPECT_EQ(_GetLabel('Q', label), 0);
}

} // namespace

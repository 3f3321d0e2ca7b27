/*
 * Exercises reading and rewriting single parameters of a PGP configuration file through
 * _GetPGPParam and _SetPGPParam, and the choice of file made by _GetPGPIniName. The tests put
 * config.txt or pgp.ini under c/pgp, call with a name, a buffer and a quoting flag, then compare
 * the buffer, the file's bytes and the backup. PGPPATH in the process environment steers which
 * directory is used, so within a test the order of setenv and the calls matters.
 */
#include "fixture.h"

#include <cstring>

namespace {

class PgpParams : public KitTest {
protected:
    // The buffer starts out holding `before`, so a result of "untouched" means that the call left
    // it alone. The return value must be 0 in that case too, which is why it can't tell a caller
    // whether anything was found.
    std::string get(const char *name, int quoted, const char *before = "untouched")
    {
        char buffer[300];
        std::memset(buffer, 'Z', sizeof buffer);
        std::strcpy(buffer, before);
        EXPECT_EQ(_GetPGPParam(name, buffer, static_cast<int16_t>(quoted)), 0);
        // Bytes 256 to 299 are a guard zone: a result may take 255 characters and its terminating
        // zero, and a single byte more replaces a 'Z'.
        for (std::size_t i = 256; i < sizeof buffer; ++i)
            EXPECT_EQ(buffer[i], 'Z') << "written past 256 bytes";
        return buffer;
    }
};

// `file` is the whole content of config.txt; a nonzero `quoted` asks for the value with its quotes
// left on.
struct GetCase {
    const char *file;
    const char *name;
    int quoted;
    const char *expected;
};

TEST_F(PgpParams, ReadsValuesAsPgpWouldSeeThem)
{
    // Names in the file match in any letter case, and one blank after '=' is dropped while a tab
    // stays. A closing quote goes only when it is the last character: "Bob" followed by two blanks
    // loses its opening quote and keeps the closing one. Built-in defaults come back with a
    // "[Default setting]" suffix, except the one for MyName, and the path default keeps its quotes
    // even with `quoted` 0.
    const GetCase cases[] = {
        {"ARMORLINES = 500\r\n", "Armorlines", 0, "500"},
        {"Armorlines=720\r\n", "Armorlines", 0, "720"},
        {"MyName = \"Key Holder\"\r\n", "MyName", 0, "Key Holder"},
        {"MyName = \"Key Holder\"\r\n", "MyName", 1, "\"Key Holder\""},
        {"Verbose =\t2\r\n", "Verbose", 0, "\t2"},
        {"MyName = \"Bob\"  \r\n", "MyName", 0, "Bob\"  "},
        {"# Verbose = 0\r\nCompress = on # Verbose = 0\r\n", "Verbose", 0, "1 [Default setting]"},
        {"Compress = on # Verbose = 0\r\n", "Compress", 0, "on # Verbose = 0"},
        {"  # Verbose = 0\r\nverbose = 3", "Verbose", 0, "3"},
        // A name inside another parameter's value is not that parameter.
        {"PubRing = \"c:\\tmp\\pubring.pgp\"\r\nTMP = \"c:\\work\"\r\n", "TMP", 1, "\"c:\\work\""},
        {"MyName = \"Verbose Bob\"\r\nVerbose = 0\r\n", "Verbose", 0, "0"},
        // A line naming the parameter without '=' sets nothing.
        {"Verbose\r\n", "Verbose", 0, "1 [Default setting]"},
        {"Pager = \"\"\n", "Pager", 0, ""},
        {"", "MyName", 0, "Default"},
        {"", "TMP", 1, "\"\" [Default setting]"},
        {"", "PubRing", 0, "\"c:\\pgp\\pubring.pgp\" [Default setting]"},
        {"", "NotAParameter", 0, "untouched"},
        // The default is looked up letter for letter.
        {"", "verbose", 0, "untouched"},
    };
    for (const GetCase &c : cases) {
        write("c/pgp/config.txt", c.file);
        EXPECT_EQ(get(c.name, c.quoted), c.expected) << c.file << " / " << c.name;
    }
}

TEST_F(PgpParams, DirectoryRuleAndFileChoice)
{
    // Exactly large enough for the longest name expected here: "config.txt" has 10 characters,
    // plus the terminating zero.
    char name[11];
    EXPECT_STREQ(_GetPGPIniName(name), "config.txt");
    EXPECT_EQ(get("MyName", 0), "untouched"); // no file: buffer left as it was

    ::setenv("PGPPATH", "C:\\PGP", 1);
    EXPECT_EQ(get("MyName", 0), "untouched");
    // An empty file is enough to make the defaults appear; with no file at all the buffer was left
    // alone just above. The default path comes out in lower case, and with a single backslash
    // whether or not PGPPATH ends in one.
    write("c/pgp/config.txt", "");
    EXPECT_EQ(get("SecRing", 0), "\"c:\\pgp\\secring.pgp\" [Default setting]");
    ::setenv("PGPPATH", "c:\\pgp\\", 1);
    EXPECT_EQ(get("RandSeed", 0), "\"c:\\pgp\\randseed.bin\" [Default setting]");
    // A native PGPPATH is taken as a DOS path.
    ::setenv("PGPPATH", at("c/pgp").c_str(), 1);
    EXPECT_EQ(get("RandSeed", 0), "\"c:\\pgp\\randseed.bin\" [Default setting]");

    // With both files present pgp.ini wins for the name, for reading and for writing. The backup
    // takes its name from the file rewritten, so it is pgp.bak here, and config.txt must not
    // change.
    write("c/pgp/config.txt", "MyName = from config\r\n");
    write("c/pgp/pgp.ini", "MyName = from ini\r\n");
    EXPECT_STREQ(_GetPGPIniName(name), "pgp.ini");
    EXPECT_EQ(get("MyName", 0), "from ini");
    char value[256] = "changed";
    _SetPGPParam("MyName", value, 0);
    EXPECT_EQ(read("c/pgp/pgp.ini"), "MyName = changed\r\n");
    EXPECT_EQ(read("c/pgp/pgp.bak"), "MyName = from ini\r\n");
    EXPECT_EQ(read("c/pgp/config.txt"), "MyName = from config\r\n");
}

TEST_F(PgpParams, LongLinesNeverOverflowTheResult)
{
    // 400 characters are cut to 255. With quotes the cut must still leave room for the closing
    // one, so at most 253 characters of the value fit between them.
    write("c/pgp/config.txt", "MyName = " + std::string(400, 'x') + "\r\n");
    EXPECT_EQ(get("MyName", 0), std::string(255, 'x'));
    std::string quoted = get("MyName", 1);
    EXPECT_EQ(quoted.size(), 255u);
    EXPECT_EQ(quoted.front(), '"');
    EXPECT_EQ(quoted.back(), '"');
}

// `before` and `after` are the file's whole content around the call. `normalised` is what the
// caller's own buffer must hold afterwards, because _SetPGPParam strips the outer quotes from it
// in place.
struct SetCase {
    const char *before;
    const char *name;
    const char *value;
    int quoted;
    const char *after;
    const char *normalised;
};

TEST_F(PgpParams, RewritesOneParameter)
{
    // A replaced line takes the caller's spelling of the name and loses its trailing comment. A
    // new line goes to the end: quoted it is closed with CR LF, unquoted it is left open, so the
    // second case has to end "Verbose = 2" before it can add MyName.
    const SetCase cases[] = {
        {"Armorlines = 720\r\n", "Verbose", "2", 0, "Armorlines = 720\r\nVerbose = 2", "2"},
        {"Armorlines = 720\r\nVerbose = 2", "MyName", "Bob", 1,
         "Armorlines = 720\r\nVerbose = 2\r\nMyName = \"Bob\"\r\n", "Bob"},
        {"TMP = x\r\n", "TMP", "\"\"c:\\pgp\\tmp\"\"", 1, "TMP = \"c:\\pgp\\tmp\"\r\n", "c:\\pgp\\tmp"},
        {"myname=\"Old\" # me\r\n# MyName = kept\r\nVerbose = 1\r\n", "MyName", "New", 1,
         "MyName = \"New\"\r\n# MyName = kept\r\nVerbose = 1\r\n", "New"},
        {"# MyName = kept\r\n", "MyName", "New", 0, "# MyName = kept\r\nMyName = New", "New"},
        // Everything after the replaced line is copied as it stands; LF-only lines
        // come out in DOS text mode.
        {"Verbose = 1\nCompress = on\n\nPager = \"\"\n", "Verbose", "0", 0,
         "Verbose = 0\r\nCompress = on\r\n\r\nPager = \"\"\r\n", "0"},
        // A setting that merely mentions the name elsewhere is kept.
        {"PubRing = \"c:\\tmp\\pubring.pgp\"\r\nTMP = \"c:\\old\"\r\n", "TMP", "c:\\new", 1,
         "PubRing = \"c:\\tmp\\pubring.pgp\"\r\nTMP = \"c:\\new\"\r\n", "c:\\new"},
        {"MyName = \"Verbose Bob\"\r\n", "Verbose", "2", 0, "MyName = \"Verbose Bob\"\r\nVerbose = 2", "2"},
        // A last comment line without a line end is ended before the new line.
        {"Verbose = 1\r\n# end", "Compress", "off", 1,
         "Verbose = 1\r\n# end\r\nCompress = \"off\"\r\n", "off"},
        {"Pager = x\r\n", "Pager", "\"\"", 1, "Pager = \"\"\r\n", ""},
    };
    for (const SetCase &c : cases) {
        write("c/pgp/config.txt", c.before);
        char value[256];
        std::strcpy(value, c.value);
        EXPECT_EQ(_SetPGPParam(c.name, value, static_cast<int16_t>(c.quoted)), 0);
        EXPECT_EQ(read("c/pgp/config.txt"), c.after) << c.before;
        EXPECT_STREQ(value, c.normalised);
        // The backup holds the previous content byte for byte, LF-only line ends included,
        // although the rewritten file has CR LF.
        EXPECT_EQ(read("c/pgp/config.bak"), c.before);
    }
}

// A line break would let one value add lines of its own: refused, the file and
// its backup left byte for byte, the caller's buffer as it was.
TEST_F(PgpParams, RefusesLineBreaks)
{
    const char *before = "MyName = \"Me\"\r\nPubRing = \"c:\\pgp\\pubring.pgp\"\r\n";
    // CR LF, LF alone and CR alone each count as a line break, also when the value is nothing
    // else. The last case hides the break in the name instead of the value.
    const struct {
        const char *name, *value;
    } cases[] = {
        {"MyName", "x\r\nPubRing = c:\\evil\\pub.pgp"},
        {"MyName", "x\nPubRing = c:\\evil\\pub.pgp"},
        {"MyName", "x\rPubRing = c:\\evil\\pub.pgp"},
        {"MyName", "\r\n"},
        {"MyName = x\r\nPubRing", "c:\\evil\\pub.pgp"},
    };
    for (const auto &c : cases) {
        write("c/pgp/config.txt", before);
        // The planted backup shows whether the refusal comes before the backup is replaced;
        // checking config.txt alone would miss that.
        write("c/pgp/config.bak", "old backup");
        char value[256];
        std::strcpy(value, c.value);
        EXPECT_NE(_SetPGPParam(c.name, value, 1), 0) << c.value;
        EXPECT_STREQ(value, c.value);
        EXPECT_EQ(read("c/pgp/config.txt"), before) << c.value;
        EXPECT_EQ(read("c/pgp/config.bak"), "old backup");
        // Reading back confirms that the PubRing in force is still the one from the original file.
        EXPECT_EQ(get("PubRing", 0), "c:\\pgp\\pubring.pgp");
        EXPECT_EQ(get("MyName", 0), "Me");
    }
}

TEST_F(PgpParams, RoundTripThroughTheEditorsCalls)
{
    write("c/pgp/config.txt", "Armorlines = 500\r\nPubRing = \"c:\\pgp\\pub.pgp\"\r\n");
    char value[256] = "c:\\keys\\pubring.pgp";
    // Written with quoting, the value reads back with its quotes, and the neighbouring Armorlines
    // keeps its value.
    _SetPGPParam("PubRing", value, 1);
    EXPECT_EQ(get("PubRing", 1), "\"c:\\keys\\pubring.pgp\"");
    EXPECT_EQ(get("Armorlines", 0), "500");
    EXPECT_EQ(read("c/pgp/config.bak"), "Armorlines = 500\r\nPubRing = \"c:\\pgp\\pub.pgp\"\r\n");
}

TEST_F(PgpParams, WithoutAConfigurationFile)
{
    char value[256] = "\"Key Holder\"";
    // With the directory there but no file, the call creates config.txt. There is no earlier
    // content, so no backup may appear.
    EXPECT_EQ(_SetPGPParam("MyName", value, 1), 0);
    EXPECT_STREQ(value, "Key Holder");
    EXPECT_EQ(read("c/pgp/config.txt"), "MyName = \"Key Holder\"\r\n");
    EXPECT_FALSE(exists("c/pgp/config.bak"));

    // A PGP directory that does not exist: nothing is created, nothing fails.
    ::setenv("PGPPATH", "c:\\nowhere", 1);
    std::strcpy(value, "x");
    EXPECT_EQ(_SetPGPParam("MyName", value, 1), 0);
    EXPECT_FALSE(exists("c/nowhere"));
}

TEST_F(PgpParams, UnreadableFileIsLeftAlone)
{
    // Root passes over permission bits, so mode 0 would not make the file unreadable and the test
    // would prove nothing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    write("c/pgp/config.txt", "MyName = me\r\n");
    ::chmod(at("c/pgp/config.txt").c_str(), 0);
    char value[256] = "x";
    // The call reports 0 although it could change nothing; the content check after the mode is
    // restored is what shows that the file survived.
    EXPECT_EQ(_SetPGPParam("MyName", value, 0), 0);
    ::chmod(at("c/pgp/config.txt").c_str(), 0644);
    EXPECT_EQ(read("c/pgp/config.txt"), "MyName = me\r\n");
}

} // namespace

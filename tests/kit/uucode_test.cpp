// _UUCommand: the layout it writes, sharutils' uuencode and uudecode as the peer both
// ways, part files, the repairs of damaged input and the table kept between calls.
#include "fixture.h"

#include <algorithm>
#include <functional>

namespace {

class UUCode : public KitTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, since script() below works on the fixture. A skip
        // raised here also keeps the test body from running.
        KitTest::SetUp();
        if (std::system("command -v uuencode >/dev/null && command -v uudecode >/dev/null") != 0)
            GTEST_SKIP() << "sharutils (uuencode, uudecode) is not installed";
        script({});
    }

    // Runs a shell command in the native directory of `relative`; its exit status.
    int shell(const std::string &relative, const std::string &command) const
    {
        // The path stands in single quotes for the shell, so it must not contain one itself. The
        // raw result of std::system is returned; callers only compare it with 0.
        return std::system(("cd '" + at(relative).string() + "' && " + command).c_str());
    }

    // Makes d:\out (or another directory of drive C or D) the current directory.
    static void goTo(const char *dos)
    {
        // Changing directory in DOS doesn't change the drive, so both steps are needed. A failed
        // ASSERT leaves only this function, not the test that called it.
        ASSERT_TRUE(platform::dosfs::setCurrentDrive(dos[0]));
        ASSERT_TRUE(platform::dosfs::changeDirectory(dos));
    }

};

// Rebuilds the log entry of a message box with title, text, icon and buttons with the answer, so
// that the tests can compare whole boxes. Boxes with a lone OK button need no scripted answer.
std::string stop(const std::string &text)
{
    return "box UUCode|" + text + "|stop|OK -> OK";
}
std::string warning(const std::string &text)
{
    return "box UUCode|" + text + "|exclamation|OK -> OK";
}

// Mode 0 encodes and mode 1, used by decode below, goes the other way. A split size of 0 gives a
// single output file.
int16_t encode(const char *input, const char *output = "", int16_t splitKB = 0)
{
    return _UUCommand(0, input, output, splitKB);
}
int16_t decode(const char *input, const char *output = "")
{
    return _UUCommand(1, input, output, 0);
}

TEST_F(UUCode, TheLayoutOfAnEncodedFile)
{
    // The length 10 is written as 32 + 10, which is '*'. The first three bytes "012" split into
    // the 6-bit values 12, 3, 4 and 50, giving ",#$R". The lone "9" is filled up with zeros, and a
    // zero appears as a blank. Header and trailer lines end in LF, data lines in CR LF.
    write("c/ten.bin", "0123456789");
    ASSERT_EQ(encode("c:\\TEN.BIN"), 0);
    EXPECT_EQ(read("c/ten.uue"), "begin 644 ten.bin\n"
                                 "*,#$R,S0U-C<X.0  \r\n"
                                 " \r\n"
                                 "end\n10 bytes\nencoded into 1 file(s)\n");
    write("c/empty", "");
    ASSERT_EQ(encode("c:\\empty"), 0);
    EXPECT_EQ(read("c/empty.uue"), "begin 644 empty\n \r\nend\n0 bytes\nencoded into 1 file(s)\n");
    // The extension is the file name's own; an explicit output gets ".uue" too.
    write("c/my.dir/notes", "x");
    // The dot belongs to the directory, so ".uue" is added to the name and must not replace
    // ".dir/notes".
    ASSERT_EQ(encode("c:\\my.dir\\notes"), 0);
    EXPECT_TRUE(exists("c/my.dir/notes.uue"));
    ASSERT_EQ(encode("c:\\ten.bin", "d:\\out\\sent.txt"), 0);
    // The two files are equal because the begin line names the input, ten.bin, and not the chosen
    // output.
    EXPECT_EQ(read("d/out/sent.uue"), read("c/ten.uue"));
    EXPECT_TRUE(boxes().empty());
}

// Both directions against sharutils, at the line lengths that matter and one large file.
TEST_F(UUCode, SharutilsDecodesOursAndWeDecodeTheirs)
{
    // Separate directories keep each decoded copy away from the source c/data.bin that it is
    // compared with.
    fs::create_directories(at("c/ours"));
    fs::create_directories(at("c/theirs"));
    // A full line carries 45 bytes: 44, 45 and 46 lie around one line, 90 fills two exactly, and 0
    // leaves only the closing line. The last size is 3 MiB.
    for (std::size_t size : {0, 1, 44, 45, 46, 90, 3 << 20}) {
        SCOPED_TRACE(size);
        const std::string data = randomBytes(size, unsigned(size) + 1);
        write("c/data.bin", data);
        fs::remove(at("c/data.uue"));
        ASSERT_EQ(encode("c:\\data.bin"), 0);
        ASSERT_EQ(shell("c/ours", "uudecode -o data.bin ../data.uue"), 0);
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing megabytes of binary data.
        EXPECT_TRUE(read("c/ours/data.bin") == data);

        ASSERT_EQ(shell("c", "uuencode data.bin peer.bin > peer.uu"), 0);
        goTo("c:\\theirs");
        // An output left from the previous size would bring up the overwrite question, and the
        // test ends by requiring that no box appeared.
        fs::remove(at("c/theirs/peer.bin"));
        EXPECT_EQ(decode("c:\\peer.uu"), 0);
        EXPECT_TRUE(read("c/theirs/peer.bin") == data);
    }
    EXPECT_EQ(boxes(), std::vector<std::string>{});
}

TEST_F(UUCode, PartFilesAreWrittenAndFollowed)
{
    // 3000 bytes at 45 a line make 66 full lines and one short one. With the zero-length line that
    // is 68, so five parts hold 65 and the sixth the remaining 3.
    const std::string data = randomBytes(3000, 7);
    write("c/data.bin", data);
    ASSERT_EQ(encode("c:\\data.bin", "", 1), 0);
    // 67 data lines and the last one: 13 a part, so six parts.
    const char *parts[] = {"data.uue", "data.uu2", "data.uu3", "data.uu4", "data.uu5", "data.uu6"};
    for (const char *p : parts)
        EXPECT_TRUE(exists(std::string("c/") + p)) << p;
    EXPECT_FALSE(exists("c/data.uu7"));
    EXPECT_EQ(read("c/data.uu2").substr(0, 26), "part 2\nbegin 644 data.bin\n");
    EXPECT_NE(read("c/data.uu6").find("end\n3000 bytes\nencoded into 6 file(s)\n"), std::string::npos);
    const std::string first = read("c/data.uue");
    // 14 line ends: the begin line and 13 data lines.
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 14);

    goTo("d:\\out");
    // Only the first part is named; the decoder finds the others by counting up the extension from
    // .uue to .uu2 and on.
    EXPECT_EQ(decode("c:\\data.uue"), 0);
    EXPECT_TRUE(read("d/out/data.bin") == data);

    // A peer's file cut in two by hand: the second part has no header.
    ASSERT_EQ(shell("c", "uuencode data.bin cut.bin > whole.uu"), 0);
    const std::string whole = read("c/whole.uu");
    // The cut falls just after a line end, so the second part starts with a whole data line. The
    // decoder warns about it, counting lines from 1 again in the new file, but still uses the
    // line.
    const std::size_t cut = whole.find('\n', whole.size() / 2) + 1;
    write("c/cut.uue", whole.substr(0, cut));
    write("c/cut.uu2", whole.substr(cut));
    EXPECT_EQ(decode("c:\\cut.uue"), 0);
    EXPECT_TRUE(read("d/out/cut.bin") == data);
    EXPECT_EQ(boxes(), std::vector<std::string>{warning("[Line: 1] Line starting with 'M' found before \"begin\".")});
    // A next part whose header is followed by a blank line.
    write("c/gap.uue", whole.substr(0, cut));
    write("c/gap.uu2", "begin 644 cut.bin\n\n" + whole.substr(cut));
    // The explicit output name avoids the overwrite question, as cut.bin from the begin line
    // already exists here.
    EXPECT_EQ(decode("c:\\gap.uue", "d:\\out\\gap.bin"), 0);
    EXPECT_TRUE(read("d/out/gap.bin") == data);
}

// `harm` gets an intact text and returns the damaged one; `warnings` are the expected boxes in
// order. When `whole` is false the output must differ from the original but still have its length.
struct Damage {
    const char *name;
    std::function<std::string(const std::string &)> harm; // from sharutils' text
    std::vector<std::string> warnings;
    bool whole; // the output is the original
};

TEST_F(UUCode, DamagedInputIsRepairedWithWarnings)
{
    const std::string data = randomBytes(200, 3);
    write("c/data.bin", data);
    ASSERT_EQ(shell("c", "uuencode data.bin out.bin > good.uu"), 0);
    const std::string good = read("c/good.uu");
    const std::size_t line2 = good.find('\n') + 1; // the first data line
    const Damage cases[] = {
        {"a line broken in two", [&](std::string s) { return s.insert(line2 + 30, "\n"); },
         {"[Line: 2] Unexpected line break - glued."}, true},
        {"CR LF line ends", [](std::string s) {
             std::string out;
             for (char c : s)
                 out += c == '\n' ? std::string("\r\n") : std::string(1, c);
             return out;
         }, {}, true},
        {"stray characters", [&](std::string s) { return s.insert(line2 + 10, "a\x07"); },
         {"[Line: 2] Skipped illegal character 'a'.", "[Line: 2] Skipped illegal character 0x7."}, true},
        {"a short line cut off", [&](std::string s) {
             const std::size_t last = s.rfind("\n`\nend");
             const std::size_t start = s.rfind('\n', last - 1) + 1;
             return s.erase(start + 4, last - start - 4);
         }, {"[Line: 6] Unexpected end of line."}, false},
        {"a mail text around it", [](std::string s) { return "Hello,\nhere it is:\n\n" + s + "\n-- \nBob\n"; },
         {}, true},
    };
    goTo("d:\\out");
    for (const Damage &c : cases) {
        SCOPED_TRACE(c.name);
        write("c/damaged.uu", c.harm(good));
        // Starts a new script for each case, so that boxes() holds only the warnings of this one.
        script({});
        fs::remove(at("d/out/out.bin"));
        EXPECT_EQ(decode("c:\\damaged.uu"), 0);
        std::vector<std::string> expected;
        for (const std::string &w : c.warnings)
            expected.push_back(warning(w));
        EXPECT_EQ(boxes(), expected);
        EXPECT_EQ(read("d/out/out.bin") == data, c.whole);
        EXPECT_EQ(read("d/out/out.bin").size(), data.size()); // missing characters count as 0
    }
}

TEST_F(UUCode, TruncatedInputLooksForItsNextPartAndLeavesNothing)
{
    const std::string data = randomBytes(5000, 5);
    write("c/data.bin", data);
    ASSERT_EQ(shell("c", "uuencode data.bin out.bin > full.uu"), 0);
    const std::string full = read("c/full.uu");
    const std::string half = full.substr(0, full.size() / 2);
    // The text breaks off in the line after the last complete one, hence the 1 added to the number
    // of line ends.
    const auto lastLine = std::count(half.begin(), half.end(), '\n') + 1;
    write("c/mail.uue", half);
    write("c/noext", half);
    goTo("d:\\out");
    EXPECT_EQ(decode("c:\\mail.uue"), 1);
    // A name without an extension is its own "next part": never read twice.
    EXPECT_EQ(decode("c:\\noext"), 1);
    const auto b = boxes();
    // Each run gives two boxes, the warning about the end of the file and then the stop for the
    // next part. b[2] is the second run's warning, so its stop is b[3].
    ASSERT_EQ(b.size(), 4u);
    EXPECT_EQ(b[0], warning("[Line: " + std::to_string(lastLine) + "] Unexpected end of file."));
    EXPECT_EQ(b[1], stop("Cannot open input file c:\\mail.uu2 !"));
    EXPECT_EQ(b[3], stop("Cannot open input file c:\\noext !"));
    EXPECT_FALSE(exists("d/out/out.bin"));
    // Stricter than the check for out.bin: a temporary file left under some other name would fail
    // here too.
    EXPECT_TRUE(fs::is_empty(at("d/out")));
}

TEST_F(UUCode, RefusalsAndErrors)
{
    // Each input leads to one kind of refusal. dup.uu has a table of two 32-character lines that
    // repeats 'A' at once, while self.uue names itself as its output.
    write("c/plain.txt", "no uuencoded data here\n");
    write("c/base64.txt", "begin-base64 644 x\nAAAA\n====\n");
    write("c/other.uu", "begin 644 x\nzzzz\n");
    write("c/self.uue", "begin 644 self.uue\nM\n");
    write("c/dup.uu", "table\n" + std::string(32, 'A') + "\n" + std::string(32, 'B') + "\nbegin 644 d\nA\n");
    write("c/a.uue", "x");
    write("d/out/keep.bin", "old");
    // '#' stands for length 3, and "86)C" for the values 24, 22, 9 and 35, which join to the bytes
    // "abc". The same data line serves in the test of names below.
    write("c/keep.uu", "begin 644 keep.bin\n#86)C\n`\nend\n");
    goTo("d:\\out");
    // The call is stored and not made while the table is built, because its answers must be
    // scripted before it runs.
    struct Case {
        std::function<int16_t()> call;
        std::vector<std::string> answers;
        std::vector<std::string> boxes;
    };
    // Messages show the path in lower case even when it was typed in capitals. Encoding c:\a.uue
    // without an output name arrives at the input's own name, which is refused; with another
    // output name the same input gets as far as opening the file.
    const Case cases[] = {
        {[] { return encode("c:\\nope.bin"); }, {}, {stop("Cannot open input file c:\\nope.bin !")}},
        {[] { return decode("C:\\NOPE.UUE"); }, {}, {stop("Cannot open input file c:\\nope.uue !")}},
        {[] { return decode("c:\\plain.txt"); }, {}, {stop("Nothing to decode in file c:\\plain.txt.")}},
        {[] { return decode("c:\\base64.txt"); }, {}, {stop("Unknown encoding method !")}},
        {[] { return decode("c:\\other.uu"); }, {}, {stop("Unknown encoding method !")}},
        {[] { return decode("c:\\dup.uu"); }, {}, {stop("Character A already defined in table !")}},
        {[] { return encode("c:\\a.uue"); }, {}, {stop("Input and output filename must differ !")}},
        {[] { return decode("c:\\self.uue", "c:\\self.uue"); }, {},
         {warning("c:\\self.uue specified outfile as self.uue."), stop("Input and output filename must differ !")}},
        {[] { return encode("c:\\a.uue", "d:\\nodir\\x"); }, {}, {stop("Cannot open output file d:\\nodir\\x.uue !")}},
        {[] { return decode("c:\\keep.uu"); }, {"box No"},
         {"box UUCode|The file keep.bin already exists.\\nOverwrite ?|question|YesNo -> No"}},
    };
    for (const Case &c : cases) {
        script(c.answers);
        EXPECT_EQ(c.call(), 1);
        EXPECT_EQ(boxes(), c.boxes);
    }
    // Answering No must leave the old file's content in place, and the refused decoding onto
    // itself must not have emptied its input.
    EXPECT_EQ(read("d/out/keep.bin"), "old");
    EXPECT_EQ(read("c/self.uue"), "begin 644 self.uue\nM\n");
    // A mode that is neither 0 nor 1 returns 0, unlike the refusals above.
    EXPECT_EQ(_UUCommand(2, "c:\\a.uue", "", 0), 0);
}

TEST_F(UUCode, NamesFromTheBeginLine)
{
    write("c/blanks.uu", "begin 644 my notes.txt\n#86)C\n`\nend\n");
    write("c/dirs.uu", "begin 600 ..\\data\\x.zip\n#86)C\n`\nend\n");
    goTo("d:\\out");
    // The name runs to the end of the begin line, so its blank is part of it. Of a name with
    // directories only the last component counts, which puts x.zip into the current directory.
    EXPECT_EQ(decode("c:\\blanks.uu"), 0);
    EXPECT_EQ(decode("c:\\dirs.uu"), 0);
    EXPECT_EQ(read("d/out/my notes.txt"), "abc");
    EXPECT_EQ(read("d/out/x.zip"), "abc");
}

// A decoded file's table stays in force: later encodings write it out and decode again.
TEST_F(UUCode, ATableOfADecodedFileStaysInForce)
{
    // A character's position in the table is the 6-bit value it stands for: 'A' is 0, 'a' is 26,
    // '0' is 52. The table must have 64 different characters; here they are 26 + 26 + 10 + 2.
    std::string table;
    for (char c = 'A'; c <= 'Z'; ++c)
        table += c;
    for (char c = 'a'; c <= 'z'; ++c)
        table += c;
    table += "0123456789+-";
    // "abc" with that table: length 3 is 'D', the groups of "abc" are 24 22 9 35.
    write("c/mapped.uu", "charmap " + table + "\nbegin 644 abc.txt\nDYWJj\nA\nend\n");
    goTo("d:\\out");
    // Traced with this table, 24, 22, 9 and 35 are 'Y', 'W', 'J' and 'j', and the 'A' on the next
    // line is the closing length of 0.
    ASSERT_EQ(decode("c:\\mapped.uu"), 0);
    EXPECT_EQ(read("d/out/abc.txt"), "abc");

    const std::string data = randomBytes(100, 9);
    write("c/next.bin", data);
    ASSERT_EQ(encode("c:\\next.bin"), 0);
    const std::string text = read("c/next.uue");
    // The word "table" with its line end takes 6 characters, and each half of the table 32 and a
    // line end, so 33.
    EXPECT_EQ(text.substr(0, 6 + 33 + 33), "table\n" + table.substr(0, 32) + "\n" + table.substr(32) + "\n");
    const std::size_t body = text.find("next.bin\n") + 9;
    // Data lines end in CR LF, so "end" followed directly by LF can only match the trailer.
    const std::string lines = text.substr(body, text.find("end\n") - body);
    // These characters belong to the usual uuencode alphabet but not to the table in force. '+'
    // and '-' are in both, so they are not listed.
    EXPECT_EQ(lines.find_first_of("!\"#$%&'()*,./:;<=>?@[\\]^_`"), std::string::npos) << lines;
    // The encoded file brings the same table again while it is in force. That must not count as
    // defining a character twice, or a stop box would appear.
    ASSERT_EQ(decode("c:\\next.uue"), 0);
    EXPECT_TRUE(read("d/out/next.bin") == data);
    EXPECT_TRUE(boxes().empty());
}

} // namespace

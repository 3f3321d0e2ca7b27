// Command-line splitting, redirections, pass phrase removal, batch lines,
// the channel's encoding and PIF settings.
#include "platform/doswindow/batchline.h"
#include "platform/doswindow/channel.h"
#include "platform/doswindow/dosline.h"
#include "platform/doswindow/pif.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

using namespace platform::doswindow;
namespace fs = std::filesystem;

// Quotes only group and then vanish, so -z"pass word" joins what stands before the quote into the
// single word -zpass word. An empty pair still yields one empty word, while an empty tail yields
// none. A quote left open runs to the end of the tail. Characters such as > | & $ ` % ; are plain
// text here, since no shell reads the words.
TEST(SplitTail, BlanksSeparateQuotesGroupAndAreRemoved)
{
    struct Case { const char *tail; std::vector<std::string> words; } cases[] = {
        {"", {}},
        {"  -kv   c:\\a.txt ", {"-kv", "c:\\a.txt"}},
        {"\"Key Holder\" -u \"x y\"", {"Key Holder", "-u", "x y"}},
        {"-z\"pass word\"", {"-zpass word"}},
        {"a\"b\"c", {"abc"}},
        {"\"\"", {""}},
        {"\"unclosed rest", {"unclosed rest"}},
        {"a>b c|d e&f $g `h` %i% ;j", {"a>b", "c|d", "e&f", "$g", "`h`", "%i%", ";j"}},
        {"tab\tseparated", {"tab", "separated"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(splitTail(c.tail), c.words) << c.tail;
}

TEST(SplitArguments, UnquotedWordsNamingAnExistingFileStayOne)
{
    // The set plays the disk, so the outcome does not depend on real files. With "c:\my files\a
    // b.txt" in it, three blank-separated pieces join into one argument. "c:\x y" splits because
    // only "c:\x" is there, and "c:\my other" splits because no run of its words is.
    const std::set<std::string> files{"c:\\my files\\a b.txt", "c:\\x"};
    const FileTest exists = [&](std::string_view p) { return files.count(std::string(p)) > 0; };
    struct Case { const char *tail; std::vector<std::string> args; } cases[] = {
        {"-s c:\\my files\\a b.txt -u me", {"-s", "c:\\my files\\a b.txt", "-u", "me"}},
        {"c:\\x y", {"c:\\x", "y"}},
        {"c:\\my other", {"c:\\my", "other"}},
        {"\"c:\\my files\\a b.txt\" x", {"c:\\my files\\a b.txt", "x"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(splitArguments(c.tail, exists), c.args) << c.tail;
}

TEST(PassPhrase, TakenFromSplitArgumentsInBothForms)
{
    // A -z that ends the list gives an empty phrase, which differs from nullopt: the option was
    // there, but nothing followed it.
    struct Case { std::vector<std::string> in, out; std::optional<std::string> pass; } cases[] = {
        {{"-es", "f.txt", "bob", "-z", "se cret"}, {"-es", "f.txt", "bob"}, "se cret"},
        {{"-zsecret", "-s", "f"}, {"-s", "f"}, "secret"},
        {{"-s", "f"}, {"-s", "f"}, std::nullopt},
        {{"-s", "-z"}, {"-s"}, ""},
    };
    // Each case is copied, not bound to a const reference, because takePassPhrase removes the
    // option and its phrase from the vector it is given; c.in is then compared with what should be
    // left.
    for (auto c : cases) {
        auto pass = takePassPhrase(c.in);
        EXPECT_EQ(c.in, c.out);
        EXPECT_EQ(pass, c.pass);
    }
}

TEST(PassPhrase, StrippedFromTheTextOfACommandTail)
{
    // The blank before -z goes with the operand, so the neighbours stay one blank apart. In the
    // third case -z opens the tail and has no blank before it, so the blank after the phrase stays
    // and the result is " c:\f". The quotes of other arguments are kept as written.
    struct Case { const char *tail, *out; std::optional<std::string> pass; } cases[] = {
        {"-es c:\\f.txt \"bob\" -z \"my pass\"", "-es c:\\f.txt \"bob\"", "my pass"},
        {"-s c:\\f.txt -z\"p\" -u \"me\"", "-s c:\\f.txt -u \"me\"", "p"},
        {"-z secret c:\\f", " c:\\f", "secret"},
        {"-kv", "-kv", std::nullopt},
    };
    for (const auto &c : cases) {
        const auto s = stripPassPhrase(c.tail);
        EXPECT_EQ(s.tail, c.out) << c.tail;
        EXPECT_EQ(s.passPhrase, c.pass) << c.tail;
    }
}

// The lines the system builds put the phrase in quotes as it stands; the whole
// phrase is handed on, and nothing of it stays in the command line.
TEST(PassPhrase, HoldingQuotesAndBlanksIsStrippedWhole)
{
    // A quote inside the phrase must not end it, even with a blank after it as in a" b" c" d. The
    // empty phrase must come back as an empty string and not as nullopt.
    const char *phrases[] = {"open sesame", "quo\"te", "two\" \"quotes", "tr\"ail ", "  lead",
                             "dash -x +y", "a\" b\" c\" d", "", "\\back\\"};
    for (const std::string phrase : phrases) {
        // The closing quote is tested in three places: at the end of the line, before a further -
        // option, and before a + option with -z attached to the phrase. The phrase "dash -x +y"
        // shows that an option-like word without a quote before it ends nothing.
        struct Form { std::string tail, rest; } forms[] = {
            {"-cwa c:\\a.txt -z \"" + phrase + "\"", "-cwa c:\\a.txt"},
            {"-sat c:\\a.txt -z \"" + phrase + "\" -u \"Bob <b@x.org>\"", "-sat c:\\a.txt -u \"Bob <b@x.org>\""},
            {"-sat c:\\a.txt -z\"" + phrase + "\" +batchmode", "-sat c:\\a.txt +batchmode"},
        };
        for (const Form &f : forms) {
            const auto s = stripPassPhrase(f.tail);
            EXPECT_EQ(s.passPhrase, phrase) << f.tail;
            EXPECT_EQ(s.tail, f.rest) << f.tail;
        }
    }
}

TEST(PassPhrase, OperandsFoundWhereverTheProgramWouldSeeThem)
{
    // begin and end are byte offsets into the line, with end one past the operand. In the first
    // case -z starts at 4 and the closing quote is at 14, so end is 15. In the second the range
    // starts at the quote around -z, also 4. The option letter may be upper case, and a -z with
    // nothing after it covers 7 to 9 without a value.
    struct Case { const char *line; std::size_t begin, end; bool hasValue; const char *phrase; } cases[] = {
        {"pgp -zse\"cr et\" f", 4, 15, true, "secr et"},
        {"pgp \"-z\" secret f", 4, 15, true, "secret"},
        {"pgp -Z  bare", 4, 12, true, "bare"},
        {"pgp -z \"open ended", 4, 18, true, "open ended"},
        {"pgp -s -z", 7, 9, false, ""},
    };
    for (const auto &c : cases) {
        const auto ops = findPassOperands(c.line);
        // This has to stop the test on a mismatch, because ops[0] is read next and an empty result
        // has no such element.
        ASSERT_EQ(ops.size(), 1u) << c.line;
        EXPECT_EQ(ops[0].begin, c.begin) << c.line;
        EXPECT_EQ(ops[0].end, c.end) << c.line;
        EXPECT_EQ(ops[0].hasValue, c.hasValue) << c.line;
        EXPECT_EQ(ops[0].phrase, c.phrase) << c.line;
    }
    // The option counts only at the start of a word: the first -zz lies inside a quoted word and
    // the second -z in the middle of a name.
    EXPECT_TRUE(findPassOperands("pgp \"c:\\a -zz\\f.txt\" c:\\my-zone").empty());
}

TEST(Redirection, OnlyAStandaloneOperatorBeforeTheLastWord)
{
    // A null target means that no redirection is expected and the line comes back unchanged. The
    // operator needs blanks on both sides, must stand outside quotes, needs text before it and
    // exactly one word after it. When it is split off, the blank before it stays in the text.
    struct Case { const char *line, *text; const char *target; bool append; } cases[] = {
        {"pgp -kvc > dump.tmp", "pgp -kvc ", "dump.tmp", false},
        {"echo #VelloraSeparator >> dump.tmp", "echo #VelloraSeparator ", "dump.tmp", true},
        {"del c:\\v\\vellora.bat > nul", "del c:\\v\\vellora.bat ", "nul", false},
        {"pgp c:\\d\\a>b.txt", "pgp c:\\d\\a>b.txt", nullptr, false},
        {"pgp c:\\d\\a >b.txt", "pgp c:\\d\\a >b.txt", nullptr, false},
        {"pgp \"c:\\x > y\"", "pgp \"c:\\x > y\"", nullptr, false},
        {"pgp c:\\a | more", "pgp c:\\a | more", nullptr, false},
        {"pgp > a b", "pgp > a b", nullptr, false},
        {"> x", "> x", nullptr, false},
    };
    for (const auto &c : cases) {
        const auto r = splitRedirection(c.line);
        EXPECT_EQ(r.text, c.text) << c.line;
        ASSERT_EQ(r.redirection.has_value(), c.target != nullptr) << c.line;
        if (c.target) {
            EXPECT_EQ(r.redirection->target, c.target);
            EXPECT_EQ(r.redirection->append, c.append);
        }
    }
}

TEST(Redirection, AFileNameHoldingTheOperatorStaysAName)
{
    // The existence test settles the doubtful case: "c:\data\a > b" is a known file, so the > is
    // part of its name. The same line with c instead of a names nothing, so b becomes the target.
    const std::set<std::string> files{"c:\\data\\a > b"};
    const FileTest exists = [&](std::string_view p) { return files.count(std::string(p)) > 0; };
    EXPECT_FALSE(splitRedirection("c:\\pgp\\pgp.exe c:\\data\\a > b", exists).redirection);
    EXPECT_TRUE(splitRedirection("c:\\pgp\\pgp.exe c:\\data\\c > b", exists).redirection);
}

TEST(SplitProgram, ShortestLeadingRunThatNamesAFile)
{
    // The finder answers with a native path for a known program and with an empty string
    // otherwise, which is how splitProgram tells when to try a longer run of words.
    const std::set<std::string> files{"c:\\my pgp\\pgp.exe", "c:\\p\"q\\pgp.exe", "c:\\pgp\\pgp.exe"};
    const ProgramFinder find = [&](std::string_view p) {
        return files.count(std::string(p)) ? "/native/" + std::string(p) : std::string();
    };
    // "c:\my" names no file, so the run grows to "c:\my pgp\pgp.exe" and -kc is left as the tail.
    // Quotes around the program stay in the program text. If no run names a file, the first word
    // is taken as the program and native stays empty.
    struct Case { const char *line, *program, *tail; bool found; } cases[] = {
        {"c:\\my pgp\\pgp.exe -kc", "c:\\my pgp\\pgp.exe", "-kc", true},
        {"c:\\p\"q\\pgp.exe -kv", "c:\\p\"q\\pgp.exe", "-kv", true},
        {"\"c:\\pgp\\pgp.exe\" -kv", "\"c:\\pgp\\pgp.exe\"", "-kv", true},
        {"c:\\pgp\\pgp.exe", "c:\\pgp\\pgp.exe", "", true},
        {"nosuch.exe a b", "nosuch.exe", "a b", false},
    };
    for (const auto &c : cases) {
        const auto p = splitProgram(c.line, find);
        EXPECT_EQ(p.program, c.program) << c.line;
        EXPECT_EQ(p.tail, c.tail) << c.line;
        EXPECT_EQ(!p.native.empty(), c.found) << c.line;
    }
    EXPECT_TRUE(isPgp("C:\\PGP\\PGP.EXE"));
    EXPECT_TRUE(isPgp("pgp"));
    EXPECT_FALSE(isPgp("c:\\pgp\\pgpx.exe"));
    EXPECT_TRUE(isCommandCom("COMMAND.COM"));
    EXPECT_TRUE(isBatch("VELLORA.BAT"));
}

// The lines the system writes into its batch files, with hostile names.
TEST(BatchLine, TheSystemsLineForms)
{
    using K = BatchLine;
    // Echo keeps the blank before its redirection, as the text is output, while Program and Del
    // drop it. A rem line is not searched for a redirection at all. Characters like % & ; $ ` | in
    // a path reach the text unchanged.
    struct Case { const char *raw; K::Kind kind; const char *text; const char *redirect; } cases[] = {
        {"@c:\\pgp\\pgp.exe -kc", K::Program, "c:\\pgp\\pgp.exe -kc", nullptr},
        {"@cls", K::Cls, "", nullptr},
        {"@c:\\pgp\\pgp.exe -kvc > dump.tmp", K::Program, "c:\\pgp\\pgp.exe -kvc", "dump.tmp"},
        {"@echo #VelloraSeparator >> dump.tmp", K::Echo, "#VelloraSeparator ", "dump.tmp"},
        {"@ren dump.tmp recip.tmp", K::Ren, "dump.tmp", nullptr},
        {"@del c:\\v %x% & y\\vellora.bat > nul", K::Del, "c:\\v %x% & y\\vellora.bat", "nul"},
        {"@del c:\\a;b$c`d`\\vellora.bat", K::Del, "c:\\a;b$c`d`\\vellora.bat", nullptr},
        {"@cd c:\\p g|x", K::Cd, "c:\\p g|x", nullptr},
        {"@C:", K::Drive, "", nullptr},
        {"@echo Type \"exit\" to return to Vellora...", K::Echo, "Type \"exit\" to return to Vellora...", nullptr},
        {"@command.com", K::Shell, "", nullptr},
        {"@pause", K::Pause, "", nullptr},
        {"  @ @echo off", K::EchoOff, "", nullptr},
        {"rem anything > x", K::Remark, "", nullptr},
        {"", K::Empty, "", nullptr},
    };
    for (const auto &c : cases) {
        const BatchLine l = parseBatchLine(c.raw);
        EXPECT_EQ(l.kind, c.kind) << c.raw;
        EXPECT_EQ(l.text, c.text) << c.raw;
        EXPECT_EQ(l.redirection ? l.redirection->target : std::string(), c.redirect ? c.redirect : "") << c.raw;
    }
    // Ren splits its operands over text and target. The leading @ sets quiet, and a drive letter
    // is stored in upper case.
    const BatchLine ren = parseBatchLine("@ren dump.tmp recip.tmp");
    EXPECT_EQ(ren.target, "recip.tmp");
    EXPECT_TRUE(ren.quiet);
    EXPECT_EQ(parseBatchLine("@d:").drive, 'D');
    EXPECT_FALSE(parseBatchLine("cls").quiet);
}

TEST(Channel, RoundTripCarriesAnyBytes)
{
    LaunchRequest r;
    // The values hold colons, digits and a zero byte because fields are written as
    // name:length:value; only the length may decide where a value ends. The pass phrase is built
    // with an explicit length of 7, otherwise it would stop at its zero byte.
    r.commandLine = "c:\\pgp\\pgp.exe -es c:\\a:b.txt \"bob\"";
    r.drive = 'D';
    r.directory = "d:\\x:1:y";
    r.showCmd = 7;
    r.title = "Pretty Good Privacy";
    r.closeOnExit = false;
    r.passPhrase = std::string("p:a\0ss\n", 7);
    const auto back = decodeRequest(encodeRequest(r));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->commandLine, r.commandLine);
    EXPECT_EQ(back->drive, 'D');
    EXPECT_EQ(back->directory, r.directory);
    EXPECT_EQ(back->showCmd, 7);
    EXPECT_EQ(back->title, r.title);
    EXPECT_FALSE(back->closeOnExit);
    EXPECT_EQ(back->passPhrase, r.passPhrase);

    r.passPhrase.reset();
    EXPECT_FALSE(decodeRequest(encodeRequest(r))->passPhrase);
    // These fail in turn for no content, a length of 5 with 3 bytes left, a length that is no
    // number, a missing value, no cmd field, and a show value that is no number.
    for (const char *bad : {"", "cmd:5:abc", "cmd:x:abc", "cmd:3", "title:1:x", "cmd:1:ashow:1:q"})
        EXPECT_FALSE(decodeRequest(bad)) << bad;
}

class PifTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("dosw-pif-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Fields that do not fit in size are left out, so the file keeps exactly the requested length
    // and a truncated PIF can be made. Both streams are temporaries that close at the end of their
    // statement, so the bytes can be read back at once.
    void writePif(const std::string &name, const std::string &title, unsigned char flags, std::size_t size = 545)
    {
        std::string bytes(size, '\0');
        std::string padded = title;
        padded.resize(kPifTitleLength, ' ');
        if (size > kPifTitleOffset + kPifTitleLength)
            bytes.replace(kPifTitleOffset, kPifTitleLength, padded);
        if (size > kPifFlagsOffset)
            bytes[kPifFlagsOffset] = char(flags);
        std::ofstream(dir / name, std::ios::binary) << bytes;
        std::ofstream(dir / "pgp.exe") << "";
    }
    fs::path dir;
};

TEST_F(PifTest, TitleAndCloseOnExitFromTheFileBesideTheProgram)
{
    // Only bit 0x10 decides; 0x01 is set in two cases to show that it changes nothing.
    struct Case { unsigned char flags; bool close; } cases[] = {{0x10, true}, {0x00, false}, {0x11, true}, {0x01, false}};
    for (const auto &c : cases) {
        // The upper-case name must be found beside the lower-case pgp.exe, on file systems that
        // tell the two apart as well.
        writePif("PGP.PIF", "Pretty Good Privacy", c.flags);
        const auto s = settingsFor((dir / "pgp.exe").string(), "c:\\pgp\\pgp.exe");
        EXPECT_EQ(s.title, "Pretty Good Privacy");
        EXPECT_EQ(s.closeOnExit, c.close) << int(c.flags);
    }
    writePif("pgp.pif", "Exactly thirty characters long", 0);
    EXPECT_EQ(readPif((dir / "pgp.pif").string())->title, "Exactly thirty characters long");
}

TEST_F(PifTest, WithoutAUsablePifTheProgramsNameAndClose)
{
    writePif("pgp.pif", "Short", 0, 50); // too short to hold the flags
    // The title falls back to the last part of the DOS path, and closeOnExit to true, although
    // writePif was passed 0 for the flags.
    const auto s = settingsFor((dir / "pgp.exe").string(), "c:\\pgp\\pgp.exe");
    EXPECT_EQ(s.title, "pgp.exe");
    EXPECT_TRUE(s.closeOnExit);
    fs::remove(dir / "pgp.pif");
    EXPECT_EQ(pifBeside((dir / "pgp.exe").string()), "");
}

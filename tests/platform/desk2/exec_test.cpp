// WinExec: which programs start where, how their arguments arrive, what the log says.
// The test runs from a copy of itself in a private program directory, so that the
// windowed programs found there are stand-ins that report how they were started.
#include "platform/exec/exec.h"
#include "platform/help/help.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace platform::exec;

namespace {

std::string root;

// A stand-in program: writes its pid, then one argument per line, then $DESK2_MARK.
void writeStandIn(const std::string &path, const std::string &report)
{
    // The report is written under another name and then renamed, so reported() cannot see it half
    // finished. mv has its full path because one test replaces PATH. The stream is a temporary
    // that closes at the end of the statement, so the script is complete before it is made
    // executable.
    std::ofstream(path) << "#!/bin/sh\n"
                           "{ echo $$; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; echo \"mark=$DESK2_MARK\"; } > "
                        << report << ".tmp && /bin/mv " << report << ".tmp " << report << "\n";
    ::chmod(path.c_str(), 0755);
}

// A started program runs on its own, so its report has to be waited for. The result is the pid,
// the arguments and the mark line, or nothing if no report came; callers check the size before
// they use the ends.
std::vector<std::string> reported(const std::string &report)
{
    std::vector<std::string> lines;
    if (!desk2::eventually([&] { return std::filesystem::exists(report); }))
        return lines;
    std::istringstream in(desk2::readFile(report));
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    // Without this the next call could return at once with the report of an earlier start.
    std::filesystem::remove(report);
    return lines;
}

TEST(Exec, SplitsTheCommandLine)
{
    // Blanks before the program and between it and the tail are dropped, but the tail itself is
    // kept exactly, down to its last blank.
    auto c = splitCommandLine("  vellrx.exe   /km  x ");
    EXPECT_EQ(c.program, "vellrx.exe");
    EXPECT_EQ(c.tail, "/km  x ");
    c = splitCommandLine("clipbrd.exe");
    EXPECT_EQ(c.program, "clipbrd.exe");
    EXPECT_EQ(c.tail, "");

    struct Case { const char *tail; std::vector<std::string> args; };
    // Quotes group and vanish, even inside a word: x"y z"w becomes xy zw. An empty pair is still
    // one empty argument, and a quote left open runs to the end.
    const Case cases[] = {
        { "", {} },
        { "  ", {} },
        { "/km", { "/km" } },
        { "a  b\tc", { "a", "b", "c" } },
        { "\"c:\\my files\\x.txt\" #context-302", { "c:\\my files\\x.txt", "#context-302" } },
        { "x\"y z\"w", { "xy zw" } },
        { "\"\"", { "" } },
        { "\"open ended", { "open ended" } },
    };
    for (const Case &k : cases)
        EXPECT_EQ(splitArguments(k.tail), k.args) << k.tail;
}

TEST(Exec, MasksThePassPhrase)
{
    struct Case { const char *line, *masked; };
    // The phrase may itself contain quotes, so its end can be in doubt, and then more is hidden
    // rather than less. In -z "a" b" -u "Bob" the phrase ends at the quote before -u, but in -z
    // "a" b nothing marks an end and b is hidden too. A -z inside a path or inside quotes is no
    // option and changes nothing.
    const Case cases[] = {
        { "c:\\pgp\\pgp.exe -sta c:\\a.txt -z \"my secret\"", "c:\\pgp\\pgp.exe -sta c:\\a.txt -z \"***\"" },
        { "pgp.exe -zsecret -sta f", "pgp.exe -z \"***\" -sta f" },
        { "pgp.exe -z\"two words\" +batchmode", "pgp.exe -z \"***\" +batchmode" },
        // What follows the closing quote may still be part of the phrase: hidden too.
        { "pgp.exe -c -z \"a\" b", "pgp.exe -c -z \"***\"" },
        { "pgp.exe -z bare f", "pgp.exe -z \"***\" f" },
        // Quotes inside an unquoted phrase group as the program groups them.
        { "pgp.exe -zse\"cr et\" f", "pgp.exe -z \"***\" f" },
        { "pgp.exe -e f \"Bob\" -z \"a\"b\"", "pgp.exe -e f \"Bob\" -z \"***\"" },
        { "pgp.exe -z \"\"", "pgp.exe -z \"***\"" },
        { "pgp.exe -kv", "pgp.exe -kv" },
        { "pgp.exe c:\\my-zone\\f.txt", "pgp.exe c:\\my-zone\\f.txt" },
        { "pgp.exe \"c:\\a -zz\\f.txt\" -ka", "pgp.exe \"c:\\a -zz\\f.txt\" -ka" },
        { "pgp.exe -z", "pgp.exe -z" },
        { "pgp.exe  -s   f  -z \"p\"  +batchmode", "pgp.exe  -s   f  -z \"***\"  +batchmode" },
        // Quotes and blanks inside the pass phrase never leak, a user ID after it stays.
        { "pgp.exe -sa f -z \"pass\" -u \"Bob <b@x>\"", "pgp.exe -sa f -z \"***\" -u \"Bob <b@x>\"" },
        { "pgp.exe -sa f -z \"a\" b\" -u \"Bob\"", "pgp.exe -sa f -z \"***\" -u \"Bob\"" },
        { "pgp.exe -c f -z \"a\" b\" c\"", "pgp.exe -c f -z \"***\"" },
        { "pgp.exe -c f -z \"a -b\"", "pgp.exe -c f -z \"***\"" },
        { "pgp.exe -c f -Z \"upper\"", "pgp.exe -c f -Z \"***\"" },
    };
    for (const Case &k : cases)
        EXPECT_EQ(maskSecrets(k.line), k.masked) << k.line;
}

TEST(Exec, NoPassPhraseLeaksFromTheLinesTheSystemBuilds)
{
    // Each phrase is put between quotes as it is, without escaping, so the quotes and option-like
    // words inside it land in the line unchanged.
    const char *phrases[] = { "open sesame", "quo\"te", "two\" \"quotes", "tr\"ail ", "  lead",
                              "dash -x +y", "semi;colon&amp", "a\" b\" c\" d", "\\back\\" };
    for (const char *phrase : phrases) {
        // Each phrase is tried at the end of the line and again before a user ID, since finding
        // its end differs: quo"te must vanish whole in both, and in the second -u with its value
        // must stay.
        for (const std::string &line : {
                 "c:\\pgp\\pgp.exe -cwa c:\\a.txt -z \"" + std::string(phrase) + "\"",
                 "c:\\pgp\\pgp.exe -sat c:\\a.txt -z \"" + std::string(phrase) + "\" -u \"Bob <b@x.org>\"" }) {
            std::string masked = maskSecrets(line);
            EXPECT_EQ(masked.find(phrase), std::string::npos) << masked;
            EXPECT_TRUE(masked.starts_with("c:\\pgp\\pgp.exe -")) << masked;
            if (line.ends_with("org>\""))
                EXPECT_TRUE(masked.ends_with(" -z \"***\" -u \"Bob <b@x.org>\"")) << masked;
            else
                EXPECT_TRUE(masked.ends_with("c:\\a.txt -z \"***\"")) << masked;
        }
    }
}

TEST(Exec, StartsWindowedProgramsFromTheProgramDirectory)
{
    std::string report = root + "/report";
    writeStandIn(root + "/prog/vellrx", report);
    ::setenv("DESK2_MARK", "passed through", 1);
    struct Case { const char *line; std::vector<std::string> args; };
    // Case, the .exe ending and the directory C:\VELLORA make no difference; all four lines must
    // reach the one file vellrx in the program directory.
    const Case cases[] = {
        { "vellrx.exe /km", { "/km" } },
        { "VELLRX.EXE /pc", { "/pc" } },
        { "vellrx /pg", { "/pg" } },
        { "C:\\VELLORA\\Vellrx.Exe a \"b c\" d", { "a", "b c", "d" } },
    };
    for (const Case &k : cases) {
        unsigned r = winExec(k.line);
        EXPECT_GT(r, 31u) << k.line;
        auto lines = reported(report);
        ASSERT_FALSE(lines.empty()) << k.line;
        EXPECT_EQ(lines.front(), std::to_string(lastStartedPid())) << k.line;
        EXPECT_EQ(lines.back(), "mark=passed through");
        // The first and last lines are the pid and the mark; what lies between them are the
        // arguments.
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end() - 1), k.args) << k.line;
    }
    std::filesystem::remove(root + "/prog/vellrx");
}

TEST(Exec, FallsBackToPathAndAnswersTwoWhenMissing)
{
    std::string report = root + "/report";
    std::filesystem::create_directories(root + "/path");
    writeStandIn(root + "/path/clipbrd", report);
    // Copied into a string because setenv may invalidate the pointer that getenv returned. PATH
    // then begins with a directory that is not there, so the search has to go on to the second.
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (root + "/empty:" + root + "/path").c_str(), 1);
    EXPECT_GT(winExec("clipbrd.exe"), 31u);
    auto lines = reported(report);
    // With no arguments just the pid and the mark are reported.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::to_string(lastStartedPid()));

    // Not in the program directory, not on PATH; a name that only looks like ours.
    pid_t before = lastStartedPid();
    // By the WinExec convention results above 31 mean success and 2 means file not found. An empty
    // line gives 2 as well, and none of these failures may change the last pid.
    EXPECT_EQ(winExec("winhelp.exe c:\\x.hlp"), 2u);
    EXPECT_EQ(winExec("vellrx2.exe"), 2u);
    EXPECT_EQ(winExec(""), 2u);
    EXPECT_EQ(lastStartedPid(), before);
    ::setenv("PATH", oldPath.c_str(), 1);
}

TEST(Exec, LogsEachStartWithThePassPhraseHidden)
{
    std::string log = root + "/log";
    ::setenv("VELLORA_LOG", log.c_str(), 1);
    writeStandIn(root + "/prog/winhelp", root + "/report");
    winExec("winhelp.exe c:\\vellora\\VELLORA.HLP #context-302");
    // The report is not examined, but waiting for it keeps a late one from reaching the next test,
    // which uses the same path.
    reported(root + "/report");
    // The results of these two calls are ignored; only their log lines count, one for the quoted
    // phrase and one for the phrase joined to -z.
    winExec("c:\\pgp\\pgp.exe -sta c:\\doc.txt -z \"open sesame\"");
    winExec("c:\\pgp\\pgp.exe -zsesame -kv");
    ::unsetenv("VELLORA_LOG");
    std::string text = desk2::readFile(log);
    EXPECT_EQ(text, "exec winhelp.exe c:\\vellora\\VELLORA.HLP #context-302\n"
                    "exec c:\\pgp\\pgp.exe -sta c:\\doc.txt -z \"***\"\n"
                    "exec c:\\pgp\\pgp.exe -z \"***\" -kv\n");
    EXPECT_EQ(text.find("sesame"), std::string::npos);
    std::filesystem::remove(root + "/prog/winhelp");
}

TEST(Help, StartsTheViewerOnTheDocumentAndAnchor)
{
    std::string prog = root + "/prog";
    std::string report = root + "/report";
    std::string log = root + "/help.log";
    writeStandIn(prog + "/winhelp", report);
    // Installed under its lower-case name; asked for in capitals.
    std::ofstream(prog + "/vellora.hlp") << "<html></html>";
    std::ofstream(prog + "/WINHELP.HLP") << "<html></html>";
    std::filesystem::create_directories(root + "/home/docs");
    std::ofstream(root + "/home/docs/my help.hlp") << "<html></html>";
    ::setenv("VELLORA_LOG", log.c_str(), 1);

    using namespace platform::help;
    struct Case { const char *file; unsigned command; unsigned long data; std::vector<std::string> args; };
    // A context number becomes the anchor #context-302, the index becomes #contents, and help on
    // help gets no anchor. The last case also shows a path with a blank arriving as one argument.
    const Case cases[] = {
        { "VELLORA.HLP", HelpContext, 302, { prog + "/vellora.hlp", "#context-302" } },
        { "VELLORA.HLP", HelpIndex, 0, { prog + "/vellora.hlp", "#contents" } },
        { "WINHELP.HLP", HelpHelpOnHelp, 0, { prog + "/WINHELP.HLP" } },
        { "c:\\DOCS\\My Help.hlp", HelpContext, 300, { root + "/home/docs/my help.hlp", "#context-300" } },
    };
    for (const Case &k : cases) {
        EXPECT_TRUE(winHelp(k.file, k.command, k.data)) << k.file;
        auto lines = reported(report);
        // At least the pid and the mark must be there, or the range cut out of the lines below
        // would be invalid.
        ASSERT_GE(lines.size(), 2u) << k.file;
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end() - 1), k.args) << k.file;
    }
    ::unsetenv("VELLORA_LOG");
    // Only the first entry is compared; it shows that the viewer is started through the same log
    // as winExec, with the path already resolved to its lower-case name.
    std::istringstream logged(desk2::readFile(log));
    std::string first;
    std::getline(logged, first);
    EXPECT_EQ(first, "exec winhelp.exe " + prog + "/vellora.hlp #context-302");

    std::filesystem::remove(prog + "/winhelp");
    EXPECT_FALSE(winHelp("VELLORA.HLP", HelpContext, 302)); // no viewer to start
}

} // namespace

// Runs twice: the first pass prepares the private tree and replaces itself with the copy, and the
// second, told apart by DESK2_RELOCATED, runs the tests.
int main(int argc, char **argv)
{
    // Run from a copy in a private program directory (see above).
    if (!std::getenv("DESK2_RELOCATED")) {
        root = desk2::isolate();
        std::filesystem::create_directories(root + "/prog");
        std::string copy = root + "/prog/exec_test";
        // On Linux this link leads to the running program whatever argv[0] or the working
        // directory say.
        std::filesystem::copy_file("/proc/self/exe", copy);
        ::setenv("DESK2_RELOCATED", root.c_str(), 1);
        ::execv(copy.c_str(), argv);
        // Reached only if execv failed, since on success it does not return.
        return 1;
    }
    // The new program image starts with an empty root, so the path is handed over in the
    // environment.
    root = std::getenv("DESK2_RELOCATED");
    ::testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    // The tree holds the running copy too; Linux allows that, as the file's contents last until
    // the process ends.
    std::filesystem::remove_all(root);
    return result;
}

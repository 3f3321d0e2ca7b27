// The winhelp program as other programs meet it: registered under its title,
// closed by request, ending with a script, refusing a missing file.
#include "platform/windows/windows.h"
#include "testenv.h"

#include <gtest/gtest.h>

using namespace platform::windows;

namespace {

// Set by main before the tests run; they keep their scripts and logs in it.
std::string root;
// The variable has to be set before the tests start, as it is read without a fallback.
std::string programDir() { return std::getenv("VELLORA_PROGRAM_DIR"); }

TEST(Winhelp, RegistersItsWindowAndClosesOnRequest)
{
    desk2::Child viewer({ programDir() + "/winhelp", programDir() + "/VELLORA.HLP", "#context-302" });
    // The pid ties the wait to this viewer, so it can end early if the program dies before showing
    // its window.
    ASSERT_TRUE(waitForTitle("Vellora Help", true, viewer.pid(), 60000));
    Hwnd hwnd = findWindow("Vellora Help");
    EXPECT_EQ(windowProcess(hwnd), viewer.pid());
    ASSERT_TRUE(postClose(hwnd));
    auto status = viewer.wait(60000);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_EQ(findWindow("Vellora Help"), 0u);
}

TEST(Winhelp, EndsWithTheScript)
{
    std::string script = root + "/empty.script";
    // Creates the file with nothing in it; the temporary stream closes it before the viewer
    // starts.
    std::ofstream(script).flush();
    ::setenv("VELLORA_SCRIPT", script.c_str(), 1);
    // The child took its copy of the environment when it was forked, so the variable can be
    // removed right after without affecting it.
    desk2::Child viewer({ programDir() + "/winhelp", programDir() + "/WINHELP.HLP" });
    ::unsetenv("VELLORA_SCRIPT");
    // No close is requested here, so the program has to end by itself.
    auto status = viewer.wait(60000);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

TEST(Winhelp, AMissingFileIsReported)
{
    std::string script = root + "/empty.script";
    std::string log = root + "/missing.log";
    std::ofstream(script).flush();
    ::setenv("VELLORA_SCRIPT", script.c_str(), 1);
    ::setenv("VELLORA_LOG", log.c_str(), 1);
    desk2::Child viewer({ programDir() + "/winhelp", root + "/NOSUCH.HLP", "#context-301" });
    ::unsetenv("VELLORA_SCRIPT");
    ::unsetenv("VELLORA_LOG");
    // The log is read only after the program has ended, so it is complete by then.
    auto status = viewer.wait(60000);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1);
    std::string text = desk2::readFile(log);
    // The logged box holds the title, the message with the full path, its kind, and the button
    // with the answer given.
    EXPECT_NE(text.find("box Vellora Help|Cannot open the help file " + root + "/NOSUCH.HLP.|stop|OK -> OK"),
              std::string::npos)
        << text;
}

} // namespace

int main(int argc, char **argv)
{
    root = desk2::isolate();
    ::testing::InitGoogleTest(&argc, argv);
    // The result is kept so that removing the directory afterwards does not change the exit
    // status.
    int result = RUN_ALL_TESTS();
    std::filesystem::remove_all(root);
    return result;
}

// The six dictionaries as shipped: their format, and the pass phrase check over them.
#include "fixture.h"

#include <set>

namespace {

// The order matters: the dictionary numbers and the `enabled` flags in the password test are
// indices into this list.
const std::vector<std::string> kFiles = {"computer.dct", "literate.dct", "misc.dct",
                                         "names.dct", "personal.dct", "places.dct"};

// Binary mode keeps the CR LF pairs visible to the format checks. A file that can't be opened
// gives an empty string, which those checks then report.
std::string shipped(const std::string &name)
{
    std::ifstream f(std::string(VELLORA_DICTIONARIES) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST(ShippedDictionaries, OneLowerCaseWordPerLine)
{
    for (const std::string &name : kFiles) {
        SCOPED_TRACE(name);
        const std::string data = shipped(name);
        EXPECT_LT(data.size(), 1536u * 1024);
        if (name == "personal.dct") {
            // The user's own words: none yet, only the header (16 bytes at least, so
            // that the distribution's compressor takes it whole).
            EXPECT_EQ(data, "#vellora-personal\r\n");
            continue;
        }
        ASSERT_FALSE(data.empty());
        // The loop below depends on this: with CR LF at the very end, the search for a line end
        // succeeds for every line.
        ASSERT_EQ(data.substr(data.size() - 2), "\r\n");
        std::set<std::string> words;
        std::size_t lines = 0;
        for (std::size_t pos = 0; pos < data.size(); ++lines) {
            const std::size_t end = data.find("\r\n", pos);
            ASSERT_NE(end, std::string::npos);
            const std::string line = data.substr(pos, end - pos);
            pos = end + 2;
            ASSERT_FALSE(line.empty());
            // Only the first line may be a header. The `continue` still runs the loop's ++lines,
            // so the next line is checked as a word.
            if (lines == 0) {
                // The source, as one comment word.
                EXPECT_EQ(line.front(), '#');
                EXPECT_EQ(line.find_first_of(" \t"), std::string::npos);
                continue;
            }
            for (char c : line)
                ASSERT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) << line;
            // A set refuses a second copy, so a repeated word is caught wherever in the file it
            // stands.
            ASSERT_TRUE(words.insert(line).second) << "twice: " << line;
        }
        EXPECT_GT(words.size(), 100u);
    }
}

class ShippedCheck : public KitTest {};

TEST_F(ShippedCheck, CommonPasswordsAreFoundInTheirDictionary)
{
    for (const std::string &name : kFiles)
        write("c/prog/" + name, shipped(name));
    std::vector<std::string> paths;
    for (const std::string &name : kFiles)
        paths.push_back("c:\\prog\\" + name);
    // These pointers refer to the strings in `paths`, so `paths` must be complete before they are
    // taken and must not change while they are in use.
    std::vector<const char *> files;
    for (const std::string &p : paths)
        files.push_back(p.c_str());

    struct Case { const char *password; int dictionary; }; // -1: in none of them
    const Case cases[] = {{"Keyring", 0}, {"ZEBRA", 1}, {"letmein", 2}, {"Aaron", 3},
                          {"paris", 5}, {"Tokyo", 5}, {"Xq7vLp2w9Zt", -1},
                          {"miscfiles", -1}}; // a header is no word
    for (const Case &c : cases) {
        SCOPED_TRACE(c.password);
        int16_t enabled[6] = {1, 1, 1, 1, 1, 1};
        // For a word that should be found, only its own dictionary is switched on, so a hit in
        // another file can't make the case pass. For -1 all six stay on.
        if (c.dictionary >= 0) {
            std::fill(std::begin(enabled), std::end(enabled), int16_t(0));
            enabled[c.dictionary] = 1;
        }
        script({"box No"});
        const bool found = c.dictionary >= 0;
        // The count passed last agrees with the flags set, 1 or 6. A hit shows one box, answered
        // No by the script, and gives 2; no hit gives 1 and logs nothing. "ZEBRA" against
        // lower-case files shows that letter case is ignored.
        EXPECT_EQ(_CheckPassword(enabled, files.data(), c.password, found ? 1 : 6), found ? 2 : 1);
        EXPECT_EQ(log().size(), found ? 1u : 0u);
    }
}

} // namespace

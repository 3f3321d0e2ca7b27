/*
 * Tests the dictionary functions at two levels: the exported calls, run on small files in the
 * fixture's private world, and the word scanner in kit, run directly on strings. Message boxes are
 * answered from a list given to script() before the call, and the log then shows which boxes
 * appeared. That log matters because a result alone can be ambiguous: a pass phrase check gives 1
 * both when nothing was found and when the user chose to continue.
 */
#include "fixture.h"

#include <cstring>

namespace {

class Dictionary : public KitTest {
protected:
    // The dictionaries are passed by bare name, so _GoHome() must make the program directory
    // current first. places.dct has no final line end, which makes "london" a word that stops at
    // the end of the file.
    void SetUp() override
    {
        KitTest::SetUp();
        write("c/prog/misc.dct", "secret\r\nletmein\r\n# common words\r\nzebra\r\n");
        write("c/prog/names.dct", "alice\r\nbob\r\n");
        write("c/prog/places.dct", "paris\r\nlondon");
        ASSERT_EQ(_GoHome(), 0);
    }

    // enabled and files run in parallel, and the count passed is the number of entries equal to 1,
    // not the length of the arrays. With {1, 0, 1} it is 2, yet the third file is still opened.
    int check(const char *password, std::vector<int16_t> enabled, std::vector<const char *> files)
    {
        int16_t count = 0;
        for (int16_t e : enabled)
            count = static_cast<int16_t>(count + (e == 1));
        return _CheckPassword(enabled.data(), files.data(), password, count);
    }
};

TEST_F(Dictionary, CheckFindsWholeWordsWithoutRegardToCase)
{
    struct Case {
        const char *password;
        bool common;
    };
    const Case cases[] = {
        {"secret", true}, {"SeCrEt", true}, {"LONDON", true}, {"bob", true},
        // Words of a comment line count; the '#' word itself does not.
        {"common", true}, {"words", true}, {"#", false},
        {"secret word", false}, {"secre", false}, {"secrets", false}, {"", false},
    };
    for (const Case &c : cases) {
        // The answer is set up for each password, but a word that is not common must leave it
        // unused: the result is then 1 and the log stays empty.
        script({"box No"});
        const int result = check(c.password, {1, 1, 1}, {"misc.dct", "names.dct", "places.dct"});
        EXPECT_EQ(result, c.common ? 2 : 1) << c.password;
        std::vector<std::string> expected;
        if (c.common)
            expected.push_back("box Vellora|This password is commonly used !\\nDo you want to "
                               "continue ?|question|YesNo -> No");
        EXPECT_EQ(log(), expected) << c.password;
        std::error_code ec;
        // Each case compares the whole log, so the boxes of the previous one must go. The error
        // code overload keeps a failed removal from throwing.
        fs::remove(at("log.txt"), ec);
    }
    script({"box Yes"});
    EXPECT_EQ(check("Zebra", {1, 0, 0}, {"misc.dct", "names.dct", "places.dct"}), 1);
    // The result 1 would also come from a word that was not found; the single log line proves the
    // box was shown.
    EXPECT_EQ(log().size(), 1u);
}

TEST_F(Dictionary, OnlyEnabledDictionariesAreOpened)
{
    // The second is disabled and does not even exist: it is never looked at.
    script({"box No"});
    EXPECT_EQ(check("paris", {1, 0, 1}, {"misc.dct", "missing.dct", "places.dct"}), 2);
    EXPECT_EQ(log(), std::vector<std::string>{"box Vellora|This password is commonly used !\\nDo you "
                                              "want to continue ?|question|YesNo -> No"});
}

TEST_F(Dictionary, MissingDictionaryAsksToContinue)
{
    script({"box Yes"});
    // Yes accepts the pass phrase without the later dictionaries.
    EXPECT_EQ(check("paris", {1, 1, 1}, {"misc.dct", "gone.dct", "places.dct"}), 1);
    EXPECT_EQ(log(), (std::vector<std::string>{
                         "box Vellora|Error : can't open \"gone.dct\" !\\nDo you want to continue "
                         "?|question|YesNo -> Yes"}));
    script({"box No"});
    // No at a missing dictionary gives 2, the same result as No for a common word.
    EXPECT_EQ(check("x", {1}, {"gone.dct"}), 2);
}

TEST_F(Dictionary, LongWordsAreWholeWords)
{
    const std::string longWord(300, 'q');
    write("c/prog/long.dct", longWord + "\r\n" + std::string(255, 'r') + "\r\n");
    script({"box No", "box No"});
    // The file holds 300 q's, so 255 of them must not match, whether taken from the front or, as
    // in the next check, from the back (300 - 45 = 255). A reader that cut words at 255 characters
    // would find them and give 2.
    EXPECT_EQ(check(std::string(255, 'q').c_str(), {1}, {"long.dct"}), 1);
    EXPECT_EQ(check(longWord.substr(45).c_str(), {1}, {"long.dct"}), 1);
    EXPECT_EQ(check(longWord.c_str(), {1}, {"long.dct"}), 2);
    EXPECT_EQ(check(std::string(255, 'R').c_str(), {1}, {"long.dct"}), 2);
}

TEST_F(Dictionary, LargeDictionariesAreReadThrough)
{
    // Words across every buffer boundary, and one word longer than any buffer.
    std::string words;
    // Every third number is followed by a blank instead of a line end, so the file starts "w0 w1",
    // "w2", "w3 w4" and some lines hold two words.
    for (int i = 0; i < 40000; ++i)
        words += "w" + std::to_string(i) + (i % 3 ? "\r\n" : " ");
    const std::string giant(200000, 'g');
    write("c/prog/big.dct", words + giant + "\r\nzebra");
    script({});
    // The steps of 997 run from 0 to 39880, which is 41 words. Each result is 1 whether the word
    // was found or not, so the log count below is what shows that they were found.
    for (int i = 0; i < 40000; i += 997)
        EXPECT_EQ(check(("W" + std::to_string(i)).c_str(), {1}, {"big.dct"}), 1) << i; // Yes by default
    EXPECT_EQ(log().size(), 42u); // 41 boxes and "script ended"
    // One No for each of the three words that exist. w40000 is one past the last number and
    // giant.substr(1) is one character short, so those two get no box and give 1.
    script({"box No", "box No", "box No"});
    EXPECT_EQ(check("w39999", {1}, {"big.dct"}), 2);
    EXPECT_EQ(check(giant.c_str(), {1}, {"big.dct"}), 2);
    EXPECT_EQ(check("ZEBRA", {1}, {"big.dct"}), 2);
    EXPECT_EQ(check("w40000", {1}, {"big.dct"}), 1);
    EXPECT_EQ(check(giant.substr(1).c_str(), {1}, {"big.dct"}), 1);
}

TEST(DictionaryReaders, WordScanner)
{
    // Every position, every separator, and the end of the data without a line end.
    const std::string words[] = {"a", "ab", "abcdefghijklmnopqrstuvwxyz0123456789", "X1"};
    const char separators[] = {' ', '\t', '\n', '\r', '\v', '\f'};
    for (const std::string &w : words) {
        // The growing pad moves the word through 40 start positions, so a scanner that works on
        // blocks meets it at different offsets within a block.
        for (std::size_t pad = 0; pad < 40; ++pad) {
            for (char sep : separators) {
                std::string data = std::string(pad, 'z') + sep + w;
                EXPECT_TRUE(kit::containsWord(data, kit::toUpper(w))) << pad;
                EXPECT_TRUE(kit::containsWord(data + sep + "zz", kit::toUpper(w))) << pad;
                EXPECT_FALSE(kit::containsWord(data + "z", kit::toUpper(w))) << pad;
                // With no pad the glued string would be the word itself and would rightly be
                // found.
                if (pad > 0) {
                    EXPECT_FALSE(kit::containsWord(std::string(pad, 'z') + w + sep, kit::toUpper(w)))
                        << pad;
                }
                EXPECT_FALSE(kit::containsWord(std::string(pad, 'z') + sep + "#" + w, "#" + kit::toUpper(w)));
            }
        }
    }
    EXPECT_TRUE(kit::containsWord("MiXeD", "MIXED"));
    // Each of these pairs differs only in bit 0x20, just as 'A' and 'a' do, so folding case by
    // masking that bit would match them wrongly.
    EXPECT_FALSE(kit::containsWord("@", "`")); // not letters: compared exactly
    EXPECT_FALSE(kit::containsWord("[", "{"));
}

TEST_F(Dictionary, SearchWord)
{
    write("c/prog/misc.dct", "Secret\r\n# comment words\r\nlast");
    struct Case {
        const char *word;
        int found;
        const char *lowered;
    };
    // Whole lines are compared, so "secre" does not find "secret", and a '#' line is not found
    // even when given in full. The caller's buffer comes back lower-cased whether or not the word
    // was found.
    const Case cases[] = {
        {"SECRET", 1, "secret"}, {"last", 1, "last"}, {"comment", 0, "comment"},
        {"# comment words", 0, "# comment words"}, {"secre", 0, "secre"}, {"", 0, ""},
    };
    for (const Case &c : cases) {
        char word[256];
        std::strcpy(word, c.word);
        EXPECT_EQ(_SearchWord(word, "misc.dct"), c.found) << c.word;
        EXPECT_STREQ(word, c.lowered);
    }
    script({"box OK"});
    char word[256] = "x";
    // A missing dictionary gives 0, as a word not found does; the box tells them apart.
    EXPECT_EQ(_SearchWord(word, "gone.dct"), 0);
    EXPECT_EQ(log(), std::vector<std::string>{"box Error|Error : can't open \"gone.dct\" !|stop|OK -> OK"});
}

TEST_F(Dictionary, DeleteWord)
{
    write("c/prog/misc.dct", "Alpha\r\nbeta\r\n# Keep Me\r\nbeta\r\ngamma");
    script({"box Yes", "box OK"});
    EXPECT_EQ(_DeleteWord("beta", "misc.dct"), 1);
    // Deleting rewrites the whole file: both beta lines go, the others are lower-cased, comments
    // included, and gamma gains the line end it lacked.
    EXPECT_EQ(read("c/prog/misc.dct"), "alpha\r\n# keep me\r\ngamma\r\n");
    EXPECT_EQ(log(), (std::vector<std::string>{
                         "box Delete a Word|Are you sure you want to delete this word ?|question|YesNo -> Yes",
                         "box Delete a Word|Word deleted successfully.|information|OK -> OK"}));
    // No leftover temporary file.
    std::size_t files = 0;
    for (auto &e : fs::directory_iterator(at("c/prog")))
        files += e.path().filename().string().rfind("misc.dct", 0) == 0;
    EXPECT_EQ(files, 1u);

    script({"box No"});
    // Answering No gives 7 and leaves the file as it was.
    EXPECT_EQ(_DeleteWord("gamma", "misc.dct"), 7);
    EXPECT_EQ(read("c/prog/misc.dct"), "alpha\r\n# keep me\r\ngamma\r\n");

    script({"box OK"});
    _DeleteWord("x", "gone.dct");
    EXPECT_EQ(log(), std::vector<std::string>{"box Error|Error : can't open \"gone.dct\" !|stop|OK -> OK"});
    EXPECT_FALSE(exists("c/prog/gone.dct"));

    // Lines longer than 255 characters stay whole.
    const std::string longLine(400, 'k');
    write("c/prog/misc.dct", longLine + "\nkill\n");
    script({"box Yes", "box OK"});
    _DeleteWord("kill", "misc.dct");
    // The long line came in with a bare line feed and goes out with CR LF.
    EXPECT_EQ(read("c/prog/misc.dct"), longLine + "\r\n");
}

} // namespace

/*
 * Covers the way from a key listing to the recipients a user types. kit::recipientList turns
 * listing text into one user ID per line, and the first tests check it on strings alone. The later
 * ones put such a list at c/prog/recip.lst, where _ExpandID compares typed text with it and
 * _UpdateRL tries to renew it. Directories standing in the place of files force the failures in
 * which text and list must stay as they were.
 */
#include "fixture.h"

#include <cstring>

namespace {

// Builds a key line with the user ID where the parser expects it: after "pub" come 2 blanks, 13
// characters of size and key ID, a blank, 10 of date and a blank, which makes 27. With "pub@"
// everything moves one column to the right.
std::string pubLine(const std::string &userId, const char *type = "pub")
{
    return std::string(type) + "  1024/5A2D3E4F 1996/03/04 " + userId;
}

TEST(RecipientList, FromListing)
{
    struct Case {
        const char *what;
        std::string listing;
        std::string list;
    };
    const std::string longId(300, 'x');
    // A key gives at most one entry, taken from its pub line. The indented lines below it are
    // further IDs, so "Gone" does not step in when the pub line carries the revocation mark.
    // Entries end in CR LF whatever line ends the listing has.
    const Case cases[] = {
        {"the user ID after the 27 columns",
         "Key ring: 'c:\\pgp\\pubring.pgp'\nType bits/keyID    Date       User ID\n" +
             pubLine("Key Holder (work)") + "\n1 matching key found.\n",
         "Key Holder (work)\r\n"},
        {"only the first of three user IDs",
         pubLine("First <f@x>") + "\n                              Second <s@x>\n"
                                  "                              Third <t@x>\n",
         "First <f@x>\r\n"},
        {"CR LF listing, no line end at the end",
         pubLine("A <a@x>") + "\r\n" + pubLine("B <b@x>"), "A <a@x>\r\nB <b@x>\r\n"},
        {"revoked and disabled keys stay out",
         pubLine("*** KEY REVOKED ***") + "\n                              Gone <g@x>\n" +
             pubLine("Off <o@x>", "pub@") + "\n" + pubLine("On <o@x>") + "\n",
         "On <o@x>\r\n"},
        {"a pub line too short for a user ID", "pub  1024/5A2D3E4F\n" + pubLine("Next") + "\npub",
         "Next\r\n"},
        {"words inside a pub line are not looked at", pubLine("Mr pub Smith") + "\n", "Mr pub Smith\r\n"},
        {"a user ID of any length, whole", pubLine(longId) + "\n", longId + "\r\n"},
        {"no keys", "Key ring: 'c:\\pgp\\pubring.pgp'\n0 matching keys found.\n", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(kit::recipientList(c.listing), c.list) << c.what;
}

TEST(RecipientList, RepeatsAreDroppedWithinBlocksOf96Lines)
{
    // Two long IDs that differ only after character 79 are both kept.
    const std::string a = std::string(80, 'k') + "a", b = std::string(80, 'k') + "b";
    std::string listing = pubLine(a) + "\n" + pubLine(b) + "\n" + pubLine(a) + "\n";
    // The loop adds U2 to U95, 94 names, so with a and b the list has 96 entries once the repeated
    // a is dropped. The a appended after the loop thus becomes entry 97, index 96.
    for (int i = 2; i < 96; ++i)
        listing += pubLine("U" + std::to_string(i)) + "\n";
    listing += pubLine(a) + "\n"; // the memory started afresh at line 97

    const std::string list = kit::recipientList(listing);
    std::vector<std::string> lines;
    for (std::size_t pos = 0; pos < list.size();) {
        const std::size_t end = list.find("\r\n", pos);
        lines.push_back(list.substr(pos, end - pos));
        pos = end + 2;
    }
    // Fatal on purpose: the checks below index up to lines[96].
    ASSERT_EQ(lines.size(), 97u);
    EXPECT_EQ(lines[0], a);
    EXPECT_EQ(lines[1], b);
    EXPECT_EQ(lines[2], "U2");
    EXPECT_EQ(lines[96], a);
}

class ExpandId : public KitTest {
protected:
    // _ExpandID works in place. The zero-filled buffer and the limit of 255 copied bytes keep the
    // text terminated whatever its length.
    std::string expand(const std::string &text)
    {
        std::array<char, 256> buffer{};
        std::memcpy(buffer.data(), text.data(), std::min<std::size_t>(text.size(), 255));
        EXPECT_EQ(_ExpandID(buffer.data(), 0), 0);
        return buffer.data();
    }
};

TEST_F(ExpandId, TypedRecipients)
{
    // The second entry is indented and the last has no line end; both must still be found.
    write("c/prog/recip.lst", "Key Holder (work)\r\n   Other <o@x>\r\nLast line without end");
    _GoHome();
    struct Case {
        const char *typed;
        const char *result;
    };
    // Text that occurs in the list, even as part of an entry and in the same letter case, stays
    // whole. Otherwise each blank becomes quote, blank, quote, so two blanks in "a  b" give two
    // such groups in a row. Text that already starts with a quote is left alone.
    for (const Case &c : {Case{"Key Holder", "Key Holder"}, Case{"alice bob", "alice\" \"bob"},
                          Case{"\"alice\" bob", "\"alice\" bob"}, Case{"alice bob\"", "alice\" \"bob\""},
                          Case{"a  b", "a\" \"\" \"b"}, Case{"Other <o", "Other <o"},
                          Case{"without end", "without end"}, Case{"key holder", "key\" \"holder"},
                          Case{"", ""}})
        EXPECT_EQ(expand(c.typed), c.result) << c.typed;

    // An expansion that would not fit the buffer is not cut: the text stays as typed.
    const std::string many = "a" + std::string(120, ' ') + "b";
    // 120 blanks would grow to 360 characters, 362 with the two letters, which is more than the
    // 256-byte buffer holds.
    EXPECT_EQ(expand(many), many);
}

TEST_F(ExpandId, WithoutAListThatCanBeReadTheTextStaysAsTyped)
{
    // recip.lst cannot be read, and the update cannot even write its batch file.
    fs::create_directories(at("c/prog/recip.lst"));
    // A directory can't be opened for writing, not even by root, so this failure doesn't depend on
    // who runs the tests.
    fs::create_directories(at("c/prog/vellora.bat"));
    write("c/prog/pgp.pif", "pif");
    logging();
    EXPECT_EQ(expand("alice bob"), "alice bob");
    // Nothing was run, pgp.pif came back, and nothing was left behind.
    EXPECT_TRUE(log().empty());
    EXPECT_EQ(read("c/prog/pgp.pif"), "pif");
    EXPECT_FALSE(exists("c/pgp/pgp.pif"));
    EXPECT_FALSE(exists("c/prog/recip.tmp"));
}

TEST_F(ExpandId, AnUpdateThatRanNothingKeepsTheList)
{
    write("c/prog/recip.lst", "Key Holder\r\n");
    // A leftover from an earlier run must not be mistaken for a fresh listing and replace
    // recip.lst; it has to be gone afterwards.
    write("c/prog/recip.tmp", "stale");
    fs::create_directories(at("c/prog/vellora.bat"));
    _UpdateRL(0);
    EXPECT_EQ(read("c/prog/recip.lst"), "Key Holder\r\n");
    EXPECT_FALSE(exists("c/prog/recip.tmp"));
    EXPECT_EQ(platform::dosfs::currentDirectory(), "c:\\prog");
}

} // namespace

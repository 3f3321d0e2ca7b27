// The Key Manager's reading of PGP's listings: real engine output and the hand-made
// lines that broke the word-by-word reading (user IDs that look like listing text).
#include "KeyListing.h"

#include <gtest/gtest.h>

namespace {

// Builds the two-part output that the parser expects: the key listing, the separator line, then
// the signature check with the trust table. The count always says 3, whatever keys are given, and
// the larger and smaller rings below still read as complete, so the number itself is not compared.
// Without counted, both count lines are missing.
std::string listing(const std::string &keys, const std::string &trust, bool counted = true)
{
    std::string out = "\nKey ring: 'c:\\pgp\\pubring.pgp'\nType bits/keyID    Date       User ID\n" + keys;
    if (counted)
        out += "3 matching keys found.\n";
    out += "#VelloraSeparator \r\n";
    // The second part repeats a pub line for Alice. It must not become a key: the tests below
    // expect only the keys passed in the first part.
    out += "\nKey ring: 'c:\\pgp\\pubring.pgp'\nType bits/keyID    Date       User ID\n"
           "pub  1024/AEF7B782 2027/01/04 Alice Example <alice@x.org>\n"
           "sig!      AEF7B782 2027/01/04 Alice Example <alice@x.org>\n";
    if (counted)
        out += "3 matching keys found.\n";
    out += "\n  KeyID    Trust     Validity  User ID\n" + trust;
    return out;
}

// The third character column after pub carries a mark: the @ stands for a disabled key. A line
// with neither pub nor the fingerprint label is a further user ID of the key above it.
const std::string kKeys =
    "pub  1024/AEF7B782 2027/01/04 Alice Example <alice@x.org>\n"
    "          Key fingerprint =  780E 17F4 F87E 18BE 00AB F4E9 34F3 29C7 AEF7 B782\n"
    "                              Alice at work <alice@work.org>\n"
    "pub   512/A19BCCF3 2027/01/04 Bob <bob@x.org>\n"
    "          Key fingerprint =  63C3 DA79 D90C E060 71B9 EF2F 813A D2E6 A19B CCF3\n"
    "pub@ 1024/4DABE88E 2027/01/04 Carol NoMail\n"
    "          Key fingerprint =  2717 2D07 87A0 A33A F0FF 8038 2AB7 8BED 4DAB E88E\n";

// A row with a key ID opens the entry of that key, and the rows beginning with c that follow name
// its signers. Alice's entry holds a repeated signer, a signer known only by its ID and one from
// outside the ring.
const std::string kTrust =
    "* AEF7B782 ultimate  complete  Alice Example <alice@x.org>\n"
    "c          ultimate            Alice Example <alice@x.org>\n"
    "c          ultimate            Bob <bob@x.org>\n"
    "c          ultimate            Bob <bob@x.org>\n"
    "c                              (KeyID: 11111111)\n"
    "c          unknown             Dave <dave@elsewhere.org>\n"
    "           complete  Alice at work <alice@work.org>\n"
    "  A19BCCF3 marginal  marginal  Bob <bob@x.org>\n"
    "  4DABE88E undefined undefined Carol NoMail\n"
    "c          undefined           Carol NoMail\n";

} // namespace

TEST(KeyListing, ReadsKeysTrustAndSignersOfARealListing)
{
    const KeyListing l = parseKeyListing(listing(kKeys, kTrust));
    ASSERT_TRUE(l.complete);
    // The streamed front() is evaluated only when the check fails, that is, when the list has an
    // element.
    EXPECT_TRUE(l.unreadLines.empty()) << l.unreadLines.front();
    ASSERT_EQ(l.keys.size(), 3u);
    const KeyRecord &a = l.keys[0], &b = l.keys[1], &c = l.keys[2];
    EXPECT_EQ(a.userName, "Alice Example");
    EXPECT_EQ(a.email, "alice@x.org");
    EXPECT_EQ(a.fingerprint, "780E 17F4 F87E 18BE 00AB F4E9 34F3 29C7 AEF7 B782");
    EXPECT_EQ(a.trust, "ultimate");
    EXPECT_EQ(a.validity, "complete");
    // Alice herself and Bob once each, then a signer that is on no key of the ring;
    // the line without "<" and the further user ID are no signers.
    EXPECT_EQ(a.signers, (std::vector<size_t>{0, 1, kNotOnRing}));
    EXPECT_EQ(signerEntry(l, a.signers[1]), "Bob  -  <bob@x.org>");
    EXPECT_EQ(signerEntry(l, kNotOnRing), "  -  <>");
    // The size keeps its padding to four places, so 512 has a leading blank, while 16384 below
    // takes five places.
    EXPECT_EQ(b.bits, " 512");
    EXPECT_EQ(b.trust, "marginal");
    EXPECT_TRUE(c.disabled);
    EXPECT_EQ(c.userName, "Carol NoMail");
    EXPECT_EQ(c.email, "");
    EXPECT_TRUE(c.signers.empty());
    // Carol is left out because her key is disabled, not because she lacks an address: a name
    // without an address is a recipient in the next test.
    EXPECT_EQ(recipientNames(l), (std::vector<std::string>{"Alice Example <alice@x.org>", "Bob <bob@x.org>"}));
}

// Every case is read with an empty trust table, so the names and recipients come from the first
// part alone.
TEST(KeyListing, UserIdsAreDataNotListingText)
{
    struct Case {
        const char *what;
        std::string keys;
        std::vector<std::string> names;  // userName of each key
        std::vector<std::string> recipients;
    };
    const Case cases[] = {
        {"words of the listing inside user IDs",
         "pub  1024/AEF7B782 2027/01/04 pub Test ID <t@x.org>\n"
         "pub  1024/A19BCCF3 2027/01/04 #VelloraSeparator <s@x.org>\n",
         {"pub Test ID", "#VelloraSeparator"},
         {"pub Test ID <t@x.org>", "#VelloraSeparator <s@x.org>"}},
        {"a revoked key is named by its next user ID and is no recipient",
         "pub  1024/AEF7B782 2027/01/04 *** KEY REVOKED ***\n"
         "          Key fingerprint =  780E 17F4 F87E 18BE 00AB F4E9 34F3 29C7 AEF7 B782\n"
         "                              Old Key <old@x.org>\n",
         {"Old Key"},
         {}},
        {"no address, no name part, no user ID, a five-digit size, a duplicate",
         "pub  1024/AEF7B782 2027/01/04 Just A Name\n"
         "pub  1024/A19BCCF3 2027/01/04 <only@x.org>\n"
         "pub  1024/4DABE88E 2027/01/04\n"
         "pub  16384/0BADF00D 2027/01/04 Big Key <big@x.org>\n"
         "pub  1024/12345678 2027/01/04 Big Key <big@x.org>\n",
         {"Just A Name", "<only@x.org>", "0x4DABE88E", "Big Key", "Big Key"},
         {"Just A Name", "<only@x.org>", "Big Key <big@x.org>"}},
    };
    for (const Case &c : cases) {
        const KeyListing l = parseKeyListing(listing(c.keys, ""));
        ASSERT_TRUE(l.complete) << c.what;
        std::vector<std::string> names;
        for (const KeyRecord &k : l.keys)
            names.push_back(k.userName);
        // A user ID without a name part serves as the name whole, and a key without any user ID is
        // named by its ID with 0x in front. The latter is no recipient. Two keys with the same
        // user ID stay two keys but give one recipient.
        EXPECT_EQ(names, c.names) << c.what;
        EXPECT_EQ(recipientNames(l), c.recipients) << c.what;
    }
    // A fifth digit in the size must not shift the fields after it, so the key ID and the date are
    // checked as well.
    const KeyListing big = parseKeyListing(listing("pub  16384/0BADF00D 2027/01/04 Big Key <big@x.org>\n", ""));
    EXPECT_EQ(big.keys.at(0).bits, "16384");
    EXPECT_EQ(big.keys.at(0).keyId, "0BADF00D");
    EXPECT_EQ(big.keys.at(0).date, "2027/01/04");
    // The trust row says undefined, yet the validity reads revoked: the mark in the key listing
    // wins over the table.
    const KeyListing revoked = parseKeyListing(listing(cases[1].keys, "  AEF7B782 undefined undefined Old Key <old@x.org>\n"));
    EXPECT_EQ(revoked.keys.at(0).validity, "revoked");
}

TEST(KeyListing, CountsOnlyWithPgpsCountLinesAndNamesUnreadLines)
{
    // Three ways to be incomplete: both parts without count lines, no output at all, and a counted
    // first part with nothing after it.
    EXPECT_FALSE(parseKeyListing(listing(kKeys, kTrust, false)).complete);
    EXPECT_FALSE(parseKeyListing("").complete);
    EXPECT_FALSE(parseKeyListing(kKeys + "3 matching keys found.\n").complete); // no second part
    // An unknown line does not make the listing incomplete; it is set aside without its line end,
    // for the caller to report.
    const KeyListing l = parseKeyListing(listing(kKeys + "garbage here\n", kTrust));
    EXPECT_TRUE(l.complete);
    EXPECT_EQ(l.unreadLines, (std::vector<std::string>{"garbage here"}));
}

TEST(KeyListing, SelectionNameAvoidsQuotes)
{
    KeyRecord k;
    k.keyId = "AEF7B782";
    k.userName = "Bob \"the\" Builder";
    // A name that contains quotes is replaced by the key ID; any other name is used as it stands.
    EXPECT_EQ(selectionName(k), "0xAEF7B782");
    k.userName = "Bob";
    EXPECT_EQ(selectionName(k), "Bob");
}

TEST(KeyListing, TwoThousandKeysListWhole)
{
    std::string keys, trust;
    char line[128];
    for (int i = 0; i < 2000; ++i) {
        // The key ID is the loop number in hexadecimal, so all IDs differ, from 00000000 to
        // 000007CF.
        std::snprintf(line, sizeof line, "pub  1024/%08X 2027/01/04 User %d <u%d@x.org>\n", i, i, i);
        keys += line;
        // Key i is signed by key i + 1, and the last one by the first. Signers must therefore be
        // found both later and earlier in the ring. The longest pair of rows takes 110 characters
        // and fits the buffer.
        std::snprintf(line, sizeof line, "  %08X undefined undefined User %d <u%d@x.org>\nc          undefined           User %d <u%d@x.org>\n",
                      i, i, i, (i + 1) % 2000, (i + 1) % 2000);
        trust += line;
    }
    const KeyListing l = parseKeyListing(listing(keys, trust));
    ASSERT_EQ(l.keys.size(), 2000u);
    EXPECT_EQ(recipientNames(l).size(), 2000u);
    // For i = 1999 the signer is (1999 + 1) % 2000 = 0.
    EXPECT_EQ(l.keys[1999].signers, std::vector<size_t>{0});
}

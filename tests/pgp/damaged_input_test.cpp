// Damaged messages: every changed or cut conventional message is refused (the
// modification detection code or the framing catches it), and the readers of
// the inner packets and the armour parts never read past what they were given.
#include "armor.h"
#include "literal.h"
#include "packets.h"
#include "symmetric.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace pgp;

namespace {

// A failed encryption marks the test as failed but does not stop it, so whatever reached the sink
// is still returned.
std::string makeMessage(const std::string &packets, const std::string &pass)
{
    std::string out;
    std::size_t pos = 0;
    // The end of the input is a successful read of zero bytes: once pos reaches packets.size(),
    // *got is 0 and the result is still true.
    ByteSource src = [&](void *b, std::size_t n, std::size_t *got) {
        *got = std::min(n, packets.size() - pos);
        std::copy_n(packets.data() + pos, *got, static_cast<char *>(b));
        pos += *got;
        return true;
    };
    ByteSink sink = [&](const void *b, std::size_t n) {
        out.append(static_cast<const char *>(b), n);
        return true;
    };
    EXPECT_TRUE(encryptConventional(src, pass, sink, 0x10)); // a small S2K count keeps the test fast
    return out;
}

// Everything starts as refused, so an early return from decrypt reads as a message that was turned
// down at that stage.
struct Result {
    bool opened = false, passOk = false, intact = false;
    std::string data;
};

Result decrypt(const std::string &msg, const std::string &pass)
{
    Result r;
    auto reader = ConventionalReader::open(-1, msg);
    if (!reader)
        return r;
    r.opened = true;
    if (!reader->setPassPhrase(pass))
        return r;
    r.passOk = true;
    char buf[1000];
    std::size_t got = 0;
    // The loop ends alike at the end of the data and on a failed read. Which of the two it was is
    // left to intact(), asked once reading is over.
    while (reader->read(buf, sizeof buf, &got) && got > 0)
        r.data.append(buf, got);
    r.intact = reader->intact();
    return r;
}

// The body is the format letter b, a name length of 4, the name, four zero date bytes and the
// data, so the data starts at offset 10 of the body.
std::string literalPacket(const std::string &data)
{
    std::string body = "b";
    body += static_cast<char>(4);
    body += "name";
    body += std::string(4, '\0');
    body += data;
    return newHeader(TagLiteral, body.size()) + body;
}

} // namespace

TEST(DamagedInput, ConventionalMessageRoundTripAndWrongPass)
{
    std::string packets = literalPacket(std::string(70000, 'x') + "end");
    std::string msg = makeMessage(packets, "pw");
    Result ok = decrypt(msg, "pw");
    ASSERT_TRUE(ok.passOk);
    EXPECT_TRUE(ok.intact);
    EXPECT_EQ(ok.data, packets);
    EXPECT_FALSE(decrypt(msg, "wrong").passOk);
}

TEST(DamagedInput, ChangedOrCutMessagesAreNeverAccepted)
{
    std::mt19937 rng(12345);
    std::string packets = literalPacket("The quick brown fox jumps over the lazy dog.\n" + std::string(3000, 'y'));
    std::string msg = makeMessage(packets, "pw");
    // The S2K specifier is 15 bytes in; changes after the passphrase check are what matter.
    for (int i = 0; i < 400; ++i) {
        std::string m = msg;
        int kind = i % 3;
        if (kind == 0) {
            std::size_t at = 20 + rng() % (m.size() - 20);
            // The mask is from 1 to 255, never 0, so the byte really changes.
            m[at] = static_cast<char>(m[at] ^ (1 + rng() % 255));
        } else if (kind == 1) {
            m.resize(rng() % m.size());
        } else {
            std::size_t at = rng() % m.size();
            m.insert(at, 1, static_cast<char>(rng()));
        }
        Result r = decrypt(m, "pw");
        // Damage that leaves the decrypted packets as they were may pass; a result called intact
        // with other data fails.
        if (r.intact) {
            EXPECT_EQ(r.data, packets) << "case " << i << " accepted changed data";
        }
    }
}

TEST(DamagedInput, InnerPacketsCutAnywhere)
{
    std::string packets = literalPacket(std::string(5000, 'z'));
    for (std::size_t cut = 0; cut < packets.size(); cut += 97) {
        std::string part = packets.substr(0, cut);
        std::size_t pos = 0;
        ByteSource src = [&](void *b, std::size_t n, std::size_t *got) {
            *got = std::min(n, part.size() - pos);
            std::copy_n(part.data() + pos, *got, static_cast<char *>(b));
            pos += *got;
            return true;
        };
        std::string consumed;
        auto lit = LiteralReader::open(src, consumed);
        // A cut inside the leading fields may be refused at once, which is as good as a failed
        // read later.
        if (!lit)
            continue;
        char buf[512];
        std::size_t got = 0;
        std::size_t total = 0;
        bool ok = true;
        // A clean end would be a true result with a count of 0, so ok must be false once the loop
        // stops.
        while ((ok = lit->read(buf, sizeof buf, &got)) && got > 0)
            total += got;
        EXPECT_FALSE(ok) << "a cut literal packet read to its end at " << cut;
        EXPECT_LE(total, 5000u);
    }
}

TEST(DamagedInput, RandomBytesToTheParsers)
{
    std::mt19937 rng(777);
    for (int i = 0; i < 2000; ++i) {
        std::string junk(rng() % 64, '\0');
        for (auto &ch : junk)
            ch = static_cast<char>(rng());
        // 0xC3 is the new-format marker 0xC0 plus tag 3. Random first bytes would seldom hit it,
        // so every second case gets it in front.
        if (i % 2)
            junk.insert(0, 1, static_cast<char>(0xC3)); // looks like a SKESK
        // Results are dropped here: what counts is that each call comes back.
        parseHeader(junk);
        topLevelTags(junk);
        splitPackets(junk);
        decrypt(junk, "pw");
        std::size_t pos = 0;
        ByteSource src = [&](void *b, std::size_t n, std::size_t *got) {
            *got = std::min(n, junk.size() - pos);
            std::copy_n(junk.data() + pos, *got, static_cast<char *>(b));
            pos += *got;
            return true;
        };
        std::string consumed;
        if (auto lit = LiteralReader::open(src, consumed)) {
            char buf[64];
            std::size_t got = 0;
            while (lit->read(buf, sizeof buf, &got) && got > 0) {
            }
        }
        std::string err;
        // The junk lands inside the part count of the header line, and the named directory is not
        // there to supply further parts.
        joinArmorParts("/nonexistent/x.as1", "-----BEGIN PGP MESSAGE, PART 01/0" + junk, err);
    }
    SUCCEED();
}

// The quick keyring reader of the listings against librnp's reading of the
// same rings, and what the quick reader leaves to librnp.
#include "keyblocks.h"
#include "listing.h"
#include "packets.h"
#include "util.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdlib.h>

using namespace pgp;

namespace {

const std::string kData = PGP_TEST_DATA;

std::string ring(const std::string &name)
{
    auto d = readFile(kData + "/" + name);
    EXPECT_TRUE(d) << name;
    return d.value_or(std::string());
}

std::string describe(const std::vector<KeyView> &views)
{
    std::string s;
    for (const auto &v : views) {
        const Key &k = v.key;
        s += k.fpr + " " + k.keyId + " " + k.shortId + " " + std::to_string(k.bits) + " " + std::to_string(k.created) +
             (k.secret ? " secret" : "") + (k.revoked ? " revoked" : "") + (v.disabled ? " disabled" : "") + " trust " +
             trustWord(v.owner) + "\n";
        for (const auto &u : k.uids)
            s += "  uid " + u + "\n";
        for (const auto &u : v.uids) {
            s += "  " + u.uid + " " + validityWord(u.validity) + "\n";
            for (const auto &c : u.certs)
                s += "    " + c.signerId + " " + std::to_string(c.created) + (c.valid ? " valid" : " invalid") +
                     (c.self ? " self" : "") + "\n";
        }
    }
    return s;
}

// Compares the quick reader's view of a ring with librnp's reading of it.
void expectSameView(const std::string &data)
{
    char dir[] = "/tmp/pgpquick.XXXXXX";
    ASSERT_TRUE(::mkdtemp(dir));
    std::string path = std::string(dir) + "/pubring.pgp";
    ASSERT_TRUE(writeFileAtomic(path, data, 0600));
    Keyring rnp;
    ASSERT_TRUE(rnp.load(path, kData + "/secring.pgp"));
    rnp.trust().load(kData + "/pubring.trs");
    TrustParams tp;
    auto expected = buildTrustView(rnp, tp);
    std::filesystem::remove_all(dir);

    std::set<std::string> secrets;
    for (const auto &k : rnp.keys(true))
        secrets.insert(k.fpr);
    TrustFile trust;
    trust.load(kData + "/pubring.trs");
    auto quick = quickTrustView(data, secrets, trust, true);
    ASSERT_TRUE(quick);
    computeValidity(*quick, tp);
    EXPECT_EQ(describe(expected), describe(*quick));
}

} // namespace

// Everything the listings show (and -kc's checks and the validity drawn from
// them) comes out as librnp's own reading gives it: revoked, forged revocation,
// disabled, several user IDs, certifications good, damaged and by an unknown
// key; elliptic-curve keys (whose signatures librnp checks); PGP 2.x keys with
// MD5, SHA-1 and SHA-256 signatures; a user ID with a zero byte.
TEST(QuickReader, SameViewAsLibrnp)
{
    for (const char *name : {"pubring.pgp", "badcert.pgp", "curves.pgp", "pgp2keys.pgp"}) {
        SCOPED_TRACE(name);
        expectSameView(ring(name));
    }
    SCOPED_TRACE("zero byte in a user ID");
    const std::string original = ring("pubring.pgp");
    auto packets = splitPackets(original);
    std::string data;
    for (std::size_t i = 0; i < packets.size(); ++i)
        data += i == 1 ? newHeader(TagUserId, 9) + std::string("Alice\0Bob", 9) : std::string(packets[i]);
    expectSameView(data);
}

TEST(QuickReader, TakesWellFormedRings)
{
    std::string r = ring("pubring.pgp");
    auto blocks = readKeyBlocks(r);
    ASSERT_TRUE(blocks);
    ASSERT_EQ(blocks->size(), 5u);
    std::string revocations;
    for (const auto &b : *blocks)
        revocations += b.carriesRevocation ? 'r' : '-';
    EXPECT_EQ(revocations, "-rr--"); // Bob's real one and Carol's forged one
    EXPECT_EQ((*blocks)[0].uids.size(), 2u);
    EXPECT_EQ((*blocks)[0].subkeys.size(), 1u);
    std::size_t total = 0;
    for (const auto &b : *blocks)
        total += b.raw.size();
    EXPECT_EQ(total, r.size());
    EXPECT_TRUE(readKeyBlocks(std::string_view()));
}

// What it does not take goes to librnp, which decides as before.
TEST(QuickReader, LeavesTheUnusualToLibrnp)
{
    const std::string r = ring("pubring.pgp");
    auto packets = splitPackets(r);
    ASSERT_GT(packets.size(), 12u);
    auto rebuild = [&](const std::function<void(std::vector<std::string> &)> &change) {
        std::vector<std::string> p(packets.begin(), packets.end());
        change(p);
        std::string out;
        for (const auto &s : p)
            out += s;
        return out;
    };
    // packets[0] Alice's key, [1] her first user ID, [2] its self-signature.
    struct Case {
        const char *what;
        std::function<void(std::vector<std::string> &)> change;
    };
    const Case cases[] = {
        {"garbage between keys", [](auto &p) { p[11].insert(0, std::string("\0\1\2", 3)); }},
        {"trust packet", [](auto &p) { p.insert(p.begin() + 3, newHeader(TagTrust, 2) + std::string(2, '\0')); }},
        {"unknown packet", [](auto &p) { p.insert(p.begin() + 3, newHeader(60, 2) + "hi"); }},
        {"cut short", [](auto &p) { p[2].resize(p[2].size() - 5); }},
        {"v3 key", [](auto &p) { p[0][2] = 3; }},
        {"unknown key algorithm", [](auto &p) { p[0][7] = 99; }},
        {"signature version 5", [](auto &p) { p[2][2] = 5; }},
        {"key seen twice", [](auto &p) { std::vector<std::string> alice(p.begin(), p.begin() + 11); p.insert(p.end(), alice.begin(), alice.end()); }},
        {"user ID seen twice", [](auto &p) { std::string u = p[1]; p.insert(p.begin() + 3, u); }},
        {"certification on two user IDs", [](auto &p) { std::string s = p[3]; p.insert(p.begin() + 6, s); }},
        {"signature before any key", [](auto &p) { std::string s = p[2]; p.insert(p.begin(), s); }},
        {"subkey without its key", [](auto &p) { std::string s = p[9]; p.insert(p.begin(), s); }},
    };
    for (const auto &c : cases)
        EXPECT_FALSE(readKeyBlocks(rebuild(c.change))) << c.what;
    EXPECT_TRUE(readKeyBlocks(rebuild([](auto &) {})));
}

// A web of 18 keys, each certifying every other one (made with GnuPG): enough
// checks that they run on several threads. Every fifth certification by another
// key is damaged, so good and bad verdicts alternate: each comes out in its place,
// as librnp has it.
TEST(QuickReader, ManyCertificationsKeepTheirVerdicts)
{
    const std::string original = ring("web.pgp");
    const auto packets = splitPackets(original);
    auto tagOf = [](std::string_view p) {
        const auto b = static_cast<unsigned char>(p[0]);
        return b & 0x40 ? b & 0x3f : (b >> 2) & 0x0f;
    };
    std::string data;
    int sigsOfUid = -1, certs = 0, damaged = 0;
    for (std::string_view p : packets) {
        std::string packet(p);
        const int tag = tagOf(p);
        if (tag == TagUserId) {
            sigsOfUid = 0;
        } else if (tag != TagSignature) {
            sigsOfUid = -1;
        } else if (sigsOfUid >= 0 && sigsOfUid++ > 0 && ++certs % 5 == 0) {
            packet.back() = static_cast<char>(packet.back() ^ 0x01); // the signature's last byte
            ++damaged;
        }
        data += packet;
    }
    ASSERT_GE(certs, 300);
    ASSERT_GE(damaged, 60);
    expectSameView(data);
}

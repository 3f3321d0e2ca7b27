/*
 * Reads a binary public keyring into blocks of a key with its user IDs, subkeys and signatures,
 * without verifying any signature. readKeyBlocks walks the packets in order, passes key bodies to
 * parseKey and signature bodies to parseSig, and attaches each result to the block being built. It
 * is all or nothing: one packet that is not understood exactly makes the whole ring return
 * nullopt. The key and signature numbers are views into the caller's buffer, so that buffer must
 * outlive the blocks.
 */
#include "keyblocks.h"

#include "packets.h"

#include <openssl/evp.h>

#include <algorithm>
#include <set>

namespace pgp {

namespace {

using namespace std::literals;

enum Alg : uint8_t { Rsa = 1, RsaEncrypt = 2, RsaSign = 3, Elgamal = 16, Dsa = 17, Ecdh = 18, Ecdsa = 19, EdDsa = 22 };

// The caller makes sure of four bytes. The casts through uint8_t keep bytes from 0x80 up from
// being sign-extended.
uint32_t be32(std::string_view d)
{
    return (uint32_t(uint8_t(d[0])) << 24) | (uint32_t(uint8_t(d[1])) << 16) | (uint32_t(uint8_t(d[2])) << 8) | uint8_t(d[3]);
}

// One MPI, canonical only (its bit count exact): librnp re-encodes what it
// hashes, so a padded one would hash differently.
bool takeMpi(std::string_view &d, std::vector<std::string_view> &out)
{
    if (d.size() < 2)
        return false;
    std::size_t bits = (std::size_t(uint8_t(d[0])) << 8) | uint8_t(d[1]);
    // Rounds up to whole bytes: 2047 and 2048 bits both take 256.
    std::size_t bytes = (bits + 7) / 8;
    if (bits == 0 || bits > 16384 || d.size() < 2 + bytes)
        return false;
    uint8_t top = uint8_t(d[2]);
    // How many bits of the first byte are in use. For 2047 bits that is 7, so bit 6 must be set
    // and bit 7 clear; 0x40 to 0x7F pass.
    unsigned topBits = bits % 8 ? bits % 8 : 8;
    if (!(top >> (topBits - 1)) || (topBits < 8 && (top >> topBits)))
        return false;
    out.push_back(d.substr(2, bytes));
    // d moves on only after a number was accepted; a refusal leaves both d and out as they were.
    d.remove_prefix(2 + bytes);
    return true;
}

// Needs a number from takeMpi: its first byte is not zero, and that is what ends the loop. 256
// bytes starting with 0x40 give 2048 - 1 = 2047.
uint32_t mpiBits(std::string_view v)
{
    uint32_t bits = static_cast<uint32_t>(v.size() * 8);
    for (uint8_t top = uint8_t(v[0]); !(top & 0x80); top <<= 1)
        --bits;
    return bits;
}

// Written with sv: some OIDs hold a zero byte.
struct Curve {
    std::string_view oid;
    uint32_t bits;
};
// A curve that is not listed leaves bits at zero, and parseKey then refuses the key. The size has
// to come from here, since the point stored in the key does not state it.
constexpr Curve kCurves[] = {
    {"\x2A\x86\x48\xCE\x3D\x03\x01\x07"sv, 256},                 // NIST P-256
    {"\x2B\x81\x04\x00\x22"sv, 384},                             // NIST P-384
    {"\x2B\x81\x04\x00\x23"sv, 521},                             // NIST P-521
    {"\x2B\x06\x01\x04\x01\xDA\x47\x0F\x01"sv, 255},             // Ed25519
    {"\x2B\x06\x01\x04\x01\x97\x55\x01\x05\x01"sv, 255},         // Curve25519
    {"\x2B\x24\x03\x03\x02\x08\x01\x01\x07"sv, 256},             // brainpoolP256r1
    {"\x2B\x24\x03\x03\x02\x08\x01\x01\x0B"sv, 384},             // brainpoolP384r1
    {"\x2B\x24\x03\x03\x02\x08\x01\x01\x0D"sv, 512},             // brainpoolP512r1
    {"\x2B\x81\x04\x00\x0A"sv, 256},                             // secp256k1
};

// Hashes the parts as if they were joined. out changes only on success; after a failed step the
// remaining ones are skipped, and the context is freed either way.
bool digest(const EVP_MD *md, std::initializer_list<std::string_view> parts, std::string &out)
{
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    unsigned char buf[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    bool ok = ctx && EVP_DigestInit_ex(ctx, md, nullptr);
    for (auto p : parts)
        ok = ok && EVP_DigestUpdate(ctx, p.data(), p.size());
    ok = ok && EVP_DigestFinal_ex(ctx, buf, &len);
    EVP_MD_CTX_free(ctx);
    if (ok)
        out.assign(reinterpret_cast<char *>(buf), len);
    return ok;
}

// A number as librnp hashes it into a v3 fingerprint: a 4-byte length, then
// the bytes behind a zero byte when the top bit is set.
std::string lengthPrefixed(std::string_view v)
{
    std::string out;
    putU32(out, static_cast<uint32_t>(v.size()));
    // The length does not count this zero byte: 256 bytes starting with 0xC0 become a length of
    // 256, one zero and the 256 bytes, 261 in all.
    if (uint8_t(v[0]) & 0x80)
        out += '\0';
    out += v;
    return out;
}

// A PGP 2.x key: RSA only; the key ID is the low 64 bits of the modulus, the
// fingerprint an MD5 over the numbers (in librnp's form, which the listings
// have always shown).
bool parseV3Key(std::string_view body, KeyPacket &k)
{
    // One byte of version, four of time, two of validity in days and one of algorithm come before
    // the numbers.
    if (body.size() < 8)
        return false;
    // Version 2 keys are recorded as 3 too; both have the same layout.
    k.version = 3;
    k.created = be32(body.substr(1));
    k.validDays = static_cast<uint16_t>((uint8_t(body[5]) << 8) | uint8_t(body[6]));
    k.alg = uint8_t(body[7]);
    std::string_view d = body.substr(8);
    // Exactly two numbers, modulus and exponent, with nothing after them. The modulus needs eight
    // bytes because the key ID is cut from its end.
    if ((k.alg != Rsa && k.alg != RsaEncrypt && k.alg != RsaSign) || !takeMpi(d, k.mpis) || !takeMpi(d, k.mpis) ||
        !d.empty() || k.mpis[0].size() < 8)
        return false;
    k.bits = mpiBits(k.mpis[0]);
    k.keyId = std::string(k.mpis[0].substr(k.mpis[0].size() - 8));
    return digest(EVP_md5(), {lengthPrefixed(k.mpis[0]), lengthPrefixed(k.mpis[1])}, k.fpr);
}

// Versions 2 and 3 are accepted for a primary key only; an old-style subkey fails the version 4
// test below.
bool parseKey(std::string_view body, KeyPacket &k, bool primary)
{
    k.body = body;
    if (primary && body.size() > 1 && (body[0] == 2 || body[0] == 3))
        return parseV3Key(body, k);
    if (body.size() < 6 || body[0] != 4)
        return false;
    k.version = 4;
    k.created = be32(body.substr(1));
    k.alg = uint8_t(body[5]);
    std::string_view d = body.substr(6);
    auto mpis = [&](int n) {
        for (int i = 0; i < n; ++i)
            if (!takeMpi(d, k.mpis))
                return false;
        return true;
    };
    // Each algorithm has a fixed count of public numbers: two for RSA, three for Elgamal, four for
    // DSA. The first one sets the key size.
    switch (k.alg) {
    case Rsa: case RsaEncrypt: case RsaSign:
        if (!mpis(2))
            return false;
        k.bits = mpiBits(k.mpis[0]);
        break;
    case Elgamal:
        if (!mpis(3))
            return false;
        k.bits = mpiBits(k.mpis[0]);
        break;
    case Dsa:
        if (!mpis(4))
            return false;
        k.bits = mpiBits(k.mpis[0]);
        break;
    case Ecdh: case Ecdsa: case EdDsa: {
        if (d.empty())
            return false;
        std::size_t n = uint8_t(d[0]);
        // OID lengths 0 and 0xff are reserved in OpenPGP.
        if (n == 0 || n == 0xff || d.size() < 1 + n)
            return false;
        std::string_view oid = d.substr(1, n);
        d.remove_prefix(1 + n);
        for (const auto &c : kCurves)
            if (c.oid == oid)
                k.bits = c.bits;
        if (!k.bits || !mpis(1))
            return false;
        // ECDH keys end with four more bytes: the length 3, a reserved 1, then the hash and the
        // cipher for wrapping keys.
        if (k.alg == Ecdh) {
            if (d.size() < 4 || d[0] != 3 || d[1] != 1)
                return false;
            d.remove_prefix(4);
        }
        break;
    }
    default:
        return false;
    }
    if (!d.empty())
        return false;
    // A version 4 fingerprint is the SHA-1 of 0x99, the body length in two bytes and the body. A
    // body of 269 bytes is preceded by 99 01 0D.
    std::string pre;
    pre += char(0x99);
    pre += char(body.size() >> 8);
    pre += char(body.size() & 0xff);
    if (!digest(EVP_sha1(), {pre, body}, k.fpr))
        return false;
    // The last 8 of the 20 fingerprint bytes.
    k.keyId = k.fpr.substr(12);
    return true;
}

// Declared ahead because a subpacket can hold a whole signature, so parseSubpackets and parseSig
// call each other.
bool parseSig(std::string_view body, KeySig &s);

// Subpackets as librnp would take them: known types with their exact sizes;
// anything unusual (unknown critical types, regular expressions, a v5
// fingerprint) is not for the quick reader.
bool parseSubpackets(std::string_view d, bool hashed, KeySig &s)
{
    while (!d.empty()) {
        std::size_t pos = 0;
        // Feeds readNewLength from d; pos then tells how many bytes the length itself took.
        auto exact = [&](char *p, std::size_t n) {
            if (d.size() - pos < n)
                return false;
            std::copy_n(d.data() + pos, n, p);
            pos += n;
            return true;
        };
        uint64_t len = 0;
        bool partial = false;
        // The length includes the type byte, so zero is invalid. Length 5 with type 2 leaves four
        // bytes of value, a creation time.
        if (!readNewLength(exact, len, partial) || partial || len == 0 || len > d.size() - pos)
            return false;
        uint8_t typeByte = uint8_t(d[pos]);
        std::string_view v = d.substr(pos + 1, static_cast<std::size_t>(len) - 1);
        d.remove_prefix(pos + static_cast<std::size_t>(len));
        bool critical = typeByte & 0x80;
        switch (typeByte & 0x7f) {
        case 2: // creation time
            if (v.size() != 4)
                return false;
            // Times are taken from the hashed part only, and the first one that is not zero stays.
            if (hashed && !s.created)
                s.created = be32(v);
            break;
        case 3: // signature expiry
            if (v.size() != 4)
                return false;
            if (hashed && !s.expires)
                s.expires = be32(v);
            break;
        case 9: // key expiry
            if (v.size() != 4)
                return false;
            s.keyExpiry = s.keyExpiry || be32(v) != 0;
            break;
        case 4: case 7: case 25: // exportable, revocable, primary user ID
            if (v.size() != 1)
                return false;
            break;
        case 5: // trust signature
            if (v.size() != 2)
                return false;
            break;
        case 12: // revocation key
            if (v.size() != 22)
                return false;
            break;
        case 16: // issuer
            if (v.size() != 8)
                return false;
            // The first issuer wins; parseSig reads the hashed part first, so that one has
            // precedence.
            if (s.issuer.empty())
                s.issuer = std::string(v);
            break;
        case 20: { // notation
            if (v.size() < 8)
                return false;
            std::size_t nl = (std::size_t(uint8_t(v[4])) << 8) | uint8_t(v[5]);
            std::size_t vl = (std::size_t(uint8_t(v[6])) << 8) | uint8_t(v[7]);
            // Four bytes of flags and two lengths come first: a name of 5 and a value of 3 need
            // exactly 16 bytes.
            if (8 + nl + vl != v.size())
                return false;
            s.criticalNotation = s.criticalNotation || critical;
            break;
        }
        case 29: // revocation reason
            if (v.empty())
                return false;
            break;
        case 31: // signature target
            if (v.size() < 2)
                return false;
            break;
        case 32: { // embedded signature
            // Parsed to check its form and then dropped; nothing of it reaches the outer
            // signature.
            KeySig inner;
            if (!parseSig(v, inner) || inner.version != 4)
                return false;
            break;
        }
        case 33: // issuer fingerprint
            // One version byte and the 20 bytes of a version 4 fingerprint.
            if (v.size() != 21 || v[0] != 4)
                return false;
            if (s.issuerFpr.empty())
                s.issuerFpr = std::string(v.substr(1));
            break;
        case 11: case 21: case 22: case 23: case 24: case 26: case 27: case 28: case 30: case 34:
            if (v.empty())
                return false;
            break;
        default:
            // The critical bit forbids ignoring a subpacket that is not understood, so the whole
            // signature is refused; others are passed over.
            if (critical)
                return false;
            break;
        }
    }
    return true;
}

// How many numbers a signature holds; 0 marks an algorithm that takeSigMpis refuses.
int sigMpis(uint8_t palg)
{
    switch (palg) {
    case Rsa: case RsaEncrypt: case RsaSign: return 1;
    case Dsa: case Ecdsa: case EdDsa: return 2;
    default: return 0;
    }
}

bool takeSigMpis(std::string_view rest, KeySig &s)
{
    int n = sigMpis(s.palg);
    if (n == 0)
        return false;
    for (int i = 0; i < n; ++i)
        if (!takeMpi(rest, s.mpis))
            return false;
    // Bytes left after the last number make the signature invalid.
    return rest.empty();
}

// v3: version, 5, type, time, signer, algorithms, left 16 bits, values.
bool parseV3Sig(std::string_view body, KeySig &s)
{
    if (body.size() < 19 || body[1] != 5)
        return false;
    s.version = 3;
    s.type = uint8_t(body[2]);
    // Version 3 hashes just these five bytes, type and time, which is why body[1] has to be 5.
    s.hashed = body.substr(2, 5);
    s.created = be32(body.substr(3));
    s.issuer = std::string(body.substr(7, 8));
    s.palg = uint8_t(body[15]);
    s.halg = uint8_t(body[16]);
    s.lbits = body.substr(17, 2);
    return takeSigMpis(body.substr(19), s);
}

bool parseSig(std::string_view body, KeySig &s)
{
    if (body.size() > 1 && (body[0] == 2 || body[0] == 3))
        return parseV3Sig(body, s);
    if (body.size() < 6 || body[0] != 4)
        return false;
    s.version = 4;
    s.type = uint8_t(body[1]);
    s.palg = uint8_t(body[2]);
    s.halg = uint8_t(body[3]);
    std::size_t hl = (std::size_t(uint8_t(body[4])) << 8) | uint8_t(body[5]);
    // The extra two bytes are the length of the unhashed part, read just below.
    if (body.size() < 6 + hl + 2)
        return false;
    // Everything from the version byte to the end of the hashed subpackets.
    s.hashed = body.substr(0, 6 + hl);
    std::string_view rest = body.substr(6 + hl);
    std::size_t ul = (std::size_t(uint8_t(rest[0])) << 8) | uint8_t(rest[1]);
    if (rest.size() < 2 + ul + 2)
        return false;
    if (!parseSubpackets(body.substr(6, hl), true, s) || !parseSubpackets(rest.substr(2, ul), false, s))
        return false;
    // With only an issuer fingerprint present, the key ID is its last eight bytes, as in parseKey.
    if (s.issuer.empty() && !s.issuerFpr.empty())
        s.issuer = s.issuerFpr.substr(12);
    rest.remove_prefix(2 + ul);
    s.lbits = rest.substr(0, 2);
    return takeSigMpis(rest.substr(2), s);
}

} // namespace

// Each byte gives two digits, so 0A FF becomes "0AFF". The cast keeps the table index from going
// negative.
std::string hexUpper(std::string_view bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        out += digits[uint8_t(c) >> 4];
        out += digits[uint8_t(c) & 15];
    }
    return out;
}

std::optional<std::vector<KeyBlock>> readKeyBlocks(std::string_view ring)
{
    std::vector<KeyBlock> blocks;
    // Shared by primary keys and subkeys across the whole ring, so a key that occurs twice in any
    // role makes the read fail.
    std::set<std::string> fprs;
    const char *blockStart = ring.data();
    // Where the next signature goes: 0 the key, 1 the last user ID, 2 the last subkey.
    int owner = -1;
    // Sets raw to the bytes from the block's key packet up to end. Before the first key there is
    // no block and it does nothing.
    auto closeBlock = [&](const char *end) {
        if (!blocks.empty())
            blocks.back().raw = std::string_view(blockStart, static_cast<std::size_t>(end - blockStart));
    };
    while (!ring.empty()) {
        auto h = parseHeader(ring);
        if (!h || h->partial || h->headerLength + h->bodyLength > ring.size())
            return std::nullopt;
        std::string_view body = ring.substr(h->headerLength, h->bodyLength);
        const char *packetStart = ring.data();
        ring.remove_prefix(h->headerLength + h->bodyLength);
        switch (h->tag) {
        case TagPublicKey: {
            // The old block is closed first, while blockStart still points to its beginning.
            closeBlock(packetStart);
            blockStart = packetStart;
            KeyBlock b;
            if (!parseKey(body, b.key, true) || !fprs.insert(b.key.fpr).second)
                return std::nullopt;
            b.expiryDate = b.key.validDays != 0;
            blocks.push_back(std::move(b));
            owner = 0;
            break;
        }
        case TagUserId:
            // User IDs must come before the subkeys: key, user ID, signature, user ID is fine, but
            // one after a subkey, or before any key, is refused.
            if (owner != 0 && owner != 1)
                return std::nullopt;
            blocks.back().uids.push_back(UserIdPacket{body, {}});
            owner = 1;
            break;
        case TagPublicSubkey: {
            if (owner < 0)
                return std::nullopt;
            KeyPacket sub;
            if (!parseKey(body, sub, false) || !fprs.insert(sub.fpr).second)
                return std::nullopt;
            blocks.back().subkeys.push_back(std::move(sub));
            owner = 2;
            break;
        }
        case TagSignature: {
            if (owner < 0)
                return std::nullopt;
            KeySig s;
            if (!parseSig(body, s))
                return std::nullopt;
            KeyBlock &b = blocks.back();
            if (owner < 2) { // a subkey's own signatures say nothing of the key
                b.carriesRevocation = b.carriesRevocation || s.type == 0x20;
                b.expiryDate = b.expiryDate || s.keyExpiry;
            }
            // Signatures after a subkey had to parse, but they are not stored.
            if (owner == 0)
                b.direct.push_back(std::move(s));
            else if (owner == 1)
                b.uids.back().sigs.push_back(std::move(s));
            break;
        }
        // Any other packet, such as a secret key, sends the whole ring back as unreadable here.
        default:
            return std::nullopt;
        }
    }
    // No further key packet ends the last block, so the end of the ring does.
    closeBlock(ring.data());
    // librnp merges a user ID seen twice on one key, and keeps one signature
    // by its hashed part and value wherever else it stands: not ours to list.
    for (const auto &b : blocks) {
        std::set<std::string_view> uids;
        std::set<std::string> sigs;
        // The set covers the direct signatures and those of all user IDs of one key, so the same
        // signature under two user IDs is also refused.
        auto once = [&](const KeySig &s) {
            std::string id(s.hashed);
            for (auto m : s.mpis)
                id.append(m);
            return sigs.insert(std::move(id)).second;
        };
        for (const auto &s : b.direct)
            if (!once(s))
                return std::nullopt;
        for (const auto &u : b.uids) {
            if (!uids.insert(u.body).second)
                return std::nullopt;
            for (const auto &s : u.sigs)
                if (!once(s))
                    return std::nullopt;
        }
    }
    return blocks;
}

} // namespace pgp

/*
 * Encrypts a stream of OpenPGP packets to RSA keys. rsaRecipient reduces a keyring key to a
 * modulus, exponent and key ID, so librnp serves to choose the key while OpenSSL does the
 * encryption. encryptToRecipients draws one random session key, wraps it for each recipient
 * through rsaEncrypt, and hands the same key to writeProtected for the data. The wrapped keys go
 * out ahead of the data, and the first failure ends the output.
 */
#include "pkencrypt.h"

#include "packets.h"
#include "rsasign.h"
#include "util.h"

#include <openssl/bn.h>
#include <openssl/rand.h>

#include <algorithm>
#include <memory>

namespace pgp {

namespace {

bool allows(rnp_key_handle_t key, const char *usage)
{
    bool yes = false;
    return rnp_key_allows_usage(key, usage, &yes) == RNP_SUCCESS && yes;
}

// The flags start at the refusing values and a failed librnp call ends the chain, so a key whose
// state cannot be read counts as unusable.
bool usable(rnp_key_handle_t key)
{
    bool valid = false, revoked = true, expired = true;
    return rnp_key_is_valid(key, &valid) == RNP_SUCCESS && valid && rnp_key_is_revoked(key, &revoked) == RNP_SUCCESS &&
           !revoked && rnp_key_is_expired(key, &expired) == RNP_SUCCESS && !expired && allows(key, "encrypt");
}

std::optional<RsaRecipient> fromKey(rnp_key_handle_t key)
{
    RnpString alg, keyId;
    if (rnp_key_get_alg(key, alg.out()) != RNP_SUCCESS || alg.str() != "RSA" ||
        rnp_key_get_keyid(key, keyId.out()) != RNP_SUCCESS)
        return std::nullopt;
    auto body = publicKeyBody(key);
    // version 4, creation time, algorithm 1..3 (RSA); n, e
    if (!body || body->size() < 6 || (*body)[0] != 4)
        return std::nullopt;
    std::string_view d(*body);
    // Version (1 byte), creation time (4) and algorithm (1) are the 6 bytes skipped, which leaves
    // d at the first MPI.
    d.remove_prefix(6);
    std::string_view n, e;
    if (!readMpi(d, n) || !readMpi(d, e) || n.size() < 64 || e.empty())
        return std::nullopt;
    auto id = fromHex(keyId.str());
    if (id.size() != 8)
        return std::nullopt;
    return RsaRecipient{std::string(id.begin(), id.end()), std::string(n), std::string(e)};
}

using Bn = std::unique_ptr<BIGNUM, decltype(&BN_clear_free)>;
Bn bn(std::string_view bytes)
{
    return Bn(BN_bin2bn(reinterpret_cast<const unsigned char *>(bytes.data()), static_cast<int>(bytes.size()), nullptr),
              BN_clear_free);
}

// RSAES-PKCS1-v1_5: 00 02 <non-zero random> 00 <message>, raised to e mod n.
std::optional<std::string> rsaEncrypt(const RsaRecipient &to, std::string_view message)
{
    Bn n = bn(to.n), e = bn(to.e);
    if (!n || !e)
        return std::nullopt;
    const auto k = static_cast<std::size_t>(BN_num_bytes(n.get()));
    // The 11 bytes are 00 02, the 00 separator and at least 8 of padding. With a 2048-bit n, k is
    // 256; an AES-256 message is 1 + 32 + 2 = 35 bytes, so pad is 218 and 2 + 218 + 1 + 35 fills
    // k.
    if (k < message.size() + 11)
        return std::nullopt;
    std::string em(k, '\0');
    em[1] = 2;
    const std::size_t pad = k - message.size() - 3;
    auto *ps = reinterpret_cast<unsigned char *>(em.data() + 2);
    if (RAND_bytes(ps, static_cast<int>(pad)) != 1)
        return std::nullopt;
    // Zero bytes are drawn again because the recipient takes the first zero after 00 02 as the end
    // of the padding.
    for (std::size_t i = 0; i < pad; ++i)
        while (ps[i] == 0)
            if (RAND_bytes(ps + i, 1) != 1)
                return std::nullopt;
    // The byte just before the message keeps the zero that em was filled with and serves as the
    // separator. The zero at em[0] keeps m below n.
    std::copy(message.begin(), message.end(), em.begin() + static_cast<std::ptrdiff_t>(k - message.size()));
    Bn m = bn(em), c(BN_new(), BN_clear_free);
    std::fill(em.begin(), em.end(), '\0');
    std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> ctx(BN_CTX_new(), BN_CTX_free);
    if (!m || !c || !ctx || BN_mod_exp(c.get(), m.get(), e.get(), n.get(), ctx.get()) != 1)
        return std::nullopt;
    std::string out(k, '\0');
    // Writes leading zeros when c is shorter than the modulus, so the result has k bytes.
    if (BN_bn2binpad(c.get(), reinterpret_cast<unsigned char *>(out.data()), static_cast<int>(k)) < 0)
        return std::nullopt;
    return out;
}

} // namespace

std::optional<RsaRecipient> rsaRecipient(const Key &key)
{
    rnp_key_handle_t primary = key.handle.get();
    // The newest usable encryption subkey, as GnuPG chooses.
    KeyHandle best;
    uint32_t bestCreated = 0;
    size_t count = 0;
    rnp_key_get_subkey_count(primary, &count);
    for (size_t i = 0; i < count; ++i) {
        KeyHandle sub;
        uint32_t created = 0;
        if (rnp_key_get_subkey_at(primary, i, sub.out()) != RNP_SUCCESS || !usable(sub.get()) ||
            rnp_key_get_creation(sub.get(), &created) != RNP_SUCCESS)
            continue;
        // On equal creation times the later subkey in the list wins.
        if (!best || created >= bestCreated) {
            best = std::move(sub);
            bestCreated = created;
        }
    }
    // The choice is made before the algorithm is looked at: if the newest usable subkey is not
    // RSA, the result is nullopt, with no retry on an older subkey or the primary.
    if (best)
        return fromKey(best.get());
    return usable(primary) ? fromKey(primary) : std::nullopt;
}

bool encryptToRecipients(const ByteSource &plain, std::optional<uint64_t> plainLength,
                         const std::vector<RsaRecipient> &to, int cipherId, const ByteSink &out)
{
    const std::size_t keyLen = cipherKeyLength(cipherId);
    if (to.empty() || keyLen == 0)
        return false;
    std::string key(keyLen, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(key.data()), static_cast<int>(keyLen)) != 1)
        return false;
    // The session key as each recipient gets it: cipher, key, 16-bit sum of the key.
    std::string message(1, static_cast<char>(cipherId));
    message += key;
    // The sum cannot wrap for these keys: 32 bytes of 255 give 8160.
    uint16_t sum = 0;
    for (char ch : key)
        sum = static_cast<uint16_t>(sum + static_cast<unsigned char>(ch));
    putU16(message, sum);
    bool ok = true;
    for (const RsaRecipient &r : to) {
        auto encrypted = rsaEncrypt(r, message);
        if (!encrypted) {
            ok = false;
            break;
        }
        std::string body(1, static_cast<char>(3)); // version 3
        body += r.keyId;
        body += static_cast<char>(1);              // RSA
        body += mpi(*encrypted);
        const std::string packet = newHeader(TagPkesk, body.size()) + body;
        // Packets already passed to out stay there on failure, so a false result means that the
        // caller has incomplete output.
        if (!(ok = out(packet.data(), packet.size())))
            break;
    }
    ok = ok && writeProtected(plain, plainLength, cipherId, key, out);
    std::fill(message.begin(), message.end(), '\0');
    std::fill(key.begin(), key.end(), '\0');
    return ok;
}

} // namespace pgp

/*
 * Makes RSA signatures in OpenPGP v4 form from a key held by librnp, and supplies the digest and
 * PKCS#1 helpers around them. RsaSigner::open exports the secret key into a scratch librnp
 * context, unlocks it there and copies n and d into BIGNUMs; sign and certify then work from those
 * numbers without librnp. sign hashes the data with its own header, pads the digest through
 * pkcs1Encoding and raises it to d. publicKeyBody gives the raw key material that other code
 * parses.
 */
#include "rsasign.h"

#include "console.h"
#include "packets.h"
#include "util.h"

#include <openssl/bn.h>
#include <openssl/evp.h>

namespace pgp {

// Owns the two numbers. Both free functions accept null, so a signer that was only partly filled
// can be destroyed.
struct RsaSigner::Impl {
    BIGNUM *n = nullptr, *d = nullptr;
    std::string fpr;   // 20 bytes
    std::string keyId; // 8 bytes
    ~Impl() { BN_free(n); BN_clear_free(d); }
};

RsaSigner::RsaSigner() : d_(std::make_unique<Impl>()) {}
// Defaulted here rather than in the header because unique_ptr needs the complete Impl to delete
// it. A signer that was moved from has a null d_ and must not sign.
RsaSigner::~RsaSigner() = default;
RsaSigner::RsaSigner(RsaSigner &&) noexcept = default;
RsaSigner &RsaSigner::operator=(RsaSigner &&) noexcept = default;

namespace {

// Holds memory allocated by librnp and wipes it before release, since open also uses it for
// unprotected secret key data.
struct Buffer {
    uint8_t *p = nullptr;
    size_t len = 0;
    ~Buffer()
    {
        if (p) {
            rnp_buffer_clear(p, len);
            rnp_buffer_destroy(p);
        }
    }
};

struct HashAlg {
    uint8_t id;
    const EVP_MD *(*md)();
    std::string_view digestInfo; // DER prefix of the digest in a PKCS#1 v1.5 signature
};
// The lengths are given explicitly because the prefixes contain zero bytes, at which a string_view
// built from a plain literal would stop.
const HashAlg kHashes[] = {
    {2, EVP_sha1, {"\x30\x21\x30\x09\x06\x05\x2b\x0e\x03\x02\x1a\x05\x00\x04\x14", 15}},
    {8, EVP_sha256, {"\x30\x31\x30\x0d\x06\x09\x60\x86\x48\x01\x65\x03\x04\x02\x01\x05\x00\x04\x20", 19}},
    {9, EVP_sha384, {"\x30\x41\x30\x0d\x06\x09\x60\x86\x48\x01\x65\x03\x04\x02\x02\x05\x00\x04\x30", 19}},
    {10, EVP_sha512, {"\x30\x51\x30\x0d\x06\x09\x60\x86\x48\x01\x65\x03\x04\x02\x03\x05\x00\x04\x40", 19}},
    {11, EVP_sha224, {"\x30\x2d\x30\x0d\x06\x09\x60\x86\x48\x01\x65\x03\x04\x02\x04\x05\x00\x04\x1c", 19}},
};

const HashAlg *hashAlg(uint8_t id)
{
    for (const auto &a : kHashes)
        if (a.id == id)
            return &a;
    return nullptr;
}

} // namespace

const EVP_MD *pgpDigest(uint8_t id)
{
    const HashAlg *a = hashAlg(id);
    return a ? a->md() : nullptr;
}

std::string pkcs1Encoding(uint8_t id, std::string_view digest, std::size_t k)
{
    const HashAlg *a = hashAlg(id);
    const std::size_t t = a ? a->digestInfo.size() + digest.size() : 0;
    // Leaves room for 00 01, at least 8 bytes of ff and the 00. For SHA-256, t is 19 + 32 = 51, so
    // the smallest k is 62; with k = 256 there are 202 bytes of ff.
    if (!a || k < t + 11)
        return {};
    std::string em("\0\1", 2);
    em.append(k - t - 3, char(0xff));
    em += '\0';
    em += a->digestInfo;
    em += digest;
    return em;
}

std::optional<std::string> publicKeyBody(const Key &key) { return publicKeyBody(key.handle.get()); }

std::optional<std::string> publicKeyBody(rnp_key_handle_t key)
{
    Buffer b;
    if (rnp_get_public_key_data(key, &b.p, &b.len) != RNP_SUCCESS)
        return std::nullopt;
    std::string_view data(reinterpret_cast<char *>(b.p), b.len);
    auto h = parseHeader(data);
    // A partial length or a body that runs past the buffer is refused, so the substr below covers
    // the whole packet body.
    if (!h || h->partial || h->headerLength + h->bodyLength > data.size())
        return std::nullopt;
    // Returns a copy because b frees the librnp memory on return.
    return std::string(data.substr(h->headerLength, h->bodyLength));
}

// Sets out only when it returns Ok. BadPass is kept for librnp's own wrong-password code; other
// trouble after the RSA check comes back as Failed.
RsaSigner::Result RsaSigner::open(Keyring &, const Key &key, const std::string &pass, std::unique_ptr<RsaSigner> &out)
{
    if (key.alg != "RSA")
        return NotRsa;
    // A scratch copy of the secret key, unprotected there only.
    rnp_output_t mem = nullptr;
    rnp_output_to_memory(&mem, 0);
    rnp_result_t r = rnp_key_export(key.handle.get(), mem, RNP_KEY_EXPORT_SECRET);
    uint8_t *buf = nullptr;
    size_t len = 0;
    if (r != RNP_SUCCESS || rnp_output_memory_get_buf(mem, &buf, &len, false) != RNP_SUCCESS) {
        rnp_output_destroy(mem);
        return Failed;
    }
    rnp_ffi_t scratch = nullptr;
    rnp_ffi_create(&scratch, "GPG", "GPG");
    rnp_input_t in = nullptr;
    // Neither the buffer nor the input is a copy: in reads straight from memory owned by mem, so
    // mem has to live until the import is done.
    rnp_input_from_memory(&in, buf, len, false);
    r = rnp_import_keys(scratch, in, RNP_LOAD_SAVE_SECRET_KEYS, nullptr);
    rnp_input_destroy(in);
    rnp_output_destroy(mem);
    Result result = Failed;
    KeyHandle h;
    // Looked up by fingerprint because the export may bring more than one key into the scratch
    // context.
    if (r == RNP_SUCCESS && rnp_locate_key(scratch, "fingerprint", key.fpr.c_str(), h.out()) == RNP_SUCCESS && h) {
        bool prot = false;
        rnp_key_is_protected(h.get(), &prot);
        r = prot ? rnp_key_unprotect(h.get(), pass.c_str()) : static_cast<rnp_result_t>(RNP_SUCCESS);
        if (r == RNP_ERROR_BAD_PASSWORD) {
            result = BadPass;
        } else if (r == RNP_SUCCESS) {
            Buffer sec;
            if (rnp_get_secret_key_data(h.get(), &sec.p, &sec.len) == RNP_SUCCESS) {
                std::string_view d(reinterpret_cast<char *>(sec.p), sec.len);
                auto hd = parseHeader(d);
                if (hd && !hd->partial && hd->headerLength + hd->bodyLength <= d.size()) {
                    d = d.substr(hd->headerLength, hd->bodyLength);
                    std::string_view n, e, dd;
                    // version, creation time, algorithm; n, e; s2k usage 0; d, p, q, u
                    if (d.size() > 6 && d[0] == 4) {
                        d.remove_prefix(6);
                        // e is read just to step over it. A zero byte after it says that the
                        // secret numbers follow unencrypted, which holds once the key is
                        // unprotected.
                        if (readMpi(d, n) && readMpi(d, e) && !d.empty() && d[0] == 0) {
                            d.remove_prefix(1);
                            // Too small a modulus has no room for a SHA-256 signature.
                            if (readMpi(d, dd) && !pkcs1Encoding(8, std::string(32, '\0'), n.size()).empty()) {
                                auto s = std::unique_ptr<RsaSigner>(new RsaSigner());
                                s->d_->n = BN_bin2bn(reinterpret_cast<const unsigned char *>(n.data()), static_cast<int>(n.size()), nullptr);
                                s->d_->d = BN_bin2bn(reinterpret_cast<const unsigned char *>(dd.data()), static_cast<int>(dd.size()), nullptr);
                                // Marks d so that OpenSSL picks constant-time code paths for it.
                                BN_set_flags(s->d_->d, BN_FLG_CONSTTIME);
                                auto fpr = fromHex(key.fpr);
                                s->d_->fpr.assign(fpr.begin(), fpr.end());
                                auto kid = fromHex(key.keyId);
                                s->d_->keyId.assign(kid.begin(), kid.end());
                                out = std::move(s);
                                result = Ok;
                            }
                        }
                    }
                }
            }
        }
    }
    // The handle belongs to scratch and has to be released before it.
    h.reset();
    rnp_ffi_destroy(scratch);
    return result;
}

std::string RsaSigner::sign(uint8_t type, std::string_view data, uint32_t created) const
{
    std::string hashed;
    // creation time
    hashed += static_cast<char>(5);
    hashed += static_cast<char>(2);
    putU32(hashed, created);
    // issuer fingerprint
    hashed += static_cast<char>(22);
    hashed += static_cast<char>(33);
    hashed += static_cast<char>(4);
    hashed += d_->fpr;
    std::string head;
    head += static_cast<char>(4);
    head += static_cast<char>(type);
    head += static_cast<char>(1); // RSA
    head += static_cast<char>(8); // SHA256
    putU16(head, static_cast<uint16_t>(hashed.size()));
    head += hashed;
    // With a 20-byte fingerprint, hashed is 6 + 23 = 29 bytes and head 6 + 29 = 35, the size that
    // goes into the trailer.
    std::string trailer = sigTrailer(head.size());

    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
    // The order is fixed by the format: data, then the signature's own fields, then the trailer. A
    // verifier rebuilds the same sequence.
    EVP_DigestUpdate(ctx, data.data(), data.size());
    EVP_DigestUpdate(ctx, head.data(), head.size());
    EVP_DigestUpdate(ctx, trailer.data(), trailer.size());
    unsigned char md[32];
    unsigned int mdlen = 0;
    EVP_DigestFinal_ex(ctx, md, &mdlen);
    EVP_MD_CTX_free(ctx);

    int k = BN_num_bytes(d_->n);
    // Relies on the size check in open: an empty result here would leave BN_bin2bn reading k bytes
    // that em does not have.
    std::string em = pkcs1Encoding(8, std::string_view(reinterpret_cast<char *>(md), mdlen), static_cast<std::size_t>(k));
    BN_CTX *bctx = BN_CTX_new();
    BIGNUM *m = BN_bin2bn(reinterpret_cast<const unsigned char *>(em.data()), k, nullptr);
    BIGNUM *s = BN_new();
    BN_MONT_CTX *mont = BN_MONT_CTX_new();
    BN_MONT_CTX_set(mont, d_->n, bctx);
    BN_mod_exp_mont_consttime(s, m, d_->d, d_->n, bctx, mont);
    std::string sig(static_cast<std::size_t>(BN_num_bytes(s)), '\0');
    BN_bn2bin(s, reinterpret_cast<unsigned char *>(sig.data()));
    BN_MONT_CTX_free(mont);
    BN_free(s);
    BN_free(m);
    BN_CTX_free(bctx);

    std::string body = head;
    // The key ID goes into the unhashed area, which the signature does not cover. It must stay out
    // of head, whose bytes have already been hashed.
    std::string unhashed;
    unhashed += static_cast<char>(9);
    unhashed += static_cast<char>(16);
    unhashed += d_->keyId;
    putU16(body, static_cast<uint16_t>(unhashed.size()));
    body += unhashed;
    // The first two digest bytes let a reader reject a mismatch before doing any RSA work.
    body += static_cast<char>(md[0]);
    body += static_cast<char>(md[1]);
    body += mpi(sig);
    return newHeader(TagSignature, body.size()) + body;
}

std::string RsaSigner::certify(std::string_view keyBody, std::string_view uid, uint32_t created) const
{
    return sign(0x10, certificationPrefix(keyBody, uid), created);
}

} // namespace pgp

#include "certcheck.h"

#include "packets.h"
#include "rsasign.h"

#include <openssl/bn.h>
#include <openssl/evp.h>

#include <cstring>
#include <map>

namespace pgp {

bool isCertification(uint8_t t) { return (t >= 0x10 && t <= 0x13) || t == 0x30; }

namespace {

// librnp takes SHA-1 key signatures made before this time only.
constexpr uint32_t kSha1KeySigsUntil = 1705629600;

struct RsaKey {
    BIGNUM *n = nullptr, *e = nullptr;
    BN_MONT_CTX *mont = nullptr;
    bool usable = false;
    ~RsaKey() { BN_free(n); BN_free(e); BN_MONT_CTX_free(mont); }
};

BIGNUM *bn(std::string_view v) { return BN_bin2bn(reinterpret_cast<const unsigned char *>(v.data()), static_cast<int>(v.size()), nullptr); }

} // namespace

struct CertChecker::Impl {
    BN_CTX *ctx = BN_CTX_new();
    EVP_MD_CTX *md = EVP_MD_CTX_new();
    std::map<const KeyPacket *, RsaKey> keys; // each signer's numbers made once
    ~Impl() { BN_CTX_free(ctx); EVP_MD_CTX_free(md); }

    const RsaKey &rsa(const KeyPacket &k)
    {
        auto [it, fresh] = keys.try_emplace(&k);
        RsaKey &r = it->second;
        if (fresh) {
            r.n = bn(k.mpis[0]);
            r.e = bn(k.mpis[1]);
            // What librnp's backend would refuse as RSA material.
            r.usable = r.n && r.e && BN_is_odd(r.n) && BN_is_odd(r.e) && BN_num_bits(r.n) > 6 && !BN_is_one(r.e);
            if (r.usable) {
                r.mont = BN_MONT_CTX_new();
                r.usable = r.mont && BN_MONT_CTX_set(r.mont, r.n, ctx);
            }
        }
        return r;
    }
};

CertChecker::CertChecker() : d_(std::make_unique<Impl>()) {}
CertChecker::~CertChecker() = default;

CertResult CertChecker::check(const KeyPacket &key, std::string_view uid, const KeySig &sig, const KeyPacket &signer,
                              uint32_t signerExpiry, uint32_t now)
{
    // librnp looks the signer up by the fingerprint when the signature names one.
    if (!sig.issuerFpr.empty() && sig.issuerFpr != signer.fpr)
        return CertResult::Unsure;
    if (sig.palg != signer.alg)
        return CertResult::Bad;
    if (signer.alg == 2 || signer.alg == 16 || signer.alg == 20)
        return CertResult::Bad; // encryption-only algorithms make no valid signatures
    const EVP_MD *md = pgpDigest(sig.halg);
    if (!md || (signer.alg != 1 && signer.alg != 3))
        return CertResult::Unsure;
    const RsaKey &r = d_->rsa(signer);
    if (!r.usable)
        return CertResult::Unsure;

    // v3 signatures hash the user ID as it stands and no trailer.
    std::string prefix = certificationPrefix(key.body, uid);
    std::string trailer = sigTrailer(sig.hashed.size());
    if (sig.version == 3) {
        prefix.erase(3 + key.body.size(), 5);
        trailer.clear();
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned dlen = 0;
    EVP_MD_CTX *m = d_->md;
    if (!EVP_DigestInit_ex(m, md, nullptr) || !EVP_DigestUpdate(m, prefix.data(), prefix.size()) ||
        !EVP_DigestUpdate(m, sig.hashed.data(), sig.hashed.size()) ||
        !EVP_DigestUpdate(m, trailer.data(), trailer.size()) || !EVP_DigestFinal_ex(m, digest, &dlen))
        return CertResult::Unsure;
    bool good = sig.lbits.size() == 2 && std::memcmp(digest, sig.lbits.data(), 2) == 0;
    if (sig.halg == 2 && sig.created >= kSha1KeySigsUntil)
        good = false;

    if (good) {
        // s^e mod n against the EMSA-PKCS1-v1_5 encoding of the digest.
        const int k = BN_num_bytes(r.n);
        const std::string want = pkcs1Encoding(sig.halg, std::string_view(reinterpret_cast<char *>(digest), dlen), k);
        BIGNUM *s = bn(sig.mpis[0]);
        BIGNUM *out = BN_new();
        std::string em(static_cast<std::size_t>(k), '\0');
        good = s && out && !want.empty() && BN_cmp(s, r.n) < 0 && BN_mod_exp_mont(out, s, r.e, r.n, d_->ctx, r.mont) &&
               BN_bn2binpad(out, reinterpret_cast<unsigned char *>(em.data()), k) == k && em == want;
        BN_free(s);
        BN_free(out);
    }
    // librnp's further rules for a signature made by a key.
    if (signer.created > sig.created)
        good = false;
    if (sig.type != 0x30 && (sig.created > now || (sig.created && sig.expires && uint64_t(sig.created) + sig.expires < now)))
        good = false;
    if (sig.criticalNotation)
        good = false;
    // A key's expiry counts against certifications made after it, but not
    // against its own self-certifications.
    const bool selfCert = sig.type != 0x30 && &signer == &key;
    if (!selfCert && signerExpiry && uint64_t(signer.created) + signerExpiry < sig.created)
        good = false;
    return good ? CertResult::Good : CertResult::Bad;
}

} // namespace pgp

// Signatures made by our own code (OpenSSL BN): key certifications, which
// librnp 0.16 cannot make, and canonical-text signatures placed before a
// 't' literal packet. RSA keys only.
#pragma once

#include "keyring.h"

#include <openssl/evp.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pgp {

class RsaSigner {
public:
    ~RsaSigner();
    RsaSigner(RsaSigner &&) noexcept;
    RsaSigner &operator=(RsaSigner &&) noexcept;
    RsaSigner(const RsaSigner &) = delete;
    RsaSigner &operator=(const RsaSigner &) = delete;

    enum Result { Ok, BadPass, NotRsa, Failed };
    // Unlocks a copy of the secret key (the keyring itself stays locked).
    static Result open(Keyring &ring, const Key &key, const std::string &pass, std::unique_ptr<RsaSigner> &out);

    // A v4 signature packet (with header) of `type` over `data` (already in its
    // hashed form, e.g. the canonical text or key + user ID).
    std::string sign(uint8_t type, std::string_view data, uint32_t created) const;
    // Key certification (type 0x10) of the target's user ID.
    std::string certify(std::string_view targetKeyBody, std::string_view uid, uint32_t created) const;

private:
    RsaSigner();
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// The OpenSSL digest of an OpenPGP hash algorithm ID, or null for one we do
// not sign or check with (SHA-1 and the SHA-2 family only).
const EVP_MD *pgpDigest(uint8_t hashAlg);
// EMSA-PKCS1-v1_5 of a digest for a modulus of k bytes; empty when the hash
// is not one of pgpDigest's or the modulus is too small for it.
std::string pkcs1Encoding(uint8_t hashAlg, std::string_view digest, std::size_t k);

// Body of the first packet of a key's public data (the public key packet).
std::optional<std::string> publicKeyBody(const Key &key);
std::optional<std::string> publicKeyBody(rnp_key_handle_t key);

} // namespace pgp

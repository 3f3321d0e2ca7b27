// Checks of user ID certifications for the -kc listing, by the rules librnp
// applies to them, on keys read by the quick reader. What it cannot judge
// exactly as librnp would (other algorithms and hashes, a signer whose key
// expires) it reports as Unsure, and the caller lets librnp decide.
#pragma once

#include "keyblocks.h"

#include <memory>

namespace pgp {

enum class CertResult { Good, Bad, Unsure };

bool isCertification(uint8_t sigType); // the types listed under a user ID

class CertChecker {
public:
    CertChecker();
    ~CertChecker();
    CertChecker(const CertChecker &) = delete;
    CertChecker &operator=(const CertChecker &) = delete;

    // sig on (key, uid), made by signer; signerExpires: the signer's key has an
    // expiry date. now: the time the check is made for.
    CertResult check(const KeyPacket &key, std::string_view uid, const KeySig &sig, const KeyPacket &signer,
                     bool signerExpires, uint32_t now);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace pgp

// Checks of user ID certifications for the -kc listing, by the rules librnp
// applies to them, on keys read by the quick reader. What it cannot judge
// exactly as librnp would (other algorithms and hashes) it reports as
// Unsure, and the caller lets librnp decide.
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

    // sig on (key, uid), made by signer; signerExpiry: the signer's key
    // expires this many seconds after its creation (0 never). now: the time
    // the check is made for.
    CertResult check(const KeyPacket &key, std::string_view uid, const KeySig &sig, const KeyPacket &signer,
                     uint32_t signerExpiry, uint32_t now);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace pgp

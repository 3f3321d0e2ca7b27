// Public-key encryption with our own packets: one session key, RSA-encrypted for
// each recipient (OpenSSL BN), and the data through the same streamed AES path
// as conventional encryption. librnp 0.16 runs its cipher a block at a time.
#pragma once

#include "keyring.h"
#include "symmetric.h"

#include <optional>
#include <string>
#include <vector>

namespace pgp {

struct RsaRecipient {
    std::string keyId; // 8 bytes
    std::string n, e;  // big-endian magnitudes
};

// The key that encrypting to `key` uses: its newest valid encryption subkey, else
// the key itself when it may encrypt. nullopt when there is none or it is not RSA.
std::optional<RsaRecipient> rsaRecipient(const Key &key);

// [PKESK for each recipient][SEIPD] of the packets that `plain` yields (of
// `plainLength` bytes when known), in the AES cipher `cipherId`.
bool encryptToRecipients(const ByteSource &plain, std::optional<uint64_t> plainLength,
                         const std::vector<RsaRecipient> &to, int cipherId, const ByteSink &out);

} // namespace pgp

// A quick reader of public keyring files for the key listings: each
// transferable key split into its packets and parsed far enough to list it and
// to check its certifications, without librnp's validation of every key.
// It takes only rings it fully understands (v4 keys, v3 RSA primary keys, v3
// and v4 signatures, well-formed packets and subpackets); anything else is
// left to librnp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pgp {

struct KeySig {
    uint8_t version = 0;       // 3 (also for 2) or 4
    uint8_t type = 0, palg = 0, halg = 0;
    std::string_view hashed;   // v4: version byte through the hashed subpackets; v3: type and time
    std::string_view lbits;    // left 16 bits of the hash
    std::vector<std::string_view> mpis; // values without their bit counts
    std::string issuer;        // 8 bytes, or empty when the signature names none
    std::string issuerFpr;     // 20 bytes, or empty
    uint32_t created = 0;      // from the hashed subpackets; 0 without one
    uint32_t expires = 0;      // seconds after creation; 0 = never
    bool keyExpiry = false;    // sets an expiry date for the key
    bool criticalNotation = false;
};

struct KeyPacket {
    std::string_view body;
    uint8_t version = 0;  // 3 (also for 2) or 4
    uint8_t alg = 0;
    uint32_t created = 0;
    uint16_t validDays = 0; // v3: how long the key is valid; 0 for ever
    uint32_t bits = 0;
    std::vector<std::string_view> mpis;
    std::string fpr;   // 20 bytes (v3: 16)
    std::string keyId; // 8 bytes
};

struct UserIdPacket {
    std::string_view body;
    std::vector<KeySig> sigs;
};

struct KeyBlock {
    std::string_view raw;            // the whole transferable key
    KeyPacket key;
    std::vector<KeySig> direct;      // signatures on the key itself
    std::vector<UserIdPacket> uids;
    std::vector<KeyPacket> subkeys;
    bool carriesRevocation = false;  // a key revocation signature, valid or not
    bool expiryDate = false;         // it may expire: a signature on it sets a key expiry
};

// The keys of a public keyring in file order, or nullopt when the ring holds
// anything the quick reader does not take.
std::optional<std::vector<KeyBlock>> readKeyBlocks(std::string_view ring);

std::string hexUpper(std::string_view bytes);

} // namespace pgp

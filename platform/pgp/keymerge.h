// Merging a key file into keys already on the ring: each key's parts are taken
// before the import and compared with the key after it. New signatures that
// do not verify are taken off again; the rest is counted as PGP 2.x did.
#pragma once

#include "keyring.h"

#include <set>
#include <string>

namespace pgp {

struct KeyParts {
    bool onPublicRing = false;
    std::set<std::string> subkeys;      // fingerprints
    std::set<std::string> secretParts;  // fingerprints of the primary key and subkeys held secret
    std::set<std::string> uids;
    std::set<std::string> sigs;         // raw signature packets
    std::string publicBytes, secretBytes; // the key as each ring would hold it
};

KeyParts keyParts(const Keyring &ring, rnp_key_handle_t primary);

struct MergeCounts {
    int keys = 0, uids = 0, sigs = 0, revocations = 0, refused = 0;
};

struct MergeResult {
    bool publicChanged = false, secretChanged = false;
    std::string added;    // lines of what is new on the key
    std::string refused;  // lines of the signatures that did not verify
};

// Compares a key after the import with its parts before, removes the new
// signatures that do not verify (and a new user ID or subkey left with none),
// and counts the rest into `counts`.
MergeResult mergeKey(Keyring &ring, rnp_key_handle_t primary, const KeyParts &before, MergeCounts &counts);

} // namespace pgp

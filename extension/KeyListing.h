// The Key Manager's reading of PGP's key listing (-kvc, a separator line, -kc):
// text in, key records out. Lines are read by their place, never by words found
// inside user IDs, and in linear time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct KeyRecord {
    std::string bits;        // as listed, right-aligned (" 512", "1024")
    std::string keyId;       // 8 hex digits
    std::string date;
    std::string userId;      // the first user ID, whole; empty when the key has none
    std::string userName;    // its part before the address
    std::string email;       // its address, without the angle brackets
    std::string fingerprint;
    std::string trust;
    std::string validity;
    bool disabled = false;   // "pub@"
    bool revoked = false;    // "*** KEY REVOKED ***"
    // Signers in the order first seen; kNotOnRing for a signer not on the keyring.
    std::vector<size_t> signers;
};

inline constexpr size_t kNotOnRing = static_cast<size_t>(-1);

struct KeyListing {
    std::vector<KeyRecord> keys;
    // Both listings ended with PGP's count line ("... matching keys found."): only
    // then does the listing count at all.
    bool complete = false;
    // Lines of a counted listing that fit no known form, in order.
    std::vector<std::string> unreadLines;
};

KeyListing parseKeyListing(std::string_view text);

// The user IDs that recip.lst lists: the first user ID of each enabled key that is
// not revoked, in listing order, each once.
std::vector<std::string> recipientNames(const KeyListing &listing);

// The name under which commands select a key: its name part, or "0x" + key ID when
// the name cannot travel inside double quotes.
std::string selectionName(const KeyRecord &key);

// A signer's entry in the signatures list: "<name>  -  <<email>>".
std::string signerEntry(const KeyListing &listing, size_t signer);

// Conventional encryption and decryption (S2K + symmetrically encrypted,
// integrity protected data) with OpenSSL's ciphers: librnp 0.16 runs CFB one
// block at a time, several times slower than GnuPG. Anything this unit does
// not handle (other packet layouts, ciphers) stays with librnp.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pgp {

using ByteSource = std::function<bool(void *buf, std::size_t len, std::size_t *got)>;
using ByteSink = std::function<bool(const void *buf, std::size_t len)>;

// The OpenPGP id of an AES cipher name (AES128 7, AES192 8, AES256 9); 0 for any other.
int aesCipherId(std::string_view name);
// The key length of such a cipher in bytes; 0 for an unknown id.
std::size_t cipherKeyLength(int cipherId);

// [SEIPD] of the packets that `plain` yields, encrypted in cipher `cipherId` with
// `sessionKey`, with its modification detection code. When `plainLength` (the
// bytes `plain` yields) is known, the packet has one definite length; otherwise
// it streams in length parts.
bool writeProtected(const ByteSource &plain, std::optional<uint64_t> plainLength, int cipherId,
                    std::string_view sessionKey, const ByteSink &out);

// [SKESK][SEIPD] of the packets that `plain` yields, AES-256, iterated and
// salted SHA-256 S2K.
// The S2K count byte 0xFF hashes 65011712 bytes.
bool encryptConventional(const ByteSource &plain, const std::string &pass, const ByteSink &out,
                         uint8_t s2kCountByte = 0xFF, std::optional<uint64_t> plainLength = std::nullopt);

// Reads [SKESK][SEIPD] from a file or memory and yields the inner packets.
class ConventionalReader {
public:
    // nullptr when the data is not a layout this reader takes.
    static std::unique_ptr<ConventionalReader> open(int fd, std::string_view memory);
    ~ConventionalReader();
    // false: the pass phrase does not fit (checked on the first block).
    bool setPassPhrase(const std::string &pass);
    // Inner packet bytes; false on damaged or truncated data.
    bool read(void *buf, std::size_t len, std::size_t *got);
    // After the last byte: the modification detection code matched.
    bool intact() const { return intact_; }
    bool damaged() const { return damaged_; }

private:
    ConventionalReader();
    bool decryptMore();
    struct Impl;
    std::unique_ptr<Impl> d_;
    bool intact_ = false;
    bool damaged_ = false;
};

} // namespace pgp

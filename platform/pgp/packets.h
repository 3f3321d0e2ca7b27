// OpenPGP packet framing where librnp 0.16 leaves it to us: top-level packet
// scanning, literal data packets in binary or canonical text form, optional
// ZIP compression, streamed with partial body lengths.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pgp {

enum PacketTag : int {
    TagPkesk = 1, TagSignature = 2, TagSkesk = 3, TagOnePass = 4, TagSecretKey = 5,
    TagPublicKey = 6, TagSecretSubkey = 7, TagCompressed = 8, TagSymEnc = 9,
    TagMarker = 10, TagLiteral = 11, TagTrust = 12, TagUserId = 13, TagPublicSubkey = 14,
    TagSymEncMdc = 18,
};

struct PacketHeader {
    int tag = -1;
    std::size_t headerLength = 0;
    std::size_t bodyLength = 0;   // of the first part when partial
    bool partial = false;         // partial or indeterminate length
};

std::optional<PacketHeader> parseHeader(std::string_view data);
// Tags of the top-level packets, as far as they can be followed (stops at a
// partial or indeterminate length, which is reported as its tag).
std::vector<int> topLevelTags(std::string_view data, std::size_t limit = 64);
// Splits data into whole top-level packets (definite lengths only).
std::vector<std::string_view> splitPackets(std::string_view data);

// A new-format body length read through exact(p, n), which reads n bytes or
// fails. A partial length is that of the first part, more parts following.
template <class Exact>
bool readNewLength(Exact &&exact, uint64_t &len, bool &partial)
{
    unsigned char b[5];
    if (!exact(reinterpret_cast<char *>(b), 1))
        return false;
    partial = false;
    if (b[0] < 192) {
        len = b[0];
    } else if (b[0] < 224) {
        if (!exact(reinterpret_cast<char *>(b + 1), 1))
            return false;
        len = ((b[0] - 192u) << 8) + b[1] + 192u;
    } else if (b[0] == 255) {
        if (!exact(reinterpret_cast<char *>(b + 1), 4))
            return false;
        len = (uint64_t(b[1]) << 24) | (uint64_t(b[2]) << 16) | (uint64_t(b[3]) << 8) | b[4];
    } else {
        len = uint64_t(1) << (b[0] & 0x1f);
        partial = true;
    }
    return true;
}

// Reads one MPI (its magnitude into `mpi`) from the front of `d`; false when the data ends.
bool readMpi(std::string_view &d, std::string_view &mpi);
// An MPI of the big-endian magnitude `bytes` (leading zeros dropped).
std::string mpi(std::string_view bytes);

std::string newHeader(int tag, std::size_t length);
// An old-format header (tags below 16) of a definite length.
std::string oldHeader(int tag, std::size_t length);
// What a v4 certification hashes before the signature's own fields: the key
// packet body and the user ID, each behind its tag and length.
std::string certificationPrefix(std::string_view keyBody, std::string_view uid);
// The v4 signature trailer after hashed fields of this length.
std::string sigTrailer(std::size_t hashedLength);
std::string lengthBytes(std::size_t length); // new-format body length
void putU32(std::string &out, uint32_t v);
void putU16(std::string &out, uint16_t v);

// LF line ends become CR LF (CR LF stays); carried over between calls.
class TextCanonicalizer {
public:
    void feed(std::string_view in, std::string &out);
private:
    bool lastCr_ = false;
};

// Streams [prefix packets][literal packet], optionally inside a ZIP compressed
// packet, from a file descriptor. The prefix is e.g. a signature packet made in
// advance (the PGP 2.x order of a signed message).
class LiteralStream {
public:
    struct Params {
        int fd = -1;
        char format = 'b';
        std::string name;
        uint32_t mtime = 0;
        bool compress = false;
        int level = 6;
        std::string prefix;
        // Size of a regular file: binary, uncompressed data then needs no framing
        // of its own and is read straight into the caller's buffer.
        std::optional<uint64_t> size;
    };
    explicit LiteralStream(Params p);
    ~LiteralStream();
    LiteralStream(const LiteralStream &) = delete;
    LiteralStream &operator=(const LiteralStream &) = delete;
    // Fills up to len bytes; 0 at the end. false on a read or compression error.
    bool read(void *buf, std::size_t len, std::size_t *got);
    // All the bytes read() yields, when known before the first read (binary,
    // uncompressed data of a known size).
    std::optional<uint64_t> size() const;
private:
    bool produce();
    void emitLiteral(std::string_view bytes, bool final);
    void emitOuter(std::string_view bytes, bool final);
    struct Z;
    Params p_;
    std::unique_ptr<Z> z_;
    TextCanonicalizer canon_;
    std::string litPending_;   // literal body not yet framed
    std::string outPending_;   // compressed packet body not yet framed
    std::string ready_;        // bytes ready for the reader
    std::size_t readyPos_ = 0;
    bool headerDone_ = false;
    bool eof_ = false;
    bool headerOuter_ = false;
    bool direct_ = false;
    uint64_t left_ = 0;
    bool error_ = false;
};

// The whole file canonicalized (for hashing a text signature in advance).
std::optional<std::string> readCanonicalText(int fd);

} // namespace pgp

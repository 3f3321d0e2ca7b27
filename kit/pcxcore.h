// The carrier bytes of a PCX picture, over bytes: the header fields, the end of the
// image data and the walk over its literal pixel bytes, hiding bits in their low bits
// or collecting them. No files: kit/pcxstego.cpp feeds the picture block by block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kit::pcx {

inline constexpr std::size_t kHeaderSize = 128;

struct Header {
    int version = 0;
    int bitsPerPixel = 0; // a signed byte
    int planes = 0;
};
// The fields of the first 128 bytes (`header` holds at least that many).
Header parseHeader(const unsigned char *header);

// E: the file length, or the start of the 256-colour palette when a version 5 picture
// of 8 bits in all has the palette's marker 12 at length - 769 (`marker`, -1: none).
int64_t endPosition(const Header &header, int64_t length, int marker);

// Walks the image data from offset 128: a byte of value 0xC0 or more counts a run
// and is passed over with the run's value; every other byte is a literal and carries
// the low `depth` bits. Bytes from E - 1 on are never used.
class Carriers {
public:
    Carriers(int64_t end, int depth);

    // Hiding: the bits of `stream`, most significant first, go into the carriers of
    // `block` (which starts at file offset `offset`, blocks in order). The carrier that
    // would take the stream's last bit keeps its value. True once the stream is placed.
    bool hide(unsigned char *block, std::size_t size, int64_t offset, std::string_view stream);
    // Revealing: the bits of the carriers of `block`, 8 to a byte, appended to `out`.
    void reveal(const unsigned char *block, std::size_t size, int64_t offset, std::string &out);
    // True when the walk has reached E - 1: no carrier follows.
    bool ended() const { return ended_; }

private:
    // The offsets of `block` that the walk may use: [from, to).
    std::size_t usable(std::size_t size, int64_t offset);

    int64_t last_;      // E - 2, the last offset that may carry
    unsigned depth_;
    bool runValue_ = false; // the next byte is the value of a run
    bool ended_ = false;
    std::size_t bit_ = 0; // hiding: bits of the stream placed
    unsigned acc_ = 0;    // revealing: bits collected but not yet a byte
    unsigned bits_ = 0;
};

} // namespace kit::pcx

#include "pcxcore.h"

#include <algorithm>
#include <cstring>

namespace kit::pcx {

Header parseHeader(const unsigned char *header)
{
    Header h;
    h.version = header[1];
    h.bitsPerPixel = static_cast<signed char>(header[3]);
    h.planes = header[65];
    return h;
}

int64_t endPosition(const Header &header, int64_t length, int marker)
{
    if (header.version == 5 && header.planes * header.bitsPerPixel == 8 && marker == 12)
        return length - 768;
    return length;
}

Carriers::Carriers(int64_t end, int depth)
    : last_(end - 2), depth_(static_cast<unsigned>(depth))
{
}

std::size_t Carriers::usable(std::size_t size, int64_t offset)
{
    std::size_t to = size;
    if (offset + static_cast<int64_t>(size) > last_ + 1) {
        to = last_ + 1 > offset ? static_cast<std::size_t>(last_ + 1 - offset) : 0;
        ended_ = true;
    }
    return to;
}

namespace {

constexpr uint64_t kLowBits = 0x0101010101010101ULL;

// Eight bytes of which none counts a run (none has both top bits set).
inline bool allLiterals(uint64_t w)
{
    return ((w & (w << 1)) & 0x8080808080808080ULL) == 0;
}

// Bit 7 - k of `x` into the low bit of byte k, every other bit clear.
inline uint64_t spread(unsigned x)
{
    const uint64_t picked = (x * kLowBits) & 0x0102040810204080ULL;
    return ((picked + 0x7F7F7F7F7F7F7F7FULL) >> 7) & kLowBits;
}

// The low bits of eight bytes, byte 0's as bit 7.
inline unsigned gather(uint64_t w)
{
    return static_cast<unsigned>(((w & kLowBits) * 0x8040201008040201ULL) >> 56);
}

// The walk over [from, to) of a block, with its state in locals (a byte pointer may
// alias anything; members would be reloaded on every byte). `eight(i, w)` may take
// eight literal bytes in a row at once (false: it cannot); otherwise `one(i, b)` takes
// each carrier byte by byte to the end of that window of eight, and stops the walk by
// returning false. Returns false when stopped.
template <typename Eight, typename One>
bool walkBlock(const unsigned char *block, std::size_t from, std::size_t to, bool &run, Eight eight, One one)
{
    bool value = run;
    std::size_t i = from;
    while (i < to) {
        if (!value && i + 8 <= to) {
            uint64_t w;
            std::memcpy(&w, block + i, 8);
            if (allLiterals(w) && eight(i, w)) {
                i += 8;
                continue;
            }
        }
        for (const std::size_t end = std::min(i + 8, to); i < end; ++i) {
            const unsigned b = block[i];
            if (value) {
                value = false;
                continue;
            }
            if (b >= 0xC0) {
                value = true;
                continue;
            }
            if (!one(i, b)) {
                run = value;
                return false;
            }
        }
    }
    run = value;
    return true;
}

template <unsigned D>
void hideAt(unsigned char *block, std::size_t from, std::size_t to, const unsigned char *stream,
            std::size_t stop, std::size_t &bit, bool &run, bool &placed)
{
    constexpr unsigned mask = (1u << D) - 1;
    std::size_t at = bit;
    placed = !walkBlock(
        block, from, to, run,
        [&](std::size_t i, uint64_t w) {
            if (D != 1 || at + 8 > stop)
                return false;
            const unsigned pair = (unsigned(stream[at >> 3]) << 8) | stream[(at >> 3) + 1];
            w = (w & ~kLowBits) | spread((pair >> (8 - (at & 7))) & 0xFF);
            std::memcpy(block + i, &w, 8);
            at += 8;
            return true;
        },
        [&](std::size_t i, unsigned b) {
            if (at >= stop)
                return false; // this carrier would take the last bit: left as it is
            unsigned bits = 0;
            for (unsigned k = 0; k < D; ++k, ++at)
                bits = (bits << 1) | ((stream[at >> 3] >> (7 - (at & 7))) & 1u);
            block[i] = static_cast<unsigned char>((b & ~mask) | bits);
            return true;
        });
    bit = at;
}

template <unsigned D>
void revealAt(const unsigned char *block, std::size_t from, std::size_t to, std::string &out, unsigned &acc,
              unsigned &bits, bool &run)
{
    constexpr unsigned mask = (1u << D) - 1;
    unsigned a = acc, n = bits;
    char collected[4096];
    std::size_t used = 0;
    auto put = [&](unsigned byte) {
        collected[used++] = static_cast<char>(byte);
        if (used == sizeof collected) {
            out.append(collected, used);
            used = 0;
        }
    };
    walkBlock(
        block, from, to, run,
        [&](std::size_t, uint64_t w) {
            if (D != 1)
                return false;
            a = (a << 8) | gather(w);
            put((a >> n) & 0xFF);
            a &= (1u << n) - 1;
            return true;
        },
        [&](std::size_t, unsigned b) {
            a = (a << D) | (b & mask);
            n += D;
            if (n >= 8) {
                n -= 8;
                put((a >> n) & 0xFF);
                a &= (1u << n) - 1;
            }
            return true;
        });
    out.append(collected, used);
    acc = a;
    bits = n;
}

} // namespace

bool Carriers::hide(unsigned char *block, std::size_t size, int64_t offset, std::string_view stream)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(stream.data());
    const std::size_t stop = stream.size() * 8 - depth_;
    const std::size_t from = offset < static_cast<int64_t>(kHeaderSize)
                                 ? static_cast<std::size_t>(static_cast<int64_t>(kHeaderSize) - offset)
                                 : 0;
    const std::size_t to = usable(size, offset);
    if (from >= to)
        return false;
    bool placed = false;
    switch (depth_) {
    case 1: hideAt<1>(block, from, to, bytes, stop, bit_, runValue_, placed); break;
    case 2: hideAt<2>(block, from, to, bytes, stop, bit_, runValue_, placed); break;
    case 3: hideAt<3>(block, from, to, bytes, stop, bit_, runValue_, placed); break;
    default: hideAt<4>(block, from, to, bytes, stop, bit_, runValue_, placed); break;
    }
    return placed;
}

void Carriers::reveal(const unsigned char *block, std::size_t size, int64_t offset, std::string &out)
{
    const std::size_t from = offset < static_cast<int64_t>(kHeaderSize)
                                 ? static_cast<std::size_t>(static_cast<int64_t>(kHeaderSize) - offset)
                                 : 0;
    const std::size_t to = usable(size, offset);
    if (from >= to)
        return;
    switch (depth_) {
    case 1: revealAt<1>(block, from, to, out, acc_, bits_, runValue_); break;
    case 2: revealAt<2>(block, from, to, out, acc_, bits_, runValue_); break;
    case 3: revealAt<3>(block, from, to, out, acc_, bits_, runValue_); break;
    default: revealAt<4>(block, from, to, out, acc_, bits_, runValue_); break;
    }
}

} // namespace kit::pcx

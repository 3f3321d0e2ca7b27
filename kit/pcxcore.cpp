#include "pcxcore.h"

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
    : last_(end - 2), depth_(static_cast<unsigned>(depth)), mask_((1u << depth) - 1)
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

bool Carriers::hide(unsigned char *block, std::size_t size, int64_t offset, std::string_view stream)
{
    const std::size_t total = stream.size() * 8;
    const auto *bytes = reinterpret_cast<const unsigned char *>(stream.data());
    const std::size_t from = offset < static_cast<int64_t>(kHeaderSize)
                                 ? static_cast<std::size_t>(static_cast<int64_t>(kHeaderSize) - offset)
                                 : 0;
    const std::size_t to = usable(size, offset);
    for (std::size_t i = from; i < to; ++i) {
        if (runValue_) {
            runValue_ = false;
            continue;
        }
        unsigned b = block[i];
        if (b >= 0xC0) {
            runValue_ = true;
            continue;
        }
        if (total - bit_ <= depth_)
            return true; // this carrier would take the last bit: left as it is
        unsigned bits = 0;
        for (unsigned k = 0; k < depth_; ++k, ++bit_)
            bits = (bits << 1) | ((bytes[bit_ >> 3] >> (7 - (bit_ & 7))) & 1u);
        block[i] = static_cast<unsigned char>((b & ~mask_) | bits);
    }
    return false;
}

void Carriers::reveal(const unsigned char *block, std::size_t size, int64_t offset, std::string &out)
{
    const std::size_t from = offset < static_cast<int64_t>(kHeaderSize)
                                 ? static_cast<std::size_t>(static_cast<int64_t>(kHeaderSize) - offset)
                                 : 0;
    const std::size_t to = usable(size, offset);
    for (std::size_t i = from; i < to; ++i) {
        if (runValue_) {
            runValue_ = false;
            continue;
        }
        const unsigned b = block[i];
        if (b >= 0xC0) {
            runValue_ = true;
            continue;
        }
        acc_ = (acc_ << depth_) | (b & mask_);
        bits_ += depth_;
        if (bits_ >= 8) {
            bits_ -= 8;
            out += static_cast<char>((acc_ >> bits_) & 0xFF);
            acc_ &= (1u << bits_) - 1;
        }
    }
}

} // namespace kit::pcx

// The PCX carrier walk on any picture: revealing block by block gives what revealing
// at once gives, and hiding changes only the low bits of literal bytes and is revealed.
#include "fuzz_common.h"
#include "pcxcore.h"

#include <algorithm>
#include <string>

namespace {

std::string revealIn(std::string_view picture, int64_t end, int depth, std::size_t block)
{
    kit::pcx::Carriers walk(end, depth);
    std::string out;
    for (std::size_t at = 0; at < picture.size() && !walk.ended(); at += block) {
        const std::size_t n = std::min(block, picture.size() - at);
        walk.reveal(reinterpret_cast<const unsigned char *>(picture.data()) + at, n, int64_t(at), out);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    if (size < kit::pcx::kHeaderSize + 1)
        return 0;
    const std::string_view picture(reinterpret_cast<const char *>(data), size);
    const kit::pcx::Header header = kit::pcx::parseHeader(data);
    const int marker = size >= 769 ? data[size - 769] : -1;
    const int64_t end = kit::pcx::endPosition(header, int64_t(size), marker);
    const int depth = 1 + data[2] % 4;
    const std::size_t block = 1 + data[4] % 97;

    const std::string whole = revealIn(picture, end, depth, size);
    FUZZ_ASSERT(revealIn(picture, end, depth, block) == whole);

    // Hide a stream made of the picture's own first bytes.
    std::string stream(picture.substr(0, std::min<std::size_t>(size / 16 + 1, 40)));
    std::string changed(picture);
    kit::pcx::Carriers walk(end, depth);
    bool placed = false;
    for (std::size_t at = 0; at < size && !placed && !walk.ended(); at += block) {
        const std::size_t n = std::min(block, size - at);
        placed = walk.hide(reinterpret_cast<unsigned char *>(changed.data()) + at, n, int64_t(at), stream);
    }
    const unsigned keep = ~((1u << depth) - 1) & 0xFF;
    for (std::size_t i = 0; i < size; ++i) {
        const auto a = static_cast<unsigned char>(picture[i]), b = static_cast<unsigned char>(changed[i]);
        FUZZ_ASSERT(a == b || (i >= kit::pcx::kHeaderSize && a < 0xC0 && (a & keep) == (b & keep)));
    }
    if (placed) {
        // All but the bits of the carrier left as it was come back.
        const std::string back = revealIn(changed, end, depth, block);
        const std::size_t sure = (stream.size() * 8 - std::size_t(depth)) / 8;
        FUZZ_ASSERT(back.size() >= sure && back.compare(0, sure, stream, 0, sure) == 0);
    }
    return 0;
}

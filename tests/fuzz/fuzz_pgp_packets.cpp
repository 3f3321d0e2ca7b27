// Packet headers and lengths of outside data: the scanners stay inside what they
// were given, and a header we write reads back as written.
#include "packets.h"

#include "fuzz_common.h"

#include <algorithm>
#include <string>

using namespace pgp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    std::string_view in(reinterpret_cast<const char *>(data), size);
    if (auto h = parseHeader(in)) {
        FUZZ_ASSERT(h->headerLength <= size);
        FUZZ_ASSERT(h->tag >= 0 && h->tag < 64);
    }
    topLevelTags(in);
    std::size_t total = 0;
    for (std::string_view p : splitPackets(in)) {
        FUZZ_ASSERT(p.data() >= in.data() && p.data() + p.size() <= in.data() + in.size());
        total += p.size();
    }
    FUZZ_ASSERT(total <= size);

    // A new-format length read over exactly the given bytes.
    std::size_t pos = 0;
    auto exact = [&](char *p, std::size_t n) {
        if (n > size - pos)
            return false;
        std::copy_n(in.data() + pos, n, p);
        pos += n;
        return true;
    };
    uint64_t len = 0;
    bool partial = false;
    if (readNewLength(exact, len, partial)) {
        FUZZ_ASSERT(pos >= 1 && pos <= 5);
        FUZZ_ASSERT(!partial || (len >= 1 && len <= (1u << 30)));
    }

    // What newHeader writes, parseHeader reads.
    if (size >= 5) {
        int tag = 1 + data[0] % 63;
        std::size_t length = (std::size_t(data[1]) << 24 | std::size_t(data[2]) << 16 | std::size_t(data[3]) << 8 | data[4]) >>
                             (data[0] >> 3 & 31);
        auto back = parseHeader(newHeader(tag, length));
        FUZZ_ASSERT(back && back->tag == tag && back->bodyLength == length && !back->partial);
    }
    return 0;
}

// The readers of decrypted data: literal packets, ZIP/ZLIB compressed, with
// partial lengths, and the conventional decryption under them. Outside bytes
// are read without a fault; what our writers make reads back exactly.
#include "literal.h"
#include "packets.h"
#include "symmetric.h"

#include "fuzz_common.h"

#include <algorithm>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

using namespace pgp;

namespace {

ByteSource over(std::string_view bytes, std::size_t &pos, std::size_t chunk)
{
    return [bytes, &pos, chunk](void *b, std::size_t n, std::size_t *got) {
        *got = std::min({n, bytes.size() - pos, chunk});
        std::copy_n(bytes.data() + pos, *got, static_cast<char *>(b));
        pos += *got;
        return true;
    };
}

// All literal data, or nullopt when the reader refused the stream or failed.
std::optional<std::string> readLiteral(const ByteSource &src, std::string *name = nullptr, uint32_t *mtime = nullptr)
{
    std::string consumed;
    auto lit = LiteralReader::open(src, consumed);
    if (!lit)
        return std::nullopt;
    std::string out;
    char buf[4096];
    for (;;) {
        std::size_t got = 0;
        if (!lit->read(buf, sizeof buf, &got))
            return std::nullopt;
        if (got == 0)
            break;
        out.append(buf, got);
        FUZZ_ASSERT(out.size() < (64u << 20));
    }
    if (name)
        *name = lit->name();
    if (mtime)
        *mtime = lit->mtime();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    std::string_view in(reinterpret_cast<const char *>(data), size);

    // 1. Outside bytes as the inside of a message, read in uneven pieces.
    std::size_t pos = 0;
    readLiteral(over(in, pos, size ? 1 + data[0] % 97 : 1));
    pos = 0;
    ConventionalReader::open(-1, in);

    // 2. A file that we pack (compressed or not) and read back: the bytes, or
    //    with bit 2 of the first byte runs of (byte, count x 256) pairs, so that
    //    files reach the sizes where literal data has several length parts.
    if (size < 2)
        return 0;
    std::string file(in.substr(1));
    if (data[0] & 4) {
        file.clear();
        for (std::size_t i = 1; i + 1 < size && file.size() < (512u << 10); i += 2)
            file.append(std::size_t(data[i + 1]) * 256, static_cast<char>(data[i]));
    }
    int fd = ::memfd_create("fuzz", MFD_CLOEXEC);
    FUZZ_ASSERT(fd >= 0);
    FUZZ_ASSERT(::write(fd, file.data(), file.size()) == ssize_t(file.size()));
    ::lseek(fd, 0, SEEK_SET);
    LiteralStream::Params p;
    p.fd = fd;
    p.compress = data[0] & 1;
    p.level = 1 + data[0] % 9;
    p.name = "f" + std::to_string(data[0]);
    p.mtime = 0x12345678u ^ data[0];
    if (data[0] & 2)
        p.size = file.size();
    LiteralStream stream(p);
    std::string packets;
    char buf[1 << 16];
    for (;;) {
        std::size_t got = 0;
        FUZZ_ASSERT(stream.read(buf, sizeof buf, &got));
        if (got == 0)
            break;
        packets.append(buf, got);
    }
    ::close(fd);
    std::string name;
    uint32_t mtime = 0;
    auto back = readLiteral(over(packets, pos, 1 + data[0] % 251), &name, &mtime);
    FUZZ_ASSERT(back && *back == file && name == p.name && mtime == p.mtime);

    // 3. The same packets conventionally encrypted (the cheapest S2K) and decrypted.
    std::string msg;
    pos = 0;
    FUZZ_ASSERT(encryptConventional(over(packets, pos, 1 << 16), "pass",
                                    [&](const void *b, std::size_t n) {
                                        msg.append(static_cast<const char *>(b), n);
                                        return true;
                                    },
                                    0));
    auto conv = ConventionalReader::open(-1, msg);
    FUZZ_ASSERT(conv && conv->setPassPhrase("pass"));
    ByteSource plain = [&](void *b, std::size_t n, std::size_t *got) { return conv->read(b, n, got); };
    back = readLiteral(plain);
    FUZZ_ASSERT(back && *back == file);
    std::size_t got = 0;
    while (conv->read(buf, sizeof buf, &got) && got > 0) {
    }
    FUZZ_ASSERT(conv->intact());
    return 0;
}

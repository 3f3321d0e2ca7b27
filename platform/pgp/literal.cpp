/*
 * Unwraps a decrypted OpenPGP stream down to the bytes of its literal packet, inflating a
 * compressed packet on the way. Data is pulled in layers: the source fills Recording, the outer
 * Body strips packet lengths, Impl::inflated expands the result where needed, and the inner Body
 * strips the literal packet's own lengths. Until open() has parsed the literal header, Recording
 * keeps a copy of what it took, so a stream of another shape can be given back. In the read
 * methods, success with a count of 0 means the end.
 */
#include "literal.h"

#include "packets.h"

#include <algorithm>
#include <cstring>
#include <zlib.h>

namespace pgp {

namespace literal_detail {

// Exactly n bytes through read(p, n, &got); false at an error or an early end.
template <class Read>
bool readExact(Read &&read, char *p, std::size_t n)
{
    while (n > 0) {
        std::size_t got = 0;
        if (!read(p, n, &got) || got == 0)
            return false;
        p += got;
        n -= got;
    }
    return true;
}

// Bytes of a source, remembered until the reader decides to keep the stream.
struct Recording {
    explicit Recording(const ByteSource &s) : src(s) {}
    // Held by reference, so the caller's source must outlive the reader built on it.
    const ByteSource &src;
    std::string buf;    // read ahead, not yet consumed
    std::size_t pos = 0;
    std::string record; // everything read from src
    bool recording = true;
    bool fill()
    {
        if (pos < buf.size())
            return true;
        buf.resize(1 << 17);
        std::size_t got = 0;
        if (!src(buf.data(), buf.size(), &got))
            return false;
        buf.resize(got);
        pos = 0;
        // Whole chunks are recorded, read-ahead included, so the record matches what has left src
        // rather than what the parser has consumed.
        if (recording)
            record.append(buf);
        return true;
    }
    // false on error; *got 0 at the end
    bool read(char *p, std::size_t n, std::size_t *got)
    {
        *got = 0;
        if (!fill())
            return false;
        std::size_t k = std::min(n, buf.size() - pos);
        std::memcpy(p, buf.data() + pos, k);
        pos += k;
        *got = k;
        return true;
    }
    bool exact(char *p, std::size_t n)
    {
        return readExact([this](char *q, std::size_t m, std::size_t *got) { return read(q, m, got); }, p, n);
    }
};

using RawRead = std::function<bool(char *, std::size_t, std::size_t *)>;

// The body of one packet, over its length parts (new format) or an old-format
// length, indeterminate included.
struct Body {
    RawRead raw;
    uint64_t left = 0;
    bool partial = false;   // more parts follow
    bool toEnd = false;     // indeterminate: up to the end of the stream
    bool end = false;
    bool exact(char *p, std::size_t n) { return readExact(raw, p, n); }
    bool header(int &tag)
    {
        unsigned char b;
        if (!exact(reinterpret_cast<char *>(&b), 1) || !(b & 0x80))
            return false;
        if (b & 0x40) {
            tag = b & 0x3f;
            return length();
        }
        // Old format: tag in bits 5 to 2, length type in bits 1 and 0. 0xA3 gives tag 8 with type
        // 3, a compressed packet of indeterminate length.
        tag = (b >> 2) & 0x0f;
        int lt = b & 3;
        if (lt == 3) {
            toEnd = true;
            return true;
        }
        std::size_t n = lt == 0 ? 1 : lt == 1 ? 2 : 4;
        unsigned char l[4];
        if (!exact(reinterpret_cast<char *>(l), n))
            return false;
        left = 0;
        for (std::size_t i = 0; i < n; ++i)
            left = (left << 8) | l[i];
        return true;
    }
    bool length()
    {
        return readNewLength([this](char *p, std::size_t n) { return exact(p, n); }, left, partial);
    }
    bool read(char *p, std::size_t n, std::size_t *got)
    {
        *got = 0;
        if (toEnd)
            return end ? true : raw(p, n, got) && (*got > 0 || (end = true));
        // A loop, because a following part may itself have length 0. After a 65536-byte part, a
        // closing length of 0 is read here, clears partial and so leads to the end.
        while (left == 0) {
            if (!partial) {
                end = true;
                return true;
            }
            if (!length())
                return false;
        }
        std::size_t k = static_cast<std::size_t>(std::min<uint64_t>(n, left));
        if (!raw(p, k, got) || *got == 0)
            return false; // the stream ended inside the packet
        left -= *got;
        return true;
    }
};

} // namespace literal_detail

using namespace literal_detail;

// The read functions set up in open() capture this object by reference, so it lives on the heap
// and keeps its address while the owning reader is handed around.
struct LiteralReader::Impl {
    explicit Impl(const ByteSource &s) : rec(s) {}
    Recording rec;
    Body outer;        // the compressed packet, when there is one
    bool compressed = false;
    z_stream z{};
    bool zinit = false;
    std::string zin;
    bool zend = false;
    Body lit;
    ~Impl() { if (zinit) inflateEnd(&z); }

    bool inflated(char *p, std::size_t n, std::size_t *got)
    {
        *got = 0;
        if (zend)
            return true;
        z.next_out = reinterpret_cast<Bytef *>(p);
        z.avail_out = static_cast<uInt>(n);
        // Runs until some output exists, since returning 0 bytes would read as the end; callers
        // must accept short counts.
        while (z.avail_out == n) {
            // zlib may hold output from input it has already taken: ask it
            // before feeding more, and read only when it can go no further.
            int r = inflate(&z, Z_NO_FLUSH);
            if (r == Z_STREAM_END) {
                zend = true;
                break;
            }
            if (r == Z_OK)
                continue;
            // Z_BUF_ERROR with no input left just means more is needed, which is also how the
            // first call gets its input.
            if (r != Z_BUF_ERROR || z.avail_in != 0)
                return false;
            zin.resize(1 << 17);
            std::size_t g = 0;
            if (!outer.read(zin.data(), zin.size(), &g) || g == 0)
                return false; // compressed data ended early
            z.next_in = reinterpret_cast<Bytef *>(zin.data());
            z.avail_in = static_cast<uInt>(g);
        }
        *got = n - z.avail_out;
        return true;
    }
};

LiteralReader::LiteralReader() = default;
LiteralReader::~LiteralReader() = default;

std::unique_ptr<LiteralReader> LiteralReader::open(const ByteSource &src, std::string &consumed)
{
    std::unique_ptr<LiteralReader> r(new LiteralReader());
    r->d_ = std::make_unique<Impl>(src);
    Impl &d = *r->d_;
    auto giveBack = [&]() -> std::unique_ptr<LiteralReader> {
        consumed = d.rec.record;
        return nullptr;
    };
    d.outer.raw = [&d](char *p, std::size_t n, std::size_t *got) { return d.rec.read(p, n, got); };
    int tag = 0;
    if (!d.outer.header(tag))
        return giveBack();
    if (tag == TagCompressed) {
        char algo = 0;
        std::size_t g = 0;
        if (!d.outer.read(&algo, 1, &g) || g != 1 || (algo != 1 && algo != 2))
            return giveBack();
        d.compressed = true;
        // Algorithm 1 is raw deflate, which zlib selects by negative window bits; 2 has a zlib
        // header. The 15-bit maximum also accepts data written with a smaller window.
        if (inflateInit2(&d.z, algo == 1 ? -15 : 15) != Z_OK)
            return giveBack();
        d.zinit = true;
        d.lit.raw = [&d](char *p, std::size_t n, std::size_t *got) { return d.inflated(p, n, got); };
        if (!d.lit.header(tag))
            return giveBack();
    } else {
        // The header already parsed was the literal's own, so its length state moves over; the
        // copied raw function still reads from the recording.
        d.lit = d.outer;
        d.lit.raw = d.outer.raw;
    }
    if (tag != TagLiteral)
        return giveBack();
    char head[2];
    // Goes through lit.read, not Body::exact, because format, name and date are body bytes: they
    // count against the packet length and may straddle two partial parts.
    auto litExact = [&](char *p, std::size_t n) {
        while (n > 0) {
            std::size_t g = 0;
            if (!d.lit.read(p, n, &g) || g == 0)
                return false;
            p += g;
            n -= g;
        }
        return true;
    };
    if (!litExact(head, 2))
        return giveBack();
    std::string name(static_cast<uint8_t>(head[1]), '\0');
    unsigned char t[4];
    if (!litExact(name.data(), name.size()) || !litExact(reinterpret_cast<char *>(t), 4))
        return giveBack();
    r->format_ = head[0];
    r->name_ = name;
    r->mtime_ = (uint32_t(t[0]) << 24) | (uint32_t(t[1]) << 16) | (uint32_t(t[2]) << 8) | t[3];
    // From here on the stream is kept. Without this the record would grow with the whole message;
    // read-ahead still in buf goes on being served.
    d.rec.recording = false;
    d.rec.record.clear();
    return r;
}

bool LiteralReader::read(void *buf, std::size_t len, std::size_t *got)
{
    return d_->lit.read(static_cast<char *>(buf), len, got);
}

} // namespace pgp

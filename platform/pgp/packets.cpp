/*
 * Parses and writes OpenPGP packet framing, and streams a file as a literal packet. LiteralStream
 * works on demand: read() drains ready_, and when that is empty produce() takes one chunk from the
 * descriptor and passes it through emitLiteral and emitOuter, which frame it, compress it if asked
 * and refill ready_. Binary, uncompressed data of known size skips this: the constructor prepares
 * the header and read() then copies the file straight to the caller. Errors on the framed path are
 * kept in error_, which makes later reads fail.
 */
#include "packets.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <zlib.h>

namespace pgp {

// Must match the length octet written in framePartialBody: 0xE0 | 16 stands for 2^16 bytes.
static constexpr std::size_t kChunk = 65536; // partial body part: 2^16

// Does not check that the body is there: callers compare headerLength + bodyLength with their
// data. For example, 99 01 0D is tag 6 with a two-byte length, header 3 and body 269.
std::optional<PacketHeader> parseHeader(std::string_view d)
{
    if (d.empty() || !(static_cast<uint8_t>(d[0]) & 0x80))
        return std::nullopt;
    auto b = [&](std::size_t i) { return static_cast<std::size_t>(static_cast<uint8_t>(d[i])); };
    PacketHeader h;
    uint8_t first = static_cast<uint8_t>(d[0]);
    if (first & 0x40) { // new format
        h.tag = first & 0x3f;
        std::size_t pos = 1;
        auto exact = [&](char *p, std::size_t n) {
            if (d.size() - pos < n)
                return false;
            std::memcpy(p, d.data() + pos, n);
            pos += n;
            return true;
        };
        uint64_t len = 0;
        if (!readNewLength(exact, len, h.partial))
            return std::nullopt;
        h.headerLength = pos;
        h.bodyLength = static_cast<std::size_t>(len);
    } else {
        h.tag = (first >> 2) & 0x0f;
        int lt = first & 3;
        std::size_t n = lt == 0 ? 1 : lt == 1 ? 2 : lt == 2 ? 4 : 0;
        if (d.size() < 1 + n)
            return std::nullopt;
        h.headerLength = 1 + n;
        if (lt == 3) {
            h.partial = true;
        } else {
            for (std::size_t i = 0; i < n; ++i)
                h.bodyLength = (h.bodyLength << 8) | b(1 + i);
        }
    }
    return h;
}

std::vector<int> topLevelTags(std::string_view data, std::size_t limit)
{
    std::vector<int> tags;
    while (!data.empty() && tags.size() < limit) {
        auto h = parseHeader(data);
        if (!h)
            break;
        // Recorded before the body is checked, so a last packet that is cut short is still named.
        tags.push_back(h->tag);
        if (h->partial || h->headerLength + h->bodyLength > data.size())
            break;
        data.remove_prefix(h->headerLength + h->bodyLength);
    }
    return tags;
}

// The views point into data, which must outlive them. Splitting stops without an error at the
// first packet that is broken, partial or cut short; the total size of the views shows whether all
// the input was covered.
std::vector<std::string_view> splitPackets(std::string_view data)
{
    std::vector<std::string_view> out;
    while (!data.empty()) {
        auto h = parseHeader(data);
        if (!h || h->partial || h->headerLength + h->bodyLength > data.size())
            break;
        out.push_back(data.substr(0, h->headerLength + h->bodyLength));
        data.remove_prefix(h->headerLength + h->bodyLength);
    }
    return out;
}

std::string lengthBytes(std::size_t len)
{
    std::string o;
    if (len < 192) {
        o += static_cast<char>(len);
    } else if (len < 8384) {
        // For 1000, 1000 - 192 is 0x328, giving C3 28; readNewLength turns that back into (3 << 8)
        // + 40 + 192. The largest length here, 8383, gives first octet 223, just below the partial
        // lengths.
        o += static_cast<char>(((len - 192) >> 8) + 192);
        o += static_cast<char>((len - 192) & 0xff);
    } else {
        o += static_cast<char>(0xff);
        putU32(o, static_cast<uint32_t>(len));
    }
    return o;
}

bool readMpi(std::string_view &d, std::string_view &mpi)
{
    if (d.size() < 2)
        return false;
    std::size_t bits = (static_cast<uint8_t>(d[0]) << 8) | static_cast<uint8_t>(d[1]);
    std::size_t bytes = (bits + 7) / 8;
    if (d.size() < 2 + bytes)
        return false;
    mpi = d.substr(2, bytes);
    d.remove_prefix(2 + bytes);
    return true;
}

std::string mpi(std::string_view bytes)
{
    // Has to come first: the loop below would not end on a zero top byte. 01 00 counts as 16 - 7 =
    // 9 bits, and an all-zero input becomes a bare count of 0.
    while (!bytes.empty() && bytes.front() == '\0')
        bytes.remove_prefix(1);
    std::size_t bits = bytes.size() * 8;
    if (!bytes.empty())
        for (unsigned char top = static_cast<unsigned char>(bytes.front()); !(top & 0x80); top <<= 1)
            --bits;
    std::string o;
    putU16(o, static_cast<uint16_t>(bits));
    return o.append(bytes);
}

std::string oldHeader(int tag, std::size_t length)
{
    // Picks the shortest length field: tag 11 with length 300 gives AD 01 2C.
    const int type = length < 0x100 ? 0 : length < 0x10000 ? 1 : 2;
    std::string o(1, static_cast<char>(0x80 | (tag << 2) | type));
    if (type == 0)
        o += static_cast<char>(length);
    else if (type == 1)
        putU16(o, static_cast<uint16_t>(length));
    else
        putU32(o, static_cast<uint32_t>(length));
    return o;
}

std::string newHeader(int tag, std::size_t length)
{
    std::string o(1, static_cast<char>(0xC0 | tag));
    return o + lengthBytes(length);
}

std::string certificationPrefix(std::string_view keyBody, std::string_view uid)
{
    // 0x99 is a public key header with a two-byte length, so the key body must stay under 65536
    // bytes. 0xB4 takes a four-byte length whatever the size, as v4 hashing lays down, so
    // oldHeader would give the wrong bytes.
    std::string data(1, char(0x99));
    putU16(data, static_cast<uint16_t>(keyBody.size()));
    data += keyBody;
    data += char(0xB4);
    putU32(data, static_cast<uint32_t>(uid.size()));
    data += uid;
    return data;
}

std::string sigTrailer(std::size_t hashedLength)
{
    std::string t("\x04\xff", 2);
    putU32(t, static_cast<uint32_t>(hashedLength));
    return t;
}

void putU32(std::string &o, uint32_t v)
{
    o += static_cast<char>(v >> 24);
    o += static_cast<char>(v >> 16);
    o += static_cast<char>(v >> 8);
    o += static_cast<char>(v);
}

void putU16(std::string &o, uint16_t v)
{
    o += static_cast<char>(v >> 8);
    o += static_cast<char>(v);
}

void TextCanonicalizer::feed(std::string_view in, std::string &out)
{
    out.reserve(out.size() + in.size() + in.size() / 32);
    for (char c : in) {
        // lastCr_ outlives the call, so a CR ending one chunk and an LF starting the next stay one
        // line end. Each text needs its own object.
        if (c == '\n' && !lastCr_)
            out += '\r';
        out += c;
        lastCr_ = c == '\r';
    }
}

struct LiteralStream::Z {
    z_stream s{};
    bool init = false;
    ~Z() { if (init) deflateEnd(&s); }
};

LiteralStream::LiteralStream(Params p) : p_(std::move(p))
{
    // Direct mode needs the final length up front, which compression and CR insertion rule out.
    // The margin of 300 covers the 261 bytes that format, name and date can add, so len fits in 32
    // bits.
    if (!p_.compress && p_.format == 'b' && p_.size && *p_.size < 0xffffffffULL - 300) {
        direct_ = true;
        left_ = *p_.size;
        std::string name = p_.name.substr(0, 255);
        std::size_t len = 1 + 1 + name.size() + 4 + static_cast<std::size_t>(left_);
        ready_ = p_.prefix + oldHeader(TagLiteral, len); // a byte shorter, as GnuPG writes it
        ready_ += 'b';
        ready_ += static_cast<char>(name.size());
        ready_ += name;
        putU32(ready_, p_.mtime);
        return;
    }
    if (p_.compress) {
        z_ = std::make_unique<Z>();
        // Raw deflate with a 13-bit window, as ZIP packets have always been written.
        if (deflateInit2(&z_->s, p_.level, Z_DEFLATED, -13, 8, Z_DEFAULT_STRATEGY) == Z_OK)
            z_->init = true;
        else
            error_ = true;
    }
}

LiteralStream::~LiteralStream() = default;

std::optional<uint64_t> LiteralStream::size() const
{
    // Valid before the first read; later, left_ shrinks as data goes out.
    if (!direct_ || readyPos_ != 0)
        return std::nullopt;
    return ready_.size() + left_;
}

// Moves whole partial body parts (2^16 bytes) from pending to out; at the end,
// what is left goes as the last part, with a definite length.
static void framePartialBody(std::string &pending, std::string &out, bool final)
{
    // Strictly greater, so a body of up to 65536 bytes goes out with one definite length. With
    // 150000 bytes pending, two parts of 65536 leave 18928 for the last.
    while (pending.size() > kChunk) {
        out += static_cast<char>(0xE0 | 16);
        out.append(pending, 0, kChunk);
        pending.erase(0, kChunk);
    }
    if (final) {
        out += lengthBytes(pending.size());
        out += pending;
        pending.clear();
    }
}

// Frames literal-packet body bytes; the result goes to the outer layer.
void LiteralStream::emitLiteral(std::string_view bytes, bool final)
{
    std::string framed;
    if (!headerDone_) {
        headerDone_ = true;
        // The prefix packets go ahead of the literal packet as they are, inside the compressed
        // layer if there is one. The fields collected in head go into litPending_ instead, because
        // they count as body.
        framed += p_.prefix;
        framed += static_cast<char>(0xC0 | TagLiteral);
        std::string head;
        head += p_.format;
        std::string name = p_.name.substr(0, 255);
        head += static_cast<char>(name.size());
        head += name;
        putU32(head, p_.mtime);
        litPending_.insert(0, head);
    }
    litPending_.append(bytes);
    framePartialBody(litPending_, framed, final);
    emitOuter(framed, final);
}

void LiteralStream::emitOuter(std::string_view bytes, bool final)
{
    if (!z_) {
        ready_.append(bytes);
        return;
    }
    std::string comp;
    char buf[65536];
    z_->s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
    z_->s.avail_in = static_cast<uInt>(bytes.size());
    int flush = final ? Z_FINISH : Z_NO_FLUSH;
    for (;;) {
        z_->s.next_out = reinterpret_cast<Bytef *>(buf);
        z_->s.avail_out = sizeof buf;
        int r = deflate(&z_->s, flush);
        if (r == Z_STREAM_ERROR) {
            error_ = true;
            return;
        }
        comp.append(buf, sizeof buf - z_->s.avail_out);
        // Without final, leftover output space shows that deflate has no more to give for now,
        // which also covers the Z_BUF_ERROR that follows an exactly filled buffer. With final, the
        // loop must go on to Z_STREAM_END or the stream would lack its tail.
        if (final ? r == Z_STREAM_END : (z_->s.avail_in == 0 && z_->s.avail_out != 0))
            break;
    }
    if (!headerOuter_) {
        headerOuter_ = true;
        ready_ += static_cast<char>(0xC0 | TagCompressed);
        outPending_.insert(0, 1, static_cast<char>(1)); // ZIP
    }
    outPending_ += comp;
    framePartialBody(outPending_, ready_, final);
}

bool LiteralStream::produce()
{
    char buf[1 << 17];
    ssize_t n;
    do {
        n = ::read(p_.fd, buf, sizeof buf);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        error_ = true;
        return false;
    }
    if (n == 0) {
        // Closes both layers with their last lengths; eof_ then keeps read() from doing so twice.
        emitLiteral({}, true);
        eof_ = true;
        return true;
    }
    if (p_.format == 't') {
        std::string conv;
        canon_.feed(std::string_view(buf, static_cast<std::size_t>(n)), conv);
        emitLiteral(conv, false);
    } else {
        emitLiteral(std::string_view(buf, static_cast<std::size_t>(n)), false);
    }
    return true;
}

bool LiteralStream::read(void *out, std::size_t len, std::size_t *got)
{
    *got = 0;
    if (direct_ && readyPos_ >= ready_.size()) {
        if (left_ == 0) {
            // The file must end where its size said.
            char extra;
            ssize_t n;
            do {
                n = ::read(p_.fd, &extra, 1);
            } while (n < 0 && errno == EINTR);
            return n == 0;
        }
        ssize_t n;
        do {
            n = ::read(p_.fd, out, static_cast<std::size_t>(std::min<uint64_t>(len, left_)));
        } while (n < 0 && errno == EINTR);
        if (n <= 0)
            return false; // shorter than its size: the data changed under us
        left_ -= static_cast<uint64_t>(n);
        *got = static_cast<std::size_t>(n);
        return true;
    }
    // A chunk may yield nothing yet, while pending data is short of a full part or deflate holds
    // it back, and returning 0 bytes would mean the end.
    while (readyPos_ >= ready_.size() && !eof_ && !error_) {
        ready_.clear();
        readyPos_ = 0;
        produce();
    }
    if (error_)
        return false;
    std::size_t n = std::min(len, ready_.size() - readyPos_);
    std::copy_n(ready_.data() + readyPos_, n, static_cast<char *>(out));
    readyPos_ += n;
    *got = n;
    return true;
}

// Uses the same conversion as a 't' stream, so both give the same bytes for the same file. The
// descriptor is left at its end, so streaming from it afterwards needs a rewind.
std::optional<std::string> readCanonicalText(int fd)
{
    TextCanonicalizer c;
    std::string out;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        c.feed(std::string_view(buf, static_cast<std::size_t>(n)), out);
    }
    return out;
}

} // namespace pgp

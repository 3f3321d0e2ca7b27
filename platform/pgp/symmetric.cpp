/*
 * Writes and reads OpenPGP data encrypted with AES in CFB mode and closed by a SHA-1 modification
 * detection code. On the way out, writeProtected pulls plaintext from a source, hashes and
 * encrypts it, and sends it on as one packet, either of known length or cut into parts by Framer.
 * On the way in, ConventionalReader must be used in order: open parses the headers, setPassPhrase
 * derives the key and checks it against the encrypted prefix, and read hands out plaintext. Both
 * directions derive pass phrase keys through deriveKey.
 */
#include "symmetric.h"

#include "packets.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace pgp {

namespace {

// Size of a partial-length part. It must stay in step with the length byte 0xE0 | 16 in Framer,
// which means 2 to the power 16, and above the 512 bytes that the format requires of a first part.
constexpr std::size_t kPart = 65536;

const EVP_MD *hashFor(int id)
{
    switch (id) {
    case 2: return EVP_sha1();
    case 8: return EVP_sha256();
    case 9: return EVP_sha384();
    case 10: return EVP_sha512();
    case 11: return EVP_sha224();
    default: return nullptr;
    }
}

// Gives the bare block cipher, from which decryptMore makes its keystream. It has to know the same
// IDs as cipherFor, since open checks an ID against cipherFor alone.
const EVP_CIPHER *ecbFor(int id)
{
    switch (id) {
    case 7: return EVP_aes_128_ecb();
    case 8: return EVP_aes_192_ecb();
    case 9: return EVP_aes_256_ecb();
    default: return nullptr;
    }
}

const EVP_CIPHER *cipherFor(int id, std::size_t *keyLen)
{
    switch (id) {
    case 7: *keyLen = 16; return EVP_aes_128_cfb128();
    case 8: *keyLen = 24; return EVP_aes_192_cfb128();
    case 9: *keyLen = 32; return EVP_aes_256_cfb128();
    default: return nullptr;
    }
}

// The S2K specifiers 0 (simple), 1 (salted) and 3 (iterated and salted).
bool deriveKey(int type, const EVP_MD *md, std::string_view salt, uint64_t count, const std::string &pass,
               std::size_t keyLen, std::string &key)
{
    key.clear();
    // The unit is salt plus pass phrase, and the hash input is that unit repeated up to total
    // bytes. Type 3 takes at least one full unit, so a small count cannot cut off the end of a
    // long pass phrase.
    std::string unit = std::string(type == 0 ? std::string_view() : salt) + pass;
    uint64_t total = type == 3 ? std::max<uint64_t>(count, unit.size()) : unit.size();
    std::string block;
    // An empty unit (type 0 with an empty pass phrase) would keep the loop from ending. The block
    // holds whole units, so hashing it repeatedly stays in step: an 18-byte unit is repeated 3641
    // times to 65538 bytes.
    if (!unit.empty())
        while (block.size() < 65536)
            block += unit;
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    bool ok = ctx != nullptr;
    for (int round = 0; ok && key.size() < keyLen; ++round) {
        ok = EVP_DigestInit_ex(ctx, md, nullptr) == 1;
        // A key longer than the digest takes several rounds, and round i starts with i zero bytes
        // so that the outputs differ. SHA-1 for a 32-byte key gives 20 bytes in round 0 and 20 in
        // round 1, cut to 32 at the end.
        std::string zeros(static_cast<std::size_t>(round), '\0');
        ok = ok && EVP_DigestUpdate(ctx, zeros.data(), zeros.size()) == 1;
        uint64_t left = total;
        while (ok && left > 0 && !block.empty()) {
            std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(left, block.size()));
            ok = EVP_DigestUpdate(ctx, block.data(), n) == 1;
            left -= n;
        }
        unsigned char h[EVP_MAX_MD_SIZE];
        unsigned int hl = 0;
        ok = ok && EVP_DigestFinal_ex(ctx, h, &hl) == 1;
        key.append(reinterpret_cast<char *>(h), hl);
    }
    EVP_MD_CTX_free(ctx);
    key.resize(std::min(key.size(), keyLen));
    return ok;
}

// Low four bits are the mantissa, high four the exponent. 0x60 gives 16 << 12 = 65536; the range
// runs from 1024 for 0x00 to 65011712 for 0xFF.
uint64_t s2kCount(uint8_t c) { return static_cast<uint64_t>(16 + (c & 15)) << ((c >> 4) + 6); }

// Writes one packet body with partial lengths as it grows.
class Framer {
public:
    Framer(int tag, const ByteSink &out) : tag_(tag), out_(out) {}
    bool add(const char *p, std::size_t n)
    {
        // Whole parts go out without a copy while nothing is buffered.
        while (buf_.size() == pos_ && n > kPart) {
            std::string head = first() + std::string(1, static_cast<char>(0xE0 | 16));
            if (!out_(head.data(), head.size()) || !out_(p, kPart))
                return false;
            p += kPart;
            n -= kPart;
        }
        buf_.append(p, n);
        // Strictly greater, so something is left for finish, which must close the packet with a
        // definite length. With 19 bytes buffered, adding 262144 sends four parts and keeps 19.
        while (buf_.size() - pos_ > kPart) {
            std::string head = first() + std::string(1, static_cast<char>(0xE0 | 16));
            if (!out_(head.data(), head.size()) || !out_(buf_.data() + pos_, kPart))
                return false;
            pos_ += kPart;
        }
        // Sent bytes are dropped in bulk after more than 1 MiB, which avoids moving the rest of
        // the buffer after each part.
        if (pos_ > (1u << 20)) {
            buf_.erase(0, pos_);
            pos_ = 0;
        }
        return true;
    }
    // Must be called once, after the last add. If no part has gone out yet, first still supplies
    // the tag and the packet gets a single ordinary length.
    bool finish()
    {
        std::string head = first() + lengthBytes(buf_.size() - pos_);
        return out_(head.data(), head.size()) && out_(buf_.data() + pos_, buf_.size() - pos_);
    }
private:
    // Yields the packet tag the first time and nothing later, because the following parts carry a
    // length alone.
    std::string first()
    {
        if (started_)
            return {};
        started_ = true;
        return std::string(1, static_cast<char>(0xC0 | tag_));
    }
    int tag_;
    // Held by reference, so the sink has to outlive the Framer.
    const ByteSink &out_;
    std::string buf_;
    std::size_t pos_ = 0;
    bool started_ = false;
};

} // namespace

int aesCipherId(std::string_view name)
{
    std::string upper;
    // Folds ASCII letters by hand, which keeps the result independent of the locale.
    for (char ch : name)
        upper += static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
    if (upper == "AES128" || upper == "AES")
        return 7;
    if (upper == "AES192")
        return 8;
    if (upper == "AES256")
        return 9;
    return 0;
}

// Returns 0 for an ID that is not AES, including the 0 that aesCipherId gives for an unknown name;
// encryptToRecipients uses this to refuse it.
std::size_t cipherKeyLength(int cipherId)
{
    std::size_t keyLen = 0;
    return cipherFor(cipherId, &keyLen) ? keyLen : 0;
}

bool writeProtected(const ByteSource &plain, std::optional<uint64_t> plainLength, int cipherId,
                    std::string_view sessionKey, const ByteSink &out)
{
    std::size_t keyLen = 0;
    const EVP_CIPHER *cipher = cipherFor(cipherId, &keyLen);
    if (!cipher || sessionKey.size() != keyLen)
        return false;
    unsigned char prefix[18];
    if (RAND_bytes(prefix, 16) != 1)
        return false;
    // Repeating the last two random bytes lets a reader test a key after 18 bytes, as
    // setPassPhrase does.
    prefix[16] = prefix[14];
    prefix[17] = prefix[15];
    constexpr std::size_t kMdc = 22;
    // A length known in advance makes one packet of definite length, as GnuPG writes.
    const std::optional<uint64_t> bodyLength =
        plainLength && *plainLength < 0xffffffffULL - 64 ? std::optional<uint64_t>(1 + sizeof prefix + *plainLength + kMdc)
                                                          : std::nullopt;

    EVP_CIPHER_CTX *cctx = EVP_CIPHER_CTX_new();
    EVP_MD_CTX *mdc = EVP_MD_CTX_new();
    // The IV is zero because the format puts the randomness into the encrypted prefix instead.
    unsigned char iv[16] = {};
    bool ok = cctx && mdc &&
              EVP_EncryptInit_ex(cctx, cipher, nullptr, reinterpret_cast<const unsigned char *>(sessionKey.data()), iv) == 1 &&
              EVP_DigestInit_ex(mdc, EVP_sha1(), nullptr) == 1;
    Framer framer(TagSymEncMdc, out);
    uint64_t written = 0;
    // Counts what goes into the body, so that the end can compare it with the length already
    // announced.
    auto put = [&](const char *p, std::size_t n) {
        written += n;
        return bodyLength ? out(p, n) : framer.add(p, n);
    };
    std::string in(1 << 18, '\0'), enc(1 << 18, '\0');
    // CFB gives out as many bytes as it takes in and holds nothing back, so no final call is
    // needed. n must not exceed the size of enc, which matches in.
    auto emit = [&](const unsigned char *p, std::size_t n) {
        int outl = 0;
        if (EVP_EncryptUpdate(cctx, reinterpret_cast<unsigned char *>(enc.data()), &outl, p, static_cast<int>(n)) != 1)
            return false;
        return put(enc.data(), static_cast<std::size_t>(outl));
    };
    if (ok && bodyLength) {
        const std::string head = newHeader(TagSymEncMdc, static_cast<std::size_t>(*bodyLength));
        ok = out(head.data(), head.size());
    }
    const char version = 1;
    // The version byte is neither hashed nor encrypted. The prefix is both, and has to come before
    // the first plaintext in the hash.
    ok = ok && put(&version, 1) && EVP_DigestUpdate(mdc, prefix, sizeof prefix) == 1 && emit(prefix, sizeof prefix);
    while (ok) {
        std::size_t got = 0;
        // A false return is a read error and fails the whole call; true with got at 0 is the
        // normal end.
        if (!plain(in.data(), in.size(), &got)) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        ok = EVP_DigestUpdate(mdc, in.data(), got) == 1 && emit(reinterpret_cast<unsigned char *>(in.data()), got);
    }
    if (ok) {
        unsigned char tail[kMdc] = {0xD3, 0x14};
        unsigned int hl = 0;
        // The two header bytes of the detection code are hashed before the digest is closed, and
        // the 22 bytes are then encrypted with the rest. With a definite length, a source that
        // gave more or fewer bytes than promised makes the call fail, although the output has
        // already been written.
        ok = EVP_DigestUpdate(mdc, tail, 2) == 1 && EVP_DigestFinal_ex(mdc, tail + 2, &hl) == 1 && hl == 20 &&
             emit(tail, sizeof tail) && (bodyLength ? written == *bodyLength : framer.finish());
    }
    EVP_CIPHER_CTX_free(cctx);
    EVP_MD_CTX_free(mdc);
    return ok;
}

bool encryptConventional(const ByteSource &plain, const std::string &pass, const ByteSink &out, uint8_t s2kCountByte,
                         std::optional<uint64_t> plainLength)
{
    unsigned char salt[8];
    if (RAND_bytes(salt, sizeof salt) != 1)
        return false;
    std::string key;
    // The derived key encrypts the data directly, with no separate session key. SHA-256 fills the
    // 32 bytes in a single round.
    if (!deriveKey(3, EVP_sha256(), std::string_view(reinterpret_cast<char *>(salt), 8), s2kCount(s2kCountByte), pass, 32, key))
        return false;
    // 4 fixed bytes, 8 of salt and the count byte make 13, the size that ConventionalReader::open
    // expects for type 3.
    std::string skesk;
    skesk += static_cast<char>(4);
    skesk += static_cast<char>(9);  // AES-256
    skesk += static_cast<char>(3);  // iterated and salted
    skesk += static_cast<char>(8);  // SHA-256
    skesk.append(reinterpret_cast<char *>(salt), 8);
    skesk += static_cast<char>(s2kCountByte);
    std::string head = newHeader(TagSkesk, skesk.size()) + skesk;
    const bool ok = out(head.data(), head.size()) && writeProtected(plain, plainLength, 9, key, out);
    std::fill(key.begin(), key.end(), '\0');
    return ok;
}

// ---- reading ----

struct ConventionalReader::Impl {
    // A negative fd selects memory as the input. Neither is owned: the destructor does not close
    // fd, and the memory has to outlive the reader.
    int fd = -1;
    std::string_view memory;
    std::size_t memPos = 0;
    std::string inBuf;
    std::size_t inPos = 0;

    int cipherId = 0, hashId = 0, s2kType = 0;
    std::string salt;
    uint64_t count = 0;
    std::string firstBlock; // 18 encrypted bytes after the version
    uint64_t chunkLeft = 0; // body bytes left in the current length part
    bool lastChunk = false;
    // Set when a read asks for more after the last part is used up. A read that takes exactly the
    // last byte leaves it false until the next call.
    bool bodyEnd = false;

    // CFB decryption is P = C xor E(previous C): the block cipher runs over many
    // blocks at once (ECB), which is what makes it fast.
    EVP_CIPHER_CTX *cctx = nullptr;
    std::string pending;      // ciphertext not yet decrypted
    // The last whole ciphertext block already decrypted, or zeros at the start.
    unsigned char prev[16] = {};
    std::string keystream;
    std::size_t skip = 0;     // the prefix, already checked and hashed
    EVP_MD_CTX *mdc = nullptr;
    std::string plain; // decrypted, not yet handed out
    std::size_t plainPos = 0;
    bool finished = false;

    ~Impl()
    {
        EVP_CIPHER_CTX_free(cctx);
        EVP_MD_CTX_free(mdc);
    }

    // Raw input bytes.
    bool readRaw(char *p, std::size_t n)
    {
        while (n > 0) {
            if (fd < 0) {
                if (memPos + n > memory.size())
                    return false;
                std::memcpy(p, memory.data() + memPos, n);
                memPos += n;
                return true;
            }
            if (inPos == inBuf.size()) {
                inBuf.resize(1 << 18);
                ssize_t r;
                do {
                    // A signal can interrupt the read before any data arrives, which is not an
                    // error.
                    r = ::read(fd, inBuf.data(), inBuf.size());
                } while (r < 0 && errno == EINTR);
                if (r <= 0)
                    return false;
                inBuf.resize(static_cast<std::size_t>(r));
                inPos = 0;
            }
            std::size_t k = std::min(n, inBuf.size() - inPos);
            std::memcpy(p, inBuf.data() + inPos, k);
            inPos += k;
            p += k;
            n -= k;
        }
        return true;
    }

    bool readLength(uint64_t &len, bool &partial)
    {
        return readNewLength([this](char *p, std::size_t n) { return readRaw(p, n); }, len, partial);
    }

    // Body bytes of the SEIPD packet across its length parts.
    bool readBody(char *p, std::size_t n, std::size_t *got)
    {
        *got = 0;
        // The end of the packet gives true with a short count; false is kept for input that breaks
        // off or has a bad length. The caller tells the two apart by got.
        while (n > 0 && !bodyEnd) {
            if (chunkLeft == 0) {
                if (lastChunk) {
                    bodyEnd = true;
                    break;
                }
                bool partial = false;
                if (!readLength(chunkLeft, partial))
                    return false;
                lastChunk = !partial;
                // Goes back to the test because the new part may itself have length zero.
                continue;
            }
            std::size_t k = static_cast<std::size_t>(std::min<uint64_t>(n, chunkLeft));
            if (!readRaw(p, k))
                return false;
            chunkLeft -= k;
            p += k;
            n -= k;
            *got += k;
        }
        return true;
    }
};

ConventionalReader::ConventionalReader() : d_(std::make_unique<Impl>()) {}
ConventionalReader::~ConventionalReader() = default;

std::unique_ptr<ConventionalReader> ConventionalReader::open(int fd, std::string_view memory)
{
    std::unique_ptr<ConventionalReader> r(new ConventionalReader());
    Impl &d = *r->d_;
    d.fd = fd;
    d.memory = memory;
    // Reads either header form. In the old form, byte 0x8C gives tag 3 and length type 0, so one
    // length byte follows; type 3, an indeterminate length, is refused.
    auto header = [&](int &tag, uint64_t &len, bool &partial) {
        unsigned char b;
        if (!d.readRaw(reinterpret_cast<char *>(&b), 1) || !(b & 0x80))
            return false;
        if (b & 0x40) {
            tag = b & 0x3f;
            return d.readLength(len, partial);
        }
        tag = (b >> 2) & 0x0f;
        int lt = b & 3;
        if (lt == 3)
            return false;
        std::size_t n = lt == 0 ? 1 : lt == 1 ? 2 : 4;
        unsigned char l[4];
        if (!d.readRaw(reinterpret_cast<char *>(l), n))
            return false;
        len = 0;
        for (std::size_t i = 0; i < n; ++i)
            len = (len << 8) | l[i];
        partial = false;
        return true;
    };
    int tag = 0;
    uint64_t len = 0;
    bool partial = false;
    do {
        // Up to the pass phrase packet, lengths must be definite and at most 512, which bounds the
        // allocations below. Marker packets are read and dropped.
        if (!header(tag, len, partial) || partial || len > 512)
            return nullptr;
        if (tag == TagMarker) {
            std::string skip(static_cast<std::size_t>(len), '\0');
            if (!d.readRaw(skip.data(), skip.size()))
                return nullptr;
        }
    } while (tag == TagMarker);
    if (tag != TagSkesk)
        return nullptr;
    std::string body(static_cast<std::size_t>(len), '\0');
    if (!d.readRaw(body.data(), body.size()) || body.size() < 4 || body[0] != 4)
        return nullptr;
    d.cipherId = static_cast<uint8_t>(body[1]);
    d.s2kType = static_cast<uint8_t>(body[2]);
    d.hashId = static_cast<uint8_t>(body[3]);
    // The exact size for each specifier: 4 fixed bytes, then 8 of salt for type 1, then a count
    // byte for type 3. Other types give 0 and are refused.
    std::size_t need = d.s2kType == 0 ? 4 : d.s2kType == 1 ? 12 : d.s2kType == 3 ? 13 : 0;
    std::size_t keyLen = 0;
    // Only a key made from the pass phrase alone (no encrypted session key).
    if (need == 0 || body.size() != need || !cipherFor(d.cipherId, &keyLen) || !hashFor(d.hashId))
        return nullptr;
    if (d.s2kType != 0)
        d.salt = body.substr(4, 8);
    if (d.s2kType == 3)
        d.count = s2kCount(static_cast<uint8_t>(body[12]));
    if (!header(tag, len, partial) || tag != TagSymEncMdc)
        return nullptr;
    // The header has already supplied the first length part, so readBody starts inside it and asks
    // for further lengths as needed.
    d.chunkLeft = len;
    d.lastChunk = !partial;
    char version = 0;
    std::size_t got = 0;
    if (!d.readBody(&version, 1, &got) || got != 1 || version != 1)
        return nullptr;
    // Kept apart so that setPassPhrase can try several pass phrases without reading the input
    // again.
    d.firstBlock.resize(18);
    if (!d.readBody(d.firstBlock.data(), 18, &got) || got != 18)
        return nullptr;
    return r;
}

// Has to succeed before read is used. It works from the saved first 18 bytes and consumes no
// input, so another pass phrase can be tried before reading starts.
bool ConventionalReader::setPassPhrase(const std::string &pass)
{
    Impl &d = *d_;
    std::size_t keyLen = 0;
    const EVP_CIPHER *cipher = cipherFor(d.cipherId, &keyLen);
    std::string key;
    if (!deriveKey(d.s2kType, hashFor(d.hashId), d.salt, d.count, pass, keyLen, key))
        return false;
    EVP_CIPHER_CTX_free(d.cctx);
    EVP_MD_CTX_free(d.mdc);
    d.cctx = EVP_CIPHER_CTX_new();
    d.mdc = EVP_MD_CTX_new();
    unsigned char iv[16] = {};
    unsigned char prefix[18];
    int outl = 0;
    bool ok = d.cctx && d.mdc &&
              EVP_DecryptInit_ex(d.cctx, cipher, nullptr, reinterpret_cast<const unsigned char *>(key.data()), iv) == 1 &&
              EVP_DecryptUpdate(d.cctx, prefix, &outl, reinterpret_cast<const unsigned char *>(d.firstBlock.data()), 18) == 1;
    // The repeated bytes match by chance for about one wrong key in 65536, so true means that the
    // pass phrase is probably right. The detection code at the end of the data settles it.
    if (!ok || prefix[14] != prefix[16] || prefix[15] != prefix[17]) {
        std::fill(key.begin(), key.end(), '\0');
        return false;
    }
    // Start over from the first block with the block cipher itself.
    EVP_CIPHER_CTX_free(d.cctx);
    d.cctx = EVP_CIPHER_CTX_new();
    // Set up for encryption although the data is being decrypted, because CFB runs the block
    // cipher forwards in both directions.
    ok = d.cctx && EVP_EncryptInit_ex(d.cctx, ecbFor(d.cipherId), nullptr, reinterpret_cast<const unsigned char *>(key.data()), nullptr) == 1 &&
         EVP_CIPHER_CTX_set_padding(d.cctx, 0) == 1;
    std::fill(key.begin(), key.end(), '\0');
    std::memset(d.prev, 0, sizeof d.prev);
    // The prefix is decrypted a second time so that the stream stays on 16-byte block boundaries,
    // since 18 is not a multiple of 16. skip then drops it from the output; its hash is added
    // below.
    d.pending = d.firstBlock;
    d.skip = 18;
    return ok && EVP_DigestInit_ex(d.mdc, EVP_sha1(), nullptr) == 1 && EVP_DigestUpdate(d.mdc, prefix, 18) == 1;
}

// Reads up to 256 KiB more and decrypts what it can. True does not promise new plaintext, so read
// calls it in a loop.
bool ConventionalReader::decryptMore()
{
    Impl &d = *d_;
    std::size_t old = d.pending.size();
    d.pending.resize(old + (1 << 18));
    std::size_t got = 0;
    if (!d.readBody(d.pending.data() + old, 1 << 18, &got)) {
        damaged_ = true;
        return false;
    }
    d.pending.resize(old + got);
    if (d.plainPos > (1u << 20)) {
        d.plain.erase(0, d.plainPos);
        d.plainPos = 0;
    }
    // Bytes short of a block wait for the next call unless the body has ended. The first full read
    // leaves 18 + 262144 = 262162 bytes pending, of which 262160 are decrypted and 2 stay.
    std::size_t full = d.pending.size() / 16 * 16;
    std::size_t tail = d.bodyEnd ? d.pending.size() - full : 0;
    // Also keeps full - 16 below from wrapping under zero.
    if (full == 0 && tail == 0)
        return true;
    // Keystream for block i is E(C[i-1]), with C[-1] = the zero IV.
    // A final partial block needs the keystream of the last whole one too.
    std::size_t kin = tail > 0 ? full : full - 16;
    if (d.keystream.size() < kin + 16)
        d.keystream.resize(kin + 16);
    int outl = 0;
    auto *ks = reinterpret_cast<unsigned char *>(d.keystream.data());
    const auto *in = reinterpret_cast<const unsigned char *>(d.pending.data());
    // The first keystream block comes from prev, the others from the ciphertext shifted by one
    // block. For full = 48 and no tail, kin is 32: blocks 0 and 1 make the keystream for blocks 1
    // and 2.
    if (EVP_EncryptUpdate(d.cctx, ks, &outl, d.prev, 16) != 1 ||
        (kin > 0 && EVP_EncryptUpdate(d.cctx, ks + 16, &outl, in, static_cast<int>(kin)) != 1)) {
        damaged_ = true;
        return false;
    }
    std::size_t base = d.plain.size();
    d.plain.resize(base + full + tail);
    auto *out = reinterpret_cast<unsigned char *>(d.plain.data() + base);
    std::size_t n = full + tail, i = 0;
    // XORs eight bytes at a time; memcpy keeps this valid for unaligned addresses, and the loop
    // after it takes the last few bytes.
    for (; i + 8 <= n; i += 8) {
        uint64_t a, b;
        std::memcpy(&a, in + i, 8);
        std::memcpy(&b, ks + i, 8);
        a ^= b;
        std::memcpy(out + i, &a, 8);
    }
    for (; i < n; ++i)
        out[i] = in[i] ^ ks[i];
    // Must happen before pending is erased, as the next call needs this block for its first
    // keystream block.
    if (full > 0)
        std::memcpy(d.prev, in + full - 16, 16);
    d.pending.erase(0, full + tail);
    // Steps over the prefix, which can take more than one call if little plaintext has arrived.
    if (d.skip > 0) {
        std::size_t k = std::min(d.skip, d.plain.size() - d.plainPos);
        d.plainPos += k;
        d.skip -= k;
    }
    return true;
}

// True with got at 0 means that the data has ended and the detection code matched. Plaintext is
// handed out before that check, so a caller has to read to the end before relying on it. len must
// be above 0, since n == 0 is taken as the end.
bool ConventionalReader::read(void *buf, std::size_t len, std::size_t *got)
{
    Impl &d = *d_;
    *got = 0;
    if (damaged_ || !d.cctx)
        return false;
    // The last 22 bytes are the modification detection code, never handed out.
    auto available = [&] { return d.plain.size() - d.plainPos > 22 ? d.plain.size() - d.plainPos - 22 : 0; };
    while (available() == 0 && !d.bodyEnd) {
        if (!decryptMore())
            return false;
    }
    std::size_t n = std::min(len, available());
    if (n > 0) {
        // Hashes exactly what is handed out, in order, so the digest is complete when the data
        // runs out.
        if (EVP_DigestUpdate(d.mdc, d.plain.data() + d.plainPos, n) != 1)
            return false;
        std::memcpy(buf, d.plain.data() + d.plainPos, n);
        d.plainPos += n;
        *got = n;
        return true;
    }
    // The digest can be closed just once, so later calls skip the check: they return true after a
    // match, and damaged_ stops them after a mismatch.
    if (!d.finished) {
        d.finished = true;
        const unsigned char *t = reinterpret_cast<const unsigned char *>(d.plain.data() + d.plainPos);
        unsigned char h[20];
        unsigned int hl = 0;
        // The size test comes first so that t is not read beyond the end of a body that is too
        // short.
        intact_ = d.plain.size() - d.plainPos == 22 && t[0] == 0xD3 && t[1] == 0x14 &&
                  EVP_DigestUpdate(d.mdc, t, 2) == 1 && EVP_DigestFinal_ex(d.mdc, h, &hl) == 1 && hl == 20 &&
                  std::memcmp(h, t + 2, 20) == 0;
        if (!intact_) {
            damaged_ = true;
            return false;
        }
    }
    return true;
}

} // namespace pgp

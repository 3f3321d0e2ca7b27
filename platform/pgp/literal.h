// Reading the inside of a decrypted message ourselves when it is only a literal
// packet, possibly ZIP/ZLIB compressed: the plain case needs no librnp pass.
// Signed or otherwise layered data is left to librnp.
#pragma once

#include "symmetric.h"

#include <memory>
#include <string>

namespace pgp {

class LiteralReader {
public:
    // Takes the stream when it is [literal] or [compressed[literal]]. When not,
    // returns nullptr and leaves in `consumed` the bytes it read from `src`.
    static std::unique_ptr<LiteralReader> open(const ByteSource &src, std::string &consumed);
    ~LiteralReader();
    bool read(void *buf, std::size_t len, std::size_t *got); // the literal data
    char format() const { return format_; }
    const std::string &name() const { return name_; }
    uint32_t mtime() const { return mtime_; }

private:
    LiteralReader();
    struct Impl;
    std::unique_ptr<Impl> d_;
    char format_ = 'b';
    std::string name_;
    uint32_t mtime_ = 0;
};

} // namespace pgp

// The 256-character buffer in which a PGP command line is built. A text that would
// not fit is never cut: the buffer remembers that it overflowed and the caller
// refuses the command. It may hold the pass phrase, so it is a SecretString.
#pragma once

#include "PgpBuffers.h"

#include <cstddef>
#include <string_view>

class CommandLineBuffer {
public:
    static constexpr std::size_t kCapacity = 256; // with the terminating NUL

    CommandLineBuffer() : text_(kCapacity) {}

    CommandLineBuffer &operator<<(std::string_view text)
    {
        if (overflowed_ || text_.str().size() + text.size() > kCapacity - 1)
            overflowed_ = true;
        else
            text_.str().append(text);
        return *this;
    }
    CommandLineBuffer &operator<<(char c) { return *this << std::string_view(&c, 1); }

    bool fits() const { return !overflowed_; }
    std::string_view text() const { return text_.str(); }

private:
    pgp::SecretString text_;
    bool overflowed_ = false;
};

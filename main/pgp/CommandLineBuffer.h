// The 256-character buffer in which a PGP command line is built. A text that would
// not fit is never cut: the buffer remembers that it overflowed and the caller
// refuses the command. The text may hold a pass phrase, so its memory is set once
// (no reallocation leaves a copy behind) and wiped when the buffer goes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class CommandLineBuffer {
public:
    static constexpr std::size_t kCapacity = 256; // with the terminating NUL

    CommandLineBuffer();
    ~CommandLineBuffer();
    CommandLineBuffer(const CommandLineBuffer &) = delete;
    CommandLineBuffer &operator=(const CommandLineBuffer &) = delete;

    CommandLineBuffer &operator<<(std::string_view text);
    CommandLineBuffer &operator<<(char c) { return *this << std::string_view(&c, 1); }

    bool fits() const { return !overflowed_; }
    std::string_view text() const { return text_; }
    void clear();

private:
    std::string text_;
    bool overflowed_ = false;
};

/*
 * Gathers a command line from pieces: a piece that does not fit is left out whole and blocks later
 * ones until clear() zeroes the text.
 */
#include "CommandLineBuffer.h"

#include <cstring>

CommandLineBuffer::CommandLineBuffer()
{
    text_.reserve(kCapacity);
}

CommandLineBuffer::~CommandLineBuffer()
{
    clear();
}

CommandLineBuffer &CommandLineBuffer::operator<<(std::string_view text)
{
    if (overflowed_ || text_.size() + text.size() > kCapacity - 1)
        overflowed_ = true;
    else
        text_.append(text);
    return *this;
}

void CommandLineBuffer::clear()
{
    ::explicit_bzero(text_.data(), text_.size());
    text_.clear();
    overflowed_ = false;
}

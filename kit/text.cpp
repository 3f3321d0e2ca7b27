// Text helpers of the library: the caller's buffers.
#include "kitcore.h"

#include <algorithm>
#include <cstring>

namespace kit {

void copyOut(char *buffer, std::string_view text, std::size_t size)
{
    if (!buffer || size == 0)
        return;
    const std::size_t n = std::min(text.size(), size - 1);
    std::memmove(buffer, text.data(), n);
    buffer[n] = '\0';
}

} // namespace kit

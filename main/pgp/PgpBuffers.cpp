#include "PgpBuffers.h"

#include <QString>

#include <cstring>
#include <sys/mman.h>

namespace pgp {

PassPhraseBuffer::PassPhraseBuffer()
{
    // Best effort: without the right to lock memory the buffer still works.
    ::mlock(bytes_.data(), bytes_.size());
    ::madvise(reinterpret_cast<void *>(reinterpret_cast<std::uintptr_t>(bytes_.data()) & ~std::uintptr_t(4095)),
              4096, MADV_DONTDUMP);
}

PassPhraseBuffer::~PassPhraseBuffer()
{
    ::explicit_bzero(bytes_.data(), bytes_.size());
    ::munlock(bytes_.data(), bytes_.size());
}

void PassPhraseBuffer::set(std::string_view text)
{
    ::explicit_bzero(bytes_.data(), bytes_.size());
    const std::size_t n = std::min(text.size(), kBufferText);
    if (n > 0) // an empty view may carry no pointer
        std::memcpy(bytes_.data(), text.data(), n);
}

void PassPhraseBuffer::overwrite()
{
    for (char &c : bytes_) {
        if (c == '\0')
            break;
        c = '\1';
    }
}

std::string_view PassPhraseBuffer::view() const
{
    return std::string_view(bytes_.data(), ::strnlen(bytes_.data(), bytes_.size()));
}

PgpBuffers &pgpBuffers()
{
    static PgpBuffers buffers;
    return buffers;
}

void wipe(std::string &text)
{
    ::explicit_bzero(text.data(), text.capacity());
    text.clear();
}

void wipe(QString &text)
{
    // The bytes are wiped for every QString that shares them (a field's text() is
    // such a copy): all of them held the secret. Static data (literals) has no
    // allocation and holds none.
    auto &d = text.data_ptr();
    if (d.d_ptr() && d.constAllocatedCapacity() > 0 && !text.isEmpty())
        ::explicit_bzero(const_cast<char16_t *>(d.data()),
                         static_cast<std::size_t>(text.size()) * sizeof(char16_t));
    text.clear();
}

} // namespace pgp

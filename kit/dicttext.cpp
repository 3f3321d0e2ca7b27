// The two dictionary readers over a file's bytes: words for the pass phrase check,
// lines for the Dictionary Manager.
#include "kitcore.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kit {

namespace {

inline bool isSpace(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

inline bool isLetter(unsigned char c)
{
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}

// Candidate word ends: data[j] is the word's last character and data[j+1] white space.
// Verified in full by the caller.
bool wordAt(std::string_view data, std::size_t start, std::string_view upperWord)
{
    const std::size_t L = upperWord.size();
    if (start > 0 && !isSpace(static_cast<unsigned char>(data[start - 1])))
        return false;
    if (start + L < data.size() && !isSpace(static_cast<unsigned char>(data[start + L])))
        return false;
    return equalNoCase(data.substr(start, L), upperWord);
}

} // namespace

bool containsWord(std::string_view data, std::string_view upperWord)
{
    const std::size_t L = upperWord.size();
    if (L == 0 || L > data.size() || upperWord.front() == '#')
        return false;
    for (char c : upperWord)
        if (isSpace(static_cast<unsigned char>(c)))
            return false; // a word never holds white space
    const auto first = static_cast<unsigned char>(upperWord.front());
    const auto last = static_cast<unsigned char>(upperWord.back());
    const bool firstFold = isLetter(first), lastFold = isLetter(last);
    const unsigned char firstKey = firstFold ? (first | 0x20) : first;
    const unsigned char lastKey = lastFold ? (last | 0x20) : last;
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.data());
    const std::size_t n = data.size();
    std::size_t j = L - 1; // position of a candidate's last character
#if defined(__SSE2__)
    // 16 candidate ends at a time: last character, white space after it, first character.
    const __m128i vFirst = _mm_set1_epi8(static_cast<char>(firstKey));
    const __m128i vLast = _mm_set1_epi8(static_cast<char>(lastKey));
    const __m128i fold1 = _mm_set1_epi8(firstFold ? 0x20 : 0);
    const __m128i fold2 = _mm_set1_epi8(lastFold ? 0x20 : 0);
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i cr = _mm_set1_epi8('\r');
    while (j + 17 <= n) {
        const __m128i atLast = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + j));
        const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + j + 1));
        const __m128i atFirst =
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + j + 1 - L));
        __m128i m = _mm_cmpeq_epi8(_mm_or_si128(atLast, fold2), vLast);
        m = _mm_and_si128(m, _mm_cmpeq_epi8(_mm_or_si128(atFirst, fold1), vFirst));
        const __m128i ws = _mm_or_si128(
            _mm_cmpeq_epi8(after, space),
            _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(after, tab), after),
                          _mm_cmpeq_epi8(_mm_min_epu8(after, cr), after)));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(m, ws)));
        while (mask) {
            const std::size_t end = j + static_cast<std::size_t>(__builtin_ctz(mask));
            if (wordAt(data, end + 1 - L, upperWord))
                return true;
            mask &= mask - 1;
        }
        j += 16;
    }
#endif
    for (; j < n; ++j) {
        const unsigned char c = lastFold ? (bytes[j] | 0x20) : bytes[j];
        if (c == lastKey && wordAt(data, j + 1 - L, upperWord))
            return true;
    }
    return false;
}

namespace {

// Calls f(line) for each line of DOS text (the CR of a CR LF dropped); a final
// line end gives no further empty line. Stops when f returns true.
template <typename F>
bool forEachLine(std::string_view data, F f)
{
    std::size_t pos = 0;
    while (pos < data.size()) {
        std::size_t end = data.find('\n', pos);
        std::string_view line;
        if (end == std::string_view::npos) {
            line = data.substr(pos);
            pos = data.size();
        } else {
            line = data.substr(pos, end - pos);
            pos = end + 1;
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
        }
        if (f(line))
            return true;
    }
    return false;
}

} // namespace

bool containsLine(std::string_view data, std::string_view lowerWord)
{
    return forEachLine(data, [&](std::string_view line) {
        return !line.empty() && line.front() != '#' && equalNoCase(line, lowerWord);
    });
}

std::string deleteLines(std::string_view data, std::string_view lowerWord)
{
    std::string out;
    out.reserve(data.size() + 2);
    forEachLine(data, [&](std::string_view line) {
        if (!equalNoCase(line, lowerWord)) {
            out += toLower(line);
            out += "\r\n";
        }
        return false;
    });
    return out;
}

} // namespace kit

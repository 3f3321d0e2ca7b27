// Password dictionaries: the pass phrase check and the Dictionary Manager's
// search and delete.
#include "kitcore.h"
#include "vellkit.h"

#include "platform/dialogs/dialogs.h"
#include "platform/dosfs/dosfs.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dlg = platform::dialogs;
namespace dosfs = platform::dosfs;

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
    return equalsNoCase(data.substr(start, L), upperWord);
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
        return !line.empty() && line.front() != '#' && equalsNoCase(line, lowerWord);
    });
}

std::string deleteLines(std::string_view data, std::string_view lowerWord)
{
    std::string out;
    out.reserve(data.size() + 2);
    forEachLine(data, [&](std::string_view line) {
        if (!equalsNoCase(line, lowerWord)) {
            out += toLower(line);
            out += "\r\n";
        }
        return false;
    });
    return out;
}

} // namespace kit

namespace {

// A dictionary's bytes, mapped for the length of one check.
class MappedFile {
public:
    explicit MappedFile(const char *dosPath)
    {
        fd_ = kit::openDos(dosPath, O_RDONLY);
        if (fd_ < 0)
            return;
        struct stat st{};
        if (::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode)) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
        size_ = static_cast<std::size_t>(st.st_size);
        if (size_ > 0) {
            void *p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd_, 0);
            if (p != MAP_FAILED) {
                data_ = static_cast<const char *>(p);
            } else if (kit::readWholeFile(dosPath, copy_)) {
                size_ = copy_.size();
            } else {
                ::close(fd_);
                fd_ = -1;
            }
        }
    }
    ~MappedFile()
    {
        if (data_)
            ::munmap(const_cast<char *>(data_), size_);
        if (fd_ >= 0)
            ::close(fd_);
    }
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;
    bool isOpen() const { return fd_ >= 0; }
    std::string_view bytes() const
    {
        return data_ ? std::string_view(data_, size_) : std::string_view(copy_);
    }

private:
    int fd_ = -1;
    const char *data_ = nullptr;
    std::size_t size_ = 0;
    std::string copy_;
};

int16_t askContinue(const std::string &text)
{
    const int answer =
        dlg::messageBox(nullptr, text, "Vellora", dlg::Icon::Question, dlg::Buttons::YesNo);
    return answer == dlg::IdYes ? 1 : 2;
}

int cannotOpen(const char *file)
{
    return dlg::messageBox(nullptr, std::string("Error : can't open \"") + file + "\" !", "Error",
                           dlg::Icon::Stop, dlg::Buttons::OK);
}

} // namespace

extern "C" int16_t _CheckPassword(const int16_t *enabled, const char *const *files,
                                  const char *password, int16_t enabledCount)
{
    if (!enabled || !files || !password)
        return 1;
    const std::string upper = kit::toUpper(password);
    int handled = 0;
    for (std::size_t i = 0; handled < enabledCount; ++i) {
        if (enabled[i] != 1)
            continue;
        ++handled;
        if (!files[i])
            break;
        MappedFile dictionary(files[i]);
        if (!dictionary.isOpen()) {
            dlg::messageBeep();
            return askContinue(std::string("Error : can't open \"") + files[i] +
                               "\" !\nDo you want to continue ?");
        }
        if (kit::containsWord(dictionary.bytes(), upper))
            return askContinue("This password is commonly used !\nDo you want to continue ?");
    }
    return 1;
}

extern "C" int16_t _SearchWord(char *word, const char *file)
{
    if (!word || !file)
        return 0;
    std::string data;
    if (!kit::readWholeFile(file, data)) {
        cannotOpen(file);
        return 0;
    }
    const std::string lower = kit::toLower(word);
    kit::copyOut(word, lower, lower.size() + 1);
    return kit::containsLine(data, lower) ? 1 : 0;
}

extern "C" int16_t _DeleteWord(const char *word, const char *file)
{
    if (!word || !file)
        return 0;
    std::string data;
    if (!kit::readWholeFile(file, data))
        return static_cast<int16_t>(cannotOpen(file));
    int answer = dlg::messageBox(nullptr, "Are you sure you want to delete this word ?",
                                 "Delete a Word", dlg::Icon::Question, dlg::Buttons::YesNo);
    if (answer != dlg::IdYes)
        return static_cast<int16_t>(answer);

    auto native = dosfs::toNative(file);
    if (!native)
        return static_cast<int16_t>(cannotOpen(file));
    // The new dictionary is written beside the old one and renamed over it, so a
    // failure at any point leaves the old dictionary whole.
    std::string tmp = *native + ".XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0)
        return static_cast<int16_t>(cannotOpen(file));
    struct stat st{};
    ::fchmod(fd, ::stat(native->c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
    const std::string out = kit::deleteLines(data, kit::toLower(word));
    std::string_view rest(out);
    bool ok = true;
    while (ok && !rest.empty()) {
        ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            rest.remove_prefix(static_cast<std::size_t>(n));
    }
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(tmp.c_str(), native->c_str()) != 0) {
        ::unlink(tmp.c_str());
        return static_cast<int16_t>(dlg::messageBox(nullptr, std::string("Error : can't open \"") +
                                                                  file + "\" !",
                                                     "Error", dlg::Icon::Stop, dlg::Buttons::OK));
    }
    return static_cast<int16_t>(dlg::messageBox(nullptr, "Word deleted successfully.", "Delete a Word",
                                                dlg::Icon::Information, dlg::Buttons::OK));
}

// Password dictionaries: the pass phrase check and the Dictionary Manager's
// search and delete.
#include "desktop.h"
#include "kitcore.h"
#include "vellkit.h"

#include "platform/base/replace.h"
#include "platform/dosfs/dosfs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace dlg = platform::dialogs;
namespace dosfs = platform::dosfs;

namespace {

// Tab to carriage return also covers line feed, vertical tab and form feed. The set must stay the
// one containsWord uses, or a cut could split what it takes for a word.
inline bool isSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Streams a dictionary through a buffer, cut after its last white space so that no
// word is split; the buffer grows for a word longer than itself. 1 found, 0 not, -1 error.
int scanDictionary(int fd, std::string_view upper)
{
    std::vector<char> buffer(std::size_t(1) << 16);
    std::size_t carry = 0;
    for (;;) {
        // The buffer is full of one unfinished word. Without more room, read would be asked for
        // zero bytes and its 0 would pass for the end of the file.
        if (carry == buffer.size())
            buffer.resize(buffer.size() * 2);
        ssize_t n = ::read(fd, buffer.data() + carry, buffer.size() - carry);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        const std::size_t total = carry + static_cast<std::size_t>(n);
        // The carried bytes are a complete word here, since the end of the data ends a word too.
        if (n == 0)
            return kit::containsWord(std::string_view(buffer.data(), total), upper) ? 1 : 0;
        // With "abc def" in the buffer, cut stops at 4: "abc " is searched now, "def" moves to the
        // front and carry becomes 3, so the next read continues that word.
        std::size_t cut = total;
        while (cut > 0 && !isSpace(buffer[cut - 1]))
            --cut;
        if (cut == 0) {
            carry = total; // one word so far: read on
            continue;
        }
        if (kit::containsWord(std::string_view(buffer.data(), cut), upper))
            return 1;
        std::memmove(buffer.data(), buffer.data() + cut, total - cut);
        carry = total - cut;
    }
}

int16_t askContinue(const std::string &text)
{
    const int answer =
        kit::messageBox(text, "Vellora", dlg::Icon::Question, dlg::Buttons::YesNo);
    return answer == dlg::IdYes ? 1 : 2;
}

int cannotOpen(const char *file)
{
    return kit::messageBox(std::string("Error : can't open \"") + file + "\" !", "Error",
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
        const int fd = kit::openDos(files[i], O_RDONLY);
        struct stat st{};
        const int found = fd < 0 || ::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) ? -1
                                                                                  : scanDictionary(fd, upper);
        if (fd >= 0)
            ::close(fd);
        if (found < 0) {
            kit::messageBeep();
            return askContinue(std::string("Error : can't open \"") + files[i] +
                               "\" !\nDo you want to continue ?");
        }
        if (found == 1)
            return askContinue("This password is commonly used !\nDo you want to continue ?");
    }
    return 1;
}

// The word is put in lower case in the caller's own buffer once the file is read, found or not.
// The search compares whole lines and skips those starting with '#'.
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
    int answer = kit::messageBox("Are you sure you want to delete this word ?",
                                 "Delete a Word", dlg::Icon::Question, dlg::Buttons::YesNo);
    if (answer != dlg::IdYes)
        return static_cast<int16_t>(answer);

    auto native = dosfs::toNative(file);
    if (!native)
        return static_cast<int16_t>(cannotOpen(file));
    // The new dictionary is written beside the old one and renamed over it, so a
    // failure at any point leaves the old dictionary whole.
    struct stat st{};
    const mode_t mode = ::stat(native->c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    if (!platform::replaceFile(*native, kit::deleteLines(data, kit::toLower(word)), mode))
        return static_cast<int16_t>(cannotOpen(file));
    return static_cast<int16_t>(kit::messageBox("Word deleted successfully.", "Delete a Word",
                                                dlg::Icon::Information, dlg::Buttons::OK));
}

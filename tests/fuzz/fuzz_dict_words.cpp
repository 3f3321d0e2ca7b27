// The pass phrase check's word scanner against a plain reference scanner.
#include "fuzz_common.h"
#include "kitcore.h"

#include <cctype>
#include <string>

namespace {

// Expects upper to be upper-cased already and folds just the words of data. A scanned word has at
// least one character, so an empty upper gives false.
bool reference(std::string_view data, const std::string &upper)
{
    std::size_t i = 0;
    while (i < data.size()) {
        while (i < data.size() && std::isspace(static_cast<unsigned char>(data[i])))
            ++i;
        std::size_t start = i;
        while (i < data.size() && !std::isspace(static_cast<unsigned char>(data[i])))
            ++i;
        // i == start means the data ended in white space. A '#' skips its own word alone and the
        // rest of the line is still scanned, so "# foo" contains FOO.
        if (i == start || data[start] == '#')
            continue;
        std::string word(data.substr(start, i - start));
        if (kit::toUpper(word) == upper)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    std::string_view key, text;
    splitInput(data, size, key, text);
    const std::string upper = kit::toUpper(key);
    FUZZ_ASSERT(kit::containsWord(text, upper) == reference(text, upper));
    return 0;
}

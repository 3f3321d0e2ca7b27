// The line readers of the Dictionary Manager: search and delete agree, and a
// deletion leaves every other line, lower-cased, in order.
#include "fuzz_common.h"
#include "kitcore.h"

#include <string>
#include <vector>

namespace {

// Reference splitter: a line feed ends a line, and one carriage return before it is dropped. A
// last line without a line feed keeps its carriage return, so "a\r\nb\r" gives "a" and "b\r".
std::vector<std::string> dosLines(std::string_view data)
{
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < data.size()) {
        std::size_t end = data.find('\n', pos);
        std::string line(data.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
        if (end != std::string_view::npos && !line.empty() && line.back() == '\r')
            line.pop_back();
        out.push_back(line);
        // A final line feed leaves pos at data.size(), so no empty line follows it.
        pos = end == std::string_view::npos ? data.size() : end + 1;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    std::string_view key, text;
    splitInput(data, size, key, text);
    const std::string word = kit::toLower(key);
    const bool found = kit::containsLine(text, word);
    const std::string out = kit::deleteLines(text, word);
    FUZZ_ASSERT(!kit::containsLine(out, word));

    std::vector<std::string> kept;
    bool expectFound = false;
    for (const std::string &line : dosLines(text)) {
        const std::string lower = kit::toLower(line);
        if (lower == word) {
            // A matching line that is empty or starts with '#' is left out of the expected text
            // but does not count as found: the search passes over such lines, the deletion does
            // not.
            if (!line.empty() && line[0] != '#')
                expectFound = true;
            continue;
        }
        kept.push_back(lower);
    }
    FUZZ_ASSERT(found == expectFound);
    std::string expected;
    // Kept lines end in CR LF even where the input had a bare line feed or no line end.
    for (const std::string &line : kept)
        expected += line + "\r\n";
    FUZZ_ASSERT(out == expected);
    return 0;
}

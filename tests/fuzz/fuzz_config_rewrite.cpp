// The configuration rewriter: the parameter reads back as written, and every other
// setting line survives.
#include "fuzz_common.h"
#include "kitcore.h"

#include <string>

namespace {

std::size_t lines(std::string_view s)
{
    std::size_t n = 0;
    for (char c : s)
        n += c == '\n';
    return n + (!s.empty() && s.back() != '\n');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    std::string_view key, text;
    splitInput(data, size, key, text);
    // The name is a plain word, as the callers pass; the value one of a few forms.
    std::string name = "TMP";
    std::string value = "c:\\pgp\\tmp";
    if (!key.empty()) {
        name.clear();
        for (char c : key.substr(0, key.size() / 2 + 1))
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_')
                name += c;
        if (name.empty())
            name = "MyName";
        value.clear();
        for (char c : key.substr(key.size() / 2 + 1))
            if (c > ' ' && c != '"' && c != '#' && c != 127)
                value += c;
    }
    for (bool quoted : {false, true}) {
        const std::string out = kit::rewriteParam(text, name, value, quoted);
        auto back = kit::findParam(out, name);
        FUZZ_ASSERT(back.has_value());
        FUZZ_ASSERT(*back == value);
        // At most one line replaced, at most one added; none lost.
        FUZZ_ASSERT(lines(out) == lines(text) || lines(out) == lines(text) + 1);
    }
    return 0;
}

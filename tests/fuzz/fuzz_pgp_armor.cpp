// Armour from outside: the armoured part of a mail text, and armour split into
// parts (.as1, .as2, ...) joined again from the files beside it.
#include "armor.h"
#include "util.h"

#include "fuzz_common.h"

#include <string>

using namespace pgp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    std::string_view key, text;
    splitInput(data, size, key, text);
    std::string part = armoredPart(text);
    FUZZ_ASSERT(part.size() <= text.size());
    FUZZ_ASSERT(text.find(part) != std::string_view::npos);

    // A first part whose others are missing is an error, never a crash.
    const std::string path = fuzzWorkDir() + "/m.asc";
    std::error_code ec;
    for (int k = 1; k < 100; ++k)
        std::filesystem::remove(partName(path, k), ec);
    std::string error;
    joinArmorParts(path, text, error);

    // Armour as we write it, split, written beside each other, then joined:
    // as many parts again.
    long lines = key.empty() ? 0 : 1 + static_cast<unsigned char>(key[0]) % 16;
    auto parts = splitArmor(path, part, lines);
    FUZZ_ASSERT(!parts.empty());
    const std::string first = part.substr(0, part.find_first_of("\r\n"));
    const bool ours = first.size() > 20 && first.rfind("-----BEGIN PGP ", 0) == 0 &&
                      first.compare(first.size() - 5, 5, "-----") == 0 &&
                      first.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ ", 15) == first.size() - 5;
    if (!ours || parts.size() == 1 || parts.size() > 40)
        return 0;
    for (std::size_t i = 1; i < parts.size(); ++i)
        FUZZ_ASSERT(writeFileAtomic(parts[i].name, parts[i].text));
    error.clear();
    auto joined = joinArmorParts(path, parts[0].text, error);
    FUZZ_ASSERT(joined && error.empty());
    FUZZ_ASSERT(splitArmor(path, *joined, lines).size() == parts.size());
    return 0;
}

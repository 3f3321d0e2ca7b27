// Keyring files from outside (a public ring and the trust file beside it):
// loaded, listed and described without a fault.
#include "keyring.h"

#include "fuzz_common.h"

#include <fstream>

using namespace pgp;

namespace {

void put(const std::string &path, std::string_view bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    std::string_view trust, ring;
    splitInput(data, size, trust, ring);
    const std::string pub = fuzzWorkDir() + "/pubring.pgp";
    put(pub, ring);
    put(trustPathFor(pub), trust);
    Keyring k;
    if (!k.load(pub, "")) {
        FUZZ_ASSERT(!k.error().empty());
        return 0;
    }
    for (const Key &key : k.keys()) {
        FUZZ_ASSERT(key.fpr.size() >= key.keyId.size() && key.keyId.size() >= key.shortId.size());
        keySummary(key);
        k.trust().get(key.fpr);
        if (!key.keyId.empty())
            FUZZ_ASSERT(k.keyById(key.keyId).has_value());
    }
    k.find("a");
    k.find("0x" + std::string(8, 'A'));
    return 0;
}

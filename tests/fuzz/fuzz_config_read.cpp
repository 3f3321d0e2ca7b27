// The configuration reader: any text, any name. A value comes from one line only.
#include "fuzz_common.h"
#include "kitcore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    std::string_view name, text;
    splitInput(data, size, name, text);
    if (name.empty())
        name = "Verbose";
    if (auto value = kit::findParam(text, name)) {
        FUZZ_ASSERT(value->size() <= text.size());
        FUZZ_ASSERT(value->find('\n') == std::string::npos);
    }
    return 0;
}

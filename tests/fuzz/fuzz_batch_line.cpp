// Lines of a batch file, as the DOS window reads them: whatever a line holds,
// its parts are taken from it and a ren's new name is a name.
#include "platform/doswindow/batchline.h"

#include "fuzz_common.h"

using namespace platform::doswindow;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    std::string_view raw(reinterpret_cast<const char *>(data), size);
    // Which names exist decides where a redirection ends: let the input say.
    const FileTest exists = [&](std::string_view name) { return !name.empty() && (name.size() + size) % 3 == 0; };
    const BatchLine line = parseBatchLine(raw, exists);
    FUZZ_ASSERT(line.text.size() <= size && line.target.size() <= size && line.line.size() <= size);
    if (line.redirection)
        FUZZ_ASSERT(line.redirection->target.size() <= size);
    return 0;
}

// The UU decoder on any text, as the first part and again as its next part; and the
// decoder against the encoder on the same bytes taken as a file's contents.
#include "fuzz_common.h"
#include "uucore.h"

#include <memory>
#include <string>
#include <vector>

namespace {

struct Run {
    std::string out;
    int warnings = 0;
    bool ok = false;
};

// Each further part is the same text again, handed out up to number `parts`; a higher number gets
// nullptr. The decoder receives raw pointers, so `more` owns the readers until decoding is over.
Run decodeAll(std::string_view text, int parts)
{
    Run run;
    kit::uu::Reader first(text);
    std::vector<std::unique_ptr<kit::uu::Reader>> more;
    kit::uu::Hooks hooks;
    hooks.message = [&](kit::uu::Kind kind, const std::string &) { run.warnings += kind == kit::uu::Kind::Warning; };
    hooks.write = [&](std::string_view bytes) {
        run.out.append(bytes);
        return true;
    };
    hooks.nextPart = [&](int number, std::string &name) -> kit::uu::Reader * {
        name = kit::uu::partName("c:\\in.uue", number);
        if (number > parts)
            return nullptr;
        more.push_back(std::make_unique<kit::uu::Reader>(text));
        return more.back().get();
    };
    kit::uu::Decoder decoder(kit::uu::standardTable(), hooks);
    // decode() runs only after readHeader() accepted the text; on a failure `out` may still hold
    // bytes written before it.
    run.ok = decoder.readHeader(first, "c:\\in.uue") && decoder.decode(first);
    FUZZ_ASSERT(!run.ok || decoder.total() == static_cast<int64_t>(run.out.size()));
    return run;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    decodeAll(text, 3);

    std::string encoded = "begin 644 x\n";
    const kit::uu::Table table = kit::uu::standardTable();
    // The empty line is encoded too, before the break, since it closes the data; an input of size
    // 0 yields just that line. The min() keeps substr() from throwing when `at` has stepped past
    // the end.
    for (std::size_t at = 0;; at += kit::uu::kFullLine) {
        const std::string_view line = text.substr(std::min(at, text.size()), kit::uu::kFullLine);
        kit::uu::encodeLine(table, line, encoded);
        if (line.empty())
            break;
    }
    encoded += "end\n" + std::to_string(size) + " bytes\n";
    // With parts = 1 a request for part 2 is refused, so the text must be complete in itself.
    const Run back = decodeAll(encoded, 1);
    FUZZ_ASSERT(back.ok && back.warnings == 0 && back.out == text);
    return 0;
}

// _UUCommand: UU encoding and decoding of files, with the messages of the "UUCode"
// boxes. The codec itself is uucore; the table in force lives in the shared data.
// Every output (all parts of a split encoding) takes its name only when whole.
#include "desktop.h"
#include "kitcore.h"
#include "shared.h"
#include "uucore.h"
#include "vellkit.h"

#include "platform/base/fd.h"
#include "platform/base/replace.h"
#include "platform/dialogs/box.h"
#include "platform/dosfs/dosfs.h"

#include <memory>
#include <vector>

namespace dlg = platform::dialogs;
namespace dosfs = platform::dosfs;

namespace {

// Turns a file into UU text or back and reports failures in message boxes. Encoding reads the
// input in blocks, gathers encoded lines in a string and flushes that to the current output part.
// Decoding gives a Decoder callbacks for messages, output bytes, progress and further input parts.
// Both start from the character table in the shared data, and a table that a decoded file brings
// is stored there, so it also governs later encodes. Outputs are committed last, after all their
// text is written.
constexpr std::size_t kLinesPerRead = 8192;
constexpr std::size_t kWriteBlock = std::size_t(1) << 20;

int box(const std::string &text, dlg::Icon icon, dlg::Buttons buttons = dlg::Buttons::OK)
{
    return kit::messageBox(text, "UUCode", icon, buttons);
}

// Returns 1, the failure result of encode and decode, so that a caller can show the box and leave
// in one statement.
int16_t fail(const std::string &text)
{
    box(text, dlg::Icon::Stop);
    return 1;
}

kit::uu::Table tableInForce()
{
    const kit::SharedData &data = kit::shared();
    // A copy, so a table stored later does not change the characters halfway through a running
    // encode or decode.
    kit::uu::Table t;
    std::copy(std::begin(data.uuTable), std::end(data.uuTable), t.entry.begin());
    t.first = data.uuFirst;
    return t;
}

void keepTable(const kit::uu::Table &t)
{
    kit::SharedData &data = kit::shared();
    std::copy(t.entry.begin(), t.entry.end(), std::begin(data.uuTable));
    data.uuFirst = t.first;
    // A file that brings the standard entries sets this back to 0, and later encodes then write no
    // table lines.
    data.uuCustom = t.entry != kit::uu::standardTable().entry ? 1 : 0;
}

// The path with its extension (from the last "." of its file name on) replaced.
std::string withExtension(std::string_view path, std::string_view extension)
{
    const std::string_view name = kit::fileNamePart(path);
    // Searching the file name alone keeps a dot in a directory out of it: c:\a.b\note gives
    // c:\a.b\note.uue. With no dot found, substr takes the whole name and the extension is simply
    // added.
    const std::size_t dot = name.rfind('.');
    std::string out(path.substr(0, path.size() - name.size()));
    out += name.substr(0, dot);
    out += extension;
    return out;
}

// Asks before an existing file is replaced; false when the user says No.
bool mayOverwrite(const std::string &name)
{
    if (!dosfs::exists(name))
        return true;
    return box("The file " + name + " already exists.\nOverwrite ?", dlg::Icon::Question,
               dlg::Buttons::YesNo) == dlg::IdYes;
}

int16_t encode(const std::string &input, const std::string &output, int16_t splitKB)
{
    platform::UniqueFd in(kit::openRegular(input));
    if (!in)
        return fail("Cannot open input file " + input + " !");
    const std::string name = withExtension(output.empty() ? input : output, ".uue");
    // Compared after the extension is set, because an input that already ends in .uue would
    // otherwise be replaced by its own encoding.
    if (kit::namesSameFile(name, input))
        return fail("Input and output filename must differ !");
    if (!mayOverwrite(name))
        return 1;
    platform::AtomicFiles parts;
    if (!dosfs::createReplacing(name, *parts.next()))
        return fail("Cannot open output file " + name + " !");

    const kit::uu::Table table = tableInForce();
    const std::string header = "begin 644 " + std::string(kit::fileNamePart(input)) + "\n";
    std::string text;
    // A table of a decoded file is in force: written out, or nobody could decode this.
    if (kit::shared().uuCustom) {
        text += "table\n";
        text.append(table.entry.data(), 32);
        text += "\n";
        text.append(table.entry.data() + 32, 32);
        text += "\n";
    }
    text += header;
    const int64_t linesPerPart = splitKB > 0 ? int64_t(16) * splitKB : 0;
    int64_t line = 3;
    int64_t total = 0;
    auto flush = [&]() {
        const bool ok = parts.back().write(text);
        text.clear();
        return ok;
    };
    auto writeError = [&]() { return fail("[Line: " + std::to_string(line) + "] Write error on output file."); };

    // A whole number of full lines, so no line straddles two reads and only the end of the input
    // can give a short one.
    std::vector<char> block(kit::uu::kFullLine * kLinesPerRead);
    int64_t readSoFar = 0;
    std::size_t have = 0, used = 0;
    bool ended = false;
    for (int sinceProgress = 0;; ++sinceProgress) {
        if (sinceProgress == 256) {
            sinceProgress = 0;
            kit::progress();
        }
        if (used == have && !ended) {
            const long n = kit::readAt(in.get(), block.data(), block.size(), readSoFar);
            if (n < 0)
                return fail("Cannot open input file " + input + " !");
            readSoFar += n;
            have = static_cast<std::size_t>(n);
            used = 0;
            // A read that does not fill the block counts as the end of the input. An input that
            // exactly fills its last block needs one more read, which returns 0 bytes.
            ended = have < block.size();
        }
        const std::size_t count = std::min<std::size_t>(kit::uu::kFullLine, have - used);
        // Runs for the empty remainder too, since a zero-length line closes UU data; the loop ends
        // only after it. With 45-byte lines, 100 bytes give counts of 45, 45, 10 and 0.
        kit::uu::encodeLine(table, std::string_view(block.data() + used, count), text);
        used += count;
        total += static_cast<int64_t>(count);
        ++line;
        if (text.size() >= kWriteBlock && !flush())
            return writeError();
        if (count == 0)
            break;
        if (linesPerPart > 0 && line >= linesPerPart) {
            if (!flush())
                return writeError();
            // Taken before next() adds the new part: with one part open, this is number 2.
            const int number = static_cast<int>(parts.size()) + 1;
            const std::string partName = kit::uu::partName(name, number);
            platform::AtomicFile *part = parts.next();
            if (!part)
                return writeError();
            if (!dosfs::createReplacing(partName, *part))
                return fail("Cannot open output file " + partName + " !");
            // The flush above emptied the text, so this assignment loses nothing. The repeated
            // header gives each later part its own begin line.
            text = "part " + std::to_string(number) + "\n" + header;
            line = 3;
        }
    }
    text += "end\n" + std::to_string(total) + " bytes\nencoded into " + std::to_string(parts.size()) +
            " file(s)\n";
    if (!flush())
        return writeError();
    return parts.commit() ? 0 : writeError();
}

// An input file of the decoder.
struct InputPart {
    std::string name;
    platform::UniqueFd fd;
    // Declared after fd and so destroyed before it: the reader's callback uses that descriptor,
    // which must stay open as long as the reader is in use.
    std::unique_ptr<kit::uu::Reader> reader;
};

std::unique_ptr<InputPart> openInput(const std::string &name)
{
    auto part = std::make_unique<InputPart>();
    part->name = name;
    part->fd.reset(kit::openRegular(name));
    if (!part->fd)
        return nullptr;
    const int fd = part->fd.get();
    // The callback carries its own offset from call to call. A failed read returns its negative
    // result to the reader and leaves the offset where it was.
    part->reader = std::make_unique<kit::uu::Reader>(
        [fd, offset = int64_t(0)](char *buffer, std::size_t size) mutable {
            const long n = kit::readAt(fd, buffer, size, offset);
            offset += n > 0 ? n : 0;
            return n;
        });
    return part;
}

int16_t decode(const std::string &input, const std::string &output)
{
    // Parts are held by pointer so that growth of the vector moves no reader: the decoder goes on
    // using references to earlier ones. All stay open until decode returns.
    std::vector<std::unique_ptr<InputPart>> inputs;
    inputs.push_back(openInput(input));
    if (!inputs.back())
        return fail("Cannot open input file " + input + " !");

    platform::AtomicFile out;
    kit::uu::Hooks hooks;
    hooks.message = [](kit::uu::Kind kind, const std::string &text) {
        box(text, kind == kit::uu::Kind::Error ? dlg::Icon::Stop : dlg::Icon::Exclamation);
    };
    hooks.write = [&out](std::string_view bytes) { return out.write(bytes); };
    hooks.progress = kit::progress;
    hooks.nextPart = [&](int number, std::string &name) -> kit::uu::Reader * {
        // Names derive from the first input and the number, not from the part read last.
        name = kit::uu::partName(input, number);
        // A part name that comes round again (a name without an extension) is not read twice.
        for (const auto &read : inputs) {
            if (kit::namesSameFile(read->name, name)) {
                fail("Cannot open input file " + name + " !");
                return nullptr;
            }
        }
        inputs.push_back(openInput(name));
        if (!inputs.back()) {
            fail("Cannot open input file " + name + " !");
            return nullptr;
        }
        return inputs.back()->reader.get();
    };
    kit::uu::Decoder decoder(tableInForce(), hooks);
    kit::uu::Reader &first = *inputs.front()->reader;
    if (!decoder.readHeader(first, input))
        return 1;
    // Stored as soon as the header is read, so the table stays in force even if the user then
    // refuses to overwrite or the decoding fails.
    if (decoder.replacedTable())
        keepTable(*decoder.replacedTable());

    std::string name;
    if (!output.empty()) {
        box(input + " specified outfile as " + decoder.headerName() + ".", dlg::Icon::Exclamation);
        name = output;
    } else {
        // Only the file name part of the header's name is used, so a directory written there does
        // not decide where the output goes.
        name = std::string(kit::fileNamePart(decoder.headerName()));
    }
    if (name.empty() || name == "." || name == "..")
        return fail("Cannot open output file " + name + " !");
    if (kit::namesSameFile(name, input))
        return fail("Input and output filename must differ !");
    if (!mayOverwrite(name))
        return 1;
    // Opened only now because the name may come from the header, but before decode(), whose write
    // hook refers to this same object.
    if (!dosfs::createReplacing(name, out))
        return fail("Cannot open output file " + name + " !");
    if (!decoder.decode(first))
        return 1;
    if (!out.commit())
        return fail("Write error on output file.");
    return 0;
}

} // namespace

extern "C" int16_t _UUCommand(int16_t command, const char *input, const char *output, int16_t splitKB)
{
    if (command != 0 && command != 1)
        return 0;
    // Lower-casing also reaches the encoded text: input C:\DOCS\NOTE.TXT is announced as "begin
    // 644 note.txt".
    const std::string in = kit::toLower(input ? input : "");
    const std::string out = kit::toLower(output ? output : "");
    return command == 0 ? encode(in, out, splitKB) : decode(in, out);
}

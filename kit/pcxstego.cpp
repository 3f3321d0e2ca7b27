// _PcxStego: hiding a file in the literal pixel bytes of a PCX picture and getting it
// back. The output takes its name only when whole; a failed one (it may hold the
// secret) is overwritten with zeros before it goes. No other temporary file is made:
// the hidden stream is built in memory, and a reveal writes only the hidden bytes.
#include "desktop.h"
#include "kitcore.h"
#include "pcxcore.h"
#include "vellkit.h"

#include "platform/base/fd.h"
#include "platform/base/replace.h"
#include "platform/dialogs/box.h"
#include "platform/dosfs/dosfs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace dlg = platform::dialogs;
namespace pcx = kit::pcx;

namespace {

constexpr std::size_t kBlock = std::size_t(1) << 20;

enum Result : int16_t { Done = 0, FewBits = 1, NoRoom = 2, NoFile = 3 };

int g_depth = 1; // the depth of the last call that gave a valid one

int16_t fail(Result result, const std::string &text)
{
    kit::messageBox(text, "Steganography", dlg::Icon::Stop, dlg::Buttons::OK);
    return result;
}

// The picture's header and its end position E; nullopt (after the message) when it has
// fewer than 8 bits per pixel or is shorter than its header.
struct Picture {
    int64_t length = 0;
    int64_t end = 0;
};
std::optional<Picture> readPicture(int fd)
{
    unsigned char header[pcx::kHeaderSize];
    struct stat st{};
    if (::fstat(fd, &st) != 0 || kit::readAt(fd, header, sizeof header, 0) != long(sizeof header) ||
        pcx::parseHeader(header).bitsPerPixel < 8) {
        fail(FewBits, "The PCX file has less than 8bits/pixel!");
        return std::nullopt;
    }
    unsigned char marker = 0;
    const bool hasMarker = st.st_size >= 769 && kit::readAt(fd, &marker, 1, st.st_size - 769) == 1;
    Picture p;
    p.length = st.st_size;
    p.end = pcx::endPosition(pcx::parseHeader(header), st.st_size, hasMarker ? marker : -1);
    return p;
}

bool readWhole(int fd, std::string &out, std::size_t size)
{
    out.resize(size);
    return kit::readAt(fd, reinterpret_cast<unsigned char *>(out.data()), size, 0) == long(size);
}

void putLittleEndian(std::string &out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string cannotOpenInput(const char *name)
{
    return std::string("Cannot open input file ") + name + " !";
}
std::string cannotOpenOutput(const char *name)
{
    return std::string("Cannot open output file ") + name + " !";
}

// What both modes begin with: the output is neither input, the picture (and the file
// to hide) open, the output is made, and the picture has at least 8 bits per pixel.
int16_t begin(const char *picture, const char *message, const char *output, platform::UniqueFd &in,
              platform::UniqueFd &secret, platform::AtomicFile &out, Picture &p)
{
    if (kit::namesSameFile(output, picture) || (message && kit::namesSameFile(output, message)))
        return fail(NoFile, "Input and output filename must differ !");
    in.reset(kit::openRegular(picture));
    if (!in)
        return fail(NoFile, cannotOpenInput(picture));
    if (message) {
        secret.reset(kit::openRegular(message));
        if (!secret)
            return fail(NoFile, cannotOpenInput(message));
    }
    out.wipeOnDiscard();
    if (!platform::dosfs::createReplacing(output, out))
        return fail(NoFile, cannotOpenOutput(output));
    const auto read = readPicture(in.get());
    if (!read)
        return FewBits;
    p = *read;
    return Done;
}

int16_t hide(const char *picture, const char *message, const char *output)
{
    platform::UniqueFd in, secret;
    platform::AtomicFile out;
    Picture pic;
    if (const int16_t r = begin(picture, message, output, in, secret, out, pic); r != Done)
        return r;

    struct stat st{};
    if (::fstat(secret.get(), &st) != 0)
        return fail(NoFile, cannotOpenInput(message));
    // More than the carriers could ever hold is known before a byte is read.
    const auto length = static_cast<uint64_t>(st.st_size);
    const int64_t carriers = std::max<int64_t>(pic.end - 1 - int64_t(pcx::kHeaderSize), 0);
    if (length > 0xFFFFFFFFu || (length + 9) * 8 > uint64_t(carriers) * unsigned(g_depth))
        return fail(NoRoom, "Not enough space in the PCX file to store the message !");
    std::string stream(4, '\0');
    putLittleEndian(stream, static_cast<uint32_t>(length));
    std::string bytes;
    if (!readWhole(secret.get(), bytes, static_cast<std::size_t>(length)))
        return fail(NoFile, cannotOpenInput(message));
    stream += bytes;
    stream += '\0'; // the pad byte
    bytes.clear();

    // The picture is copied block by block, its carriers changed until the stream is placed.
    pcx::Carriers walk(pic.end, g_depth);
    std::vector<unsigned char> block(kBlock);
    bool placed = false;
    for (int64_t offset = 0; offset < pic.length; offset += static_cast<int64_t>(kBlock)) {
        const long n = kit::readAt(in.get(), block.data(), block.size(), offset);
        if (n <= 0)
            return fail(NoFile, cannotOpenInput(picture));
        if (!placed && !walk.ended())
            placed = walk.hide(block.data(), std::size_t(n), offset, stream);
        if (!out.write(std::string_view(reinterpret_cast<const char *>(block.data()), std::size_t(n))))
            return fail(NoFile, cannotOpenOutput(output));
        kit::progress();
    }
    if (!placed)
        return fail(NoRoom, "Not enough space in the PCX file to store the message !");
    if (!out.commit())
        return fail(NoFile, cannotOpenOutput(output));
    return Done;
}

int16_t reveal(const char *picture, const char *output)
{
    platform::UniqueFd in, none;
    platform::AtomicFile out;
    Picture pic;
    if (const int16_t r = begin(picture, nullptr, output, in, none, out, pic); r != Done)
        return r;

    // The frame first (four zero bytes, the length), then the hidden bytes as they come.
    constexpr std::size_t kFrame = 8;
    pcx::Carriers walk(pic.end, g_depth);
    std::vector<unsigned char> block(kBlock);
    std::string collected;
    uint64_t left = 0;
    bool framed = false;
    for (int64_t offset = 0; offset < pic.length && !walk.ended(); offset += static_cast<int64_t>(kBlock)) {
        const long n = kit::readAt(in.get(), block.data(), block.size(), offset);
        if (n <= 0)
            return fail(NoFile, cannotOpenInput(picture));
        walk.reveal(block.data(), std::size_t(n), offset, collected);
        if (!framed && collected.size() >= kFrame) {
            if (collected.compare(0, 4, std::string(4, '\0')) != 0)
                return fail(NoRoom, "There is no valid data hidden in this file !");
            for (int i = 3; i >= 0; --i)
                left = (left << 8) | static_cast<unsigned char>(collected[std::size_t(4 + i)]);
            collected.erase(0, kFrame);
            framed = true;
        }
        if (framed) {
            const auto take = static_cast<std::size_t>(std::min<uint64_t>(left, collected.size()));
            if (!out.write(std::string_view(collected).substr(0, take)))
                return fail(NoFile, cannotOpenOutput(output));
            left -= take;
            collected.clear();
            if (left == 0)
                break;
        }
        kit::progress();
    }
    if (!framed || left > 0)
        return fail(NoRoom, "There is no valid data hidden in this file !");
    if (!out.commit())
        return fail(NoFile, cannotOpenOutput(output));
    return Done;
}

} // namespace

extern "C" int16_t _PcxStego(int16_t mode, const char *picture, const char *message,
                             const char *output, int16_t depth)
{
    if (mode != 'H' && mode != 'R')
        return Done;
    if (depth >= 1 && depth <= 4)
        g_depth = depth;
    if (!picture || (mode == 'H' && !message))
        return fail(NoFile, cannotOpenInput(""));
    if (!output)
        return fail(NoFile, cannotOpenOutput(""));
    return mode == 'H' ? hide(picture, message, output) : reveal(picture, output);
}

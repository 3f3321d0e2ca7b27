/*
 * Turns bytes into uuencoded lines, and a stream of such lines, possibly spread over several
 * inputs, back into bytes. Decoding starts with readHeader, which settles the table and takes the
 * first length character; decode then loops over decodeLines, with `c` carrying the next length
 * character from line to line and from part to part. At the end of an input followPart switches to
 * the next one, while a line of length 0 leads to readTrailer. Decoded bytes gather in out_ and
 * leave through flush.
 */
#include "uucore.h"

#include <cstdio>
#include <cstring>

namespace kit::uu {

namespace {

constexpr std::size_t kReadBlock = std::size_t(1) << 20;
constexpr std::size_t kWriteBlock = std::size_t(1) << 20;
constexpr int kLinesPerProgress = 256;
// Of a longer line only this much is kept: enough for every header, and a file
// without line breaks never ends up in memory whole.
constexpr std::size_t kLongestLine = 4096;

bool startsWith(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// "begin <mode> <name>": the name is everything after the mode, inner blanks kept.
std::string nameOfBegin(std::string_view line)
{
    // Starts just behind "begin", so the line must have at least these 5 characters. "begin 644 my
    // file.txt " gives "my file.txt", and a bare "begin" gives an empty name.
    std::size_t i = 5;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    while (i < line.size() && !isBlank(line[i]))
        ++i;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    std::size_t end = line.size();
    while (end > i && (isBlank(line[end - 1]) || line[end - 1] == '\r'))
        --end;
    return std::string(line.substr(i, end - i));
}

// A byte of the input as the user reads it (the 8-bit text is Latin-1).
std::string shown(int ch)
{
    std::string s;
    if (ch < 0x80) {
        s += static_cast<char>(ch);
    } else {
        // Values 0x80 to 0xFF become two UTF-8 bytes: 0xE9 gives 0xC3 0xA9.
        s += static_cast<char>(0xC0 | (ch >> 6));
        s += static_cast<char>(0x80 | (ch & 0x3F));
    }
    return s;
}

std::string illegal(int ch)
{
    if (ch < 32) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%#x", static_cast<unsigned>(ch));
        return std::string("Skipped illegal character ") + hex + ".";
    }
    return "Skipped illegal character '" + shown(ch) + "'.";
}

} // namespace

Table standardTable()
{
    Table t;
    for (int v = 0; v < 64; ++v)
        t.entry[std::size_t(v)] = static_cast<char>(32 + v);
    t.first = t.entry[kFullLine];
    return t;
}

void encodeLine(const Table &table, std::string_view bytes, std::string &out)
{
    const std::size_t n = bytes.size();
    const std::size_t at = out.size();
    // One length character, 4 for each started group of 3 bytes, then CR LF: 45 bytes need 1 + 60
    // + 2 = 63, no bytes need 3. The pointer is taken only afterwards, since resizing may move the
    // string.
    out.resize(at + 1 + 4 * ((n + 2) / 3) + 2);
    char *o = out.data() + at;
    const char *e = table.entry.data();
    *o++ = e[n];
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.data());
    std::size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        const unsigned b0 = b[i], b1 = b[i + 1], b2 = b[i + 2];
        // "Cat" (0x43 0x61 0x74) splits into 16, 54, 5 and 52, which the standard table writes as
        // "0V%T".
        o[0] = e[b0 >> 2];
        o[1] = e[((b0 << 4) | (b1 >> 4)) & 63];
        o[2] = e[((b1 << 2) | (b2 >> 6)) & 63];
        o[3] = e[b2 & 63];
        o += 4;
    }
    if (i < n) { // the short last group, padded with zero bytes
        const unsigned b0 = b[i], b1 = i + 1 < n ? b[i + 1] : 0;
        o[0] = e[b0 >> 2];
        o[1] = e[((b0 << 4) | (b1 >> 4)) & 63];
        o[2] = e[(b1 << 2) & 63];
        o[3] = e[0];
        o += 4;
    }
    o[0] = '\r';
    o[1] = '\n';
}

Reader::Reader(Fill fill) : fill_(std::move(fill)) {}

// With no fill function the first refill ends the input. The caller's bytes must stay alive until
// they are read.
Reader::Reader(std::string_view bytes) : data_(bytes) {}

// Call it only when data_ is used up: the new block overwrites what buffer_ held. After the first
// end or error fill_ is not asked again.
bool Reader::refill()
{
    if (ended_ || !fill_) {
        ended_ = true;
        return false;
    }
    buffer_.resize(kReadBlock);
    const long n = fill_(buffer_.data(), buffer_.size());
    if (n <= 0) {
        // A read error ends the input as its end would.
        ended_ = true;
        buffer_.clear();
        data_ = {};
        pos_ = 0;
        return false;
    }
    buffer_.resize(static_cast<std::size_t>(n));
    data_ = buffer_;
    pos_ = 0;
    return true;
}

// The view stays valid only until the next refill or pushBack; it is empty at the end of the
// input.
std::string_view Reader::window()
{
    if (pos_ == data_.size())
        refill();
    return data_.substr(pos_);
}

void Reader::pushBack(std::string_view bytes)
{
    // Joined in a fresh string first, because `bytes` and data_ may both point into buffer_. This
    // works after the end too, since reading looks at data_ before it calls refill.
    std::string joined(bytes);
    joined.append(data_.substr(pos_));
    buffer_ = std::move(joined);
    data_ = buffer_;
    pos_ = 0;
}

bool Reader::readLine(std::string &line)
{
    line.clear();
    // Set once a byte is available, so an empty line returns true and only the end of the input
    // returns false.
    bool any = false;
    for (;;) {
        if (pos_ == data_.size() && !refill())
            break;
        any = true;
        const std::string_view rest = data_.substr(pos_);
        const std::size_t lf = rest.find('\n');
        const std::string_view part = rest.substr(0, lf);
        if (line.size() < kLongestLine)
            line.append(part.substr(0, kLongestLine - line.size()));
        if (lf == std::string_view::npos) {
            pos_ = data_.size();
            continue;
        }
        pos_ += lf + 1;
        break;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return any;
}

Decoder::Decoder(const Table &inForce, Hooks hooks) : hooks_(std::move(hooks)), table_(inForce) {}

void Decoder::warn(const std::string &text, std::optional<int> line)
{
    if (hooks_.message)
        hooks_.message(Kind::Warning, line ? "[Line: " + std::to_string(*line) + "] " + text : text);
}

void Decoder::error(const std::string &text)
{
    if (hooks_.message)
        hooks_.message(Kind::Error, text);
}

bool Decoder::buildDecodeTable(const Table &table, bool standard)
{
    value_.fill(-1);
    for (int v = 0; v < 64; ++v) {
        const auto ch = static_cast<unsigned char>(table.entry[std::size_t(v)]);
        // A character standing for two values could not be decoded, so such a table is refused.
        if (value_[ch] >= 0) {
            error("Character " + shown(ch) + " already defined in table !");
            return false;
        }
        value_[ch] = static_cast<int16_t>(v);
    }
    // Other encoders write the backquote for 0: dropping it would corrupt the output.
    if (standard && value_['`'] < 0)
        value_['`'] = 0;
    return true;
}

bool Decoder::readHeader(Reader &in, std::string_view inputName)
{
    // `own` is filled only when the file brings a table; a later one before "begin" replaces an
    // earlier one. table_ itself changes only at the end, so a failed header leaves it untouched.
    std::optional<Table> own;
    Table t = table_;
    bool begun = false;
    std::string line;
    line_ = 0;
    while (in.readLine(line)) {
        ++line_;
        if (startsWith(line, "table")) {
            std::string a, b;
            const bool complete = in.readLine(a) && in.readLine(b);
            line_ += 2;
            if (!complete || a.size() < 32 || b.size() < 32) {
                error("Unknown encoding method !");
                return false;
            }
            std::memcpy(t.entry.data(), a.data(), 32);
            std::memcpy(t.entry.data() + 32, b.data(), 32);
            own = t;
        } else if (startsWith(line, "charmap")) {
            if (line.size() < 8 + 64) {
                error("Unknown encoding method !");
                return false;
            }
            std::memcpy(t.entry.data(), line.data() + 8, 64);
            own = t;
        } else if (startsWith(line, "begin-base64")) {
            error("Unknown encoding method !");
            return false;
        } else if (line == "begin" || (startsWith(line, "begin") && isBlank(line[5]))) {
            headerName_ = nameOfBegin(line);
            begun = true;
            break;
        }
    }
    if (!begun) {
        error("Nothing to decode in file " + std::string(inputName) + ".");
        return false;
    }
    const int c = in.peek();
    // With a table of its own, the file's first data character becomes the mark of a full line,
    // which followPart later looks for.
    if (own && c >= 0)
        t.first = static_cast<char>(c);
    if (!buildDecodeTable(t, !own && t.entry == standardTable().entry))
        return false;
    // With the standard table this is 45: a first character '#' (3) passes, 'Z' (58) is refused.
    // With the file's own table it is the length of the first data line, and decodeLines measures
    // its repairs against that.
    const int firstValue = value_[static_cast<unsigned char>(t.first)];
    // With the table in force, a first line shorter than a full one is accepted too
    // (a small file has no other); any other first character is another encoding.
    if (c < 0 || value_[c] < 0 || firstValue < 0 || (!own && value_[c] > firstValue)) {
        error("Unknown encoding method !");
        return false;
    }
    fullLine_ = firstValue;
    table_ = t;
    if (own)
        replaced_ = t;
    firstChar_ = in.get();
    ++line_;
    return true;
}

bool Decoder::flush()
{
    // Nothing gathered counts as success without calling the hook; a missing hook counts as a
    // failed write. The buffer is emptied either way.
    if (out_.empty())
        return true;
    const bool ok = hooks_.write && hooks_.write(out_);
    out_.clear();
    if (!ok)
        error("[Line: " + std::to_string(line_) + "] Write error on output file.");
    return ok;
}

// Returns End at length 0, NextPart when the input runs out and Failed when the output cannot be
// written. A clean line is taken from the window at once; any other goes through the character
// loop, which repairs and warns.
Decoder::Step Decoder::decodeLines(Reader &in, int &c)
{
    // Length values reach 63, so k reaches 84 and the zero fill below writes up to index 86.
    std::array<uint8_t, 96> vals{};
    int sinceProgress = 0;
    // A part may go on after its "begin" line with anything: up to the next table character.
    for (; c >= 0 && value_[c] < 0; c = in.get())
        if (c == '\n')
            ++line_;
    for (;;) {
        if (c < 0)
            return Step::NextPart;
        const int n = value_[c];
        if (n == 0)
            return Step::End;
        if (++sinceProgress == kLinesPerProgress) {
            sinceProgress = 0;
            if (hooks_.progress)
                hooks_.progress();
        }
        // n bytes need 4n/3 characters, rounded up: 45 give 60, 1 gives 2, 2 give 3.
        const int k = 4 * n / 3 + (n % 3 ? 1 : 0);
        int got = 0;
        bool lineEnded = false, inputEnded = false;
        // A whole clean line in the buffer: taken at once.
        if (const std::string_view w = in.window(); w.size() > std::size_t(k) + 1) {
            // The size test keeps w[k] and w[k + 1] in range. Nothing is taken until the whole
            // line has passed, so the slow loop can start again from its first character.
            int i = 0;
            for (; i < k; ++i) {
                const int v = value_[static_cast<unsigned char>(w[std::size_t(i)])];
                if (v < 0)
                    break;
                vals[std::size_t(i)] = static_cast<uint8_t>(v);
            }
            const char after = w[std::size_t(k)];
            if (i == k && (after == '\n' || (after == '\r' && w[std::size_t(k) + 1] == '\n'))) {
                in.advance(std::size_t(k));
                got = k;
            }
        }
        while (got < k) {
            const int ch = in.get();
            if (ch < 0) {
                warn("Unexpected end of file.", line_);
                inputEnded = true;
                break;
            }
            const int v = value_[ch];
            if (v >= 0) {
                vals[std::size_t(got++)] = static_cast<uint8_t>(v);
                continue;
            }
            if (ch == '\r' && in.peek() == '\n')
                continue; // the line break is the LF
            if (ch == '\n') {
                const int ended = line_++;
                // A full line goes on into the next physical line. A shorter one ends here and its
                // missing characters count as 0, which restores trailing blanks stripped from a
                // line in the standard table.
                if (n == fullLine_) {
                    warn("Unexpected line break - glued.", ended);
                    continue;
                }
                if (n < fullLine_) {
                    warn("Unexpected end of line.", ended);
                    lineEnded = true;
                    break;
                }
                warn("File probably corrupted.", ended);
                continue;
            }
            warn(illegal(ch), line_);
        }
        // Positions beyond the characters read count as 0.
        for (int i = got; i < k + 3; ++i)
            vals[std::size_t(i)] = 0;
        char bytes[96];
        // The last group may produce more bytes than n, three of them for n = 1; only n are
        // appended below.
        for (int g = 0, o = 0; o < n; g += 4, o += 3) {
            const unsigned v0 = vals[std::size_t(g)], v1 = vals[std::size_t(g) + 1],
                           v2 = vals[std::size_t(g) + 2], v3 = vals[std::size_t(g) + 3];
            bytes[o] = static_cast<char>((v0 << 2) | (v1 >> 4));
            bytes[o + 1] = static_cast<char>(((v1 << 4) | (v2 >> 2)) & 0xFF);
            bytes[o + 2] = static_cast<char>(((v2 << 6) | v3) & 0xFF);
        }
        out_.append(bytes, std::size_t(n));
        total_ += n;
        if (out_.size() >= kWriteBlock && !flush())
            return Step::Failed;
        if (!lineEnded && !inputEnded) {
            bool extra = false;
            // Table characters left on the line are dropped. Short lines may carry padding there:
            // encodeLine writes one byte as 4 characters, of which k covers 2. So only a full line
            // warns.
            for (int p = in.peek(); p >= 0 && value_[p] >= 0; p = in.peek()) {
                in.get();
                extra = true;
            }
            if (extra && n == fullLine_)
                warn("End of line expected !", line_);
        }
        for (;;) {
            c = in.get();
            if (c < 0 || value_[c] >= 0)
                break;
            if (c == '\n')
                ++line_;
        }
    }
}

std::string Decoder::readWord(Reader &in)
{
    // strchr also finds the terminating NUL, so a zero byte separates words as a blank does. The
    // separator after a word is consumed with it.
    int c = in.get();
    for (; c >= 0 && std::strchr(" \t\r\n\f\v", c); c = in.get())
        if (c == '\n')
            ++line_;
    std::string word;
    for (; c >= 0 && !std::strchr(" \t\r\n\f\v", c); c = in.get())
        word += static_cast<char>(c);
    if (c == '\n')
        ++line_;
    return word;
}

void Decoder::readTrailer(Reader &in)
{
    if (readWord(in) != "end")
        warn("End line not found !", line_);
    const std::string count = readWord(in);
    int64_t expected = 0;
    for (char ch : count) {
        // Stopping above 2^50 keeps the multiplication by 10 within 64 bits. A word without
        // leading digits leaves 0, which means there is no size to compare.
        if (ch < '0' || ch > '9' || expected > (int64_t(1) << 50))
            break;
        expected = expected * 10 + (ch - '0');
    }
    if (expected > 0 && expected != total_) {
        // A number followed by a word starting with 'l', as in "12 lines", is not taken as a size.
        const std::string next = readWord(in);
        if (next.empty() || next[0] != 'l')
            warn("File size different !", std::nullopt);
    }
}

bool Decoder::followPart(Reader *&in, int &c)
{
    std::string name;
    // part_ starts at 1, so the first request is for part 2. The returned reader must stay alive
    // while decode reads from it.
    Reader *next = hooks_.nextPart ? hooks_.nextPart(++part_, name) : nullptr;
    if (!next)
        return false;
    in = next;
    line_ = 0;
    std::string line;
    for (;;) {
        const int p = in->peek();
        if (p < 0)
            break;
        if (p == static_cast<unsigned char>(table_.first)) {
            // Data without its header: decoded from this line on.
            warn("Line starting with '" + shown(p) + "' found before \"begin\".", line_ + 1);
            ++line_;
            c = in->get();
            return true;
        }
        in->readLine(line);
        ++line_;
        if (startsWith(line, "begin")) {
            ++line_;
            c = in->get();
            return true;
        }
    }
    error("Nothing to decode in file " + name + ".");
    return false;
}

// Call it after readHeader has succeeded, since that sets firstChar_ and the decode table.
bool Decoder::decode(Reader &in)
{
    Reader *current = &in;
    int c = firstChar_;
    for (;;) {
        switch (decodeLines(*current, c)) {
        case Step::Failed:
            return false;
        case Step::End:
            readTrailer(*current);
            return flush();
        case Step::NextPart:
            // The bytes of the finished part are written before the next one is opened. Having no
            // further part means failure, because the line of length 0 never came.
            if (!flush() || !followPart(current, c))
                return false;
            break;
        }
    }
}

std::string partName(std::string_view first, int number)
{
    const std::size_t nameStart = first.find_last_of("\\/:") == std::string_view::npos
                                      ? 0
                                      : first.find_last_of("\\/:") + 1;
    // A dot in a directory name is no extension: "dir.d/file" comes back unchanged.
    const std::size_t dot = first.rfind('.');
    if (dot == std::string_view::npos || dot < nameStart)
        return std::string(first);
    const std::string digits = std::to_string(number);
    std::string name(first);
    const std::size_t extension = name.size() - dot - 1;
    // An extension no longer than the number is replaced whole: "x.c" with 10 becomes "x.10".
    if (digits.size() >= extension)
        name.replace(dot + 1, extension, digits);
    else
        name.replace(name.size() - digits.size(), digits.size(), digits);
    return name;
}

} // namespace kit::uu

// The UU codec over bytes: encoding lines and decoding a stream of input parts,
// with the repairs and warnings of the decoder. No files, no boxes: the caller
// supplies the input, takes the output and shows the messages (kit/uucode.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kit::uu {

// The character table (entry v for value v) and the first-line character.
struct Table {
    std::array<char, 64> entry{};
    char first = 'M';
    bool operator==(const Table &) const = default;
};
Table standardTable();

inline constexpr int kFullLine = 45; // bytes of every data line but the last

// Appends the data line for 1 to 45 bytes (0 bytes: the last data line) to `out`:
// length character, 4 characters per 3 bytes, CR LF.
void encodeLine(const Table &table, std::string_view bytes, std::string &out);

// Input of the decoder, read in large blocks from whatever `fill` reads.
class Reader {
public:
    // Reads up to `size` bytes into `buffer`; 0 at the end, -1 on a read error.
    using Fill = std::function<long(char *buffer, std::size_t size)>;
    explicit Reader(Fill fill);
    // Over bytes held in memory (kept by the caller).
    explicit Reader(std::string_view bytes);

    int get()  // the next byte, or -1 at the end
    {
        if (pos_ == data_.size() && !refill())
            return -1;
        return static_cast<unsigned char>(data_[pos_++]);
    }
    int peek() // the same, without taking it
    {
        if (pos_ == data_.size() && !refill())
            return -1;
        return static_cast<unsigned char>(data_[pos_]);
    }
    // A whole line without its LF (and without the CR of a CR LF), of which the first
    // 4,096 characters are kept; false at the end.
    bool readLine(std::string &line);
    // What is buffered now (refilled when empty), and taking `n` bytes of it.
    std::string_view window();
    void advance(std::size_t n) { pos_ += n; }
    // Puts `bytes` back in front of what is left to read.
    void pushBack(std::string_view bytes);

private:
    bool refill();
    Fill fill_;
    std::string buffer_;
    std::string_view data_;
    std::size_t pos_ = 0;
    bool ended_ = false;
};

enum class Kind { Error, Warning };

struct Hooks {
    std::function<void(Kind, const std::string &)> message;
    // Takes decoded bytes; false when they could not be written.
    std::function<bool(std::string_view)> write;
    // Opens input part `number` (2, 3, ...) and names it; nullptr when it cannot be
    // opened (the hook has said so).
    std::function<Reader *(int number, std::string &name)> nextPart;
    // Called every few hundred lines (the wait cursor, yielding).
    std::function<void()> progress;
};

// One decode: the header of the first input, then the data across its parts.
class Decoder {
public:
    Decoder(const Table &inForce, Hooks hooks);

    // Reads the header (lines up to "begin"). False after an error message.
    bool readHeader(Reader &in, std::string_view inputName);
    // The file name of the "begin" line: the rest after the mode, trimmed.
    const std::string &headerName() const { return headerName_; }
    // The table this file brought (after readHeader), when it had one.
    const std::optional<Table> &replacedTable() const { return replaced_; }

    // Decodes the data to the end line. False after an error message.
    bool decode(Reader &in);
    int64_t total() const { return total_; }

private:
    enum class Step { Failed, End, NextPart };
    void warn(const std::string &text, std::optional<int> line);
    void error(const std::string &text);
    bool buildDecodeTable(const Table &table, bool standard);
    Step decodeLines(Reader &in, int &c);
    std::string readWord(Reader &in);
    void readTrailer(Reader &in);
    bool followPart(Reader *&in, int &c);
    bool flush();

    Hooks hooks_;
    Table table_;
    std::optional<Table> replaced_;
    std::array<int16_t, 256> value_{}; // -1: not in the table
    int fullLine_ = kFullLine;
    int firstChar_ = -1;
    int line_ = 0;
    int part_ = 1;
    int64_t total_ = 0;
    std::string headerName_;
    std::string out_;
};

// The name of part `number` (2 on) of `first`: the last characters of its extension
// replaced by the number's digits ("x.uue": x.uu2 ... x.uu9, x.u10 ...). A name
// without an extension has no other parts: it comes back unchanged.
std::string partName(std::string_view first, int number);

} // namespace kit::uu

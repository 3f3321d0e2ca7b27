#include "Sets.h"

#include "FileListBox.h"
#include "ListEntries.h"
#include "Program.h"

#include "vellkit.h"

#include "platform/dosfs/dosfs.h"
#include "platform/feedback/feedback.h"

#include <fstream>
#include <span>
#include <vector>

namespace {

std::string setPath(std::string_view name, bool inProgramDirectory)
{
    std::string path = inProgramDirectory ? program().programDirectory : std::string();
    path += name;
    return path;
}

// The next white-space separated word; one that starts with a double quote runs to
// the closing quote (or the line's end) and is taken without its quotes.
bool readSetWord(std::istream &in, std::string &word)
{
    if (!(in >> std::ws) || in.peek() != '"')
        return static_cast<bool>(in >> word);
    in.get();
    word.clear();
    for (int c = in.get(); c != std::char_traits<char>::eof() && c != '"' && c != '\n';
         c = in.get())
        if (c != '\r')
            word += static_cast<char>(c);
    return true;
}

// Restores the arrow however the loop ends.
struct ArrowAtEnd {
    ~ArrowAtEnd() { platform::feedback::restoreCursor(); }
};

} // namespace

bool writeSetFile(const FileListBox &list, std::string_view name, bool inProgramDirectory)
{
    namespace dosfs = platform::dosfs;
    ArrowAtEnd arrow;
    // The Set takes its name only when whole: a failed write keeps the old one.
    platform::AtomicFile file;
    if (!dosfs::createReplacing(setPath(name, inProgramDirectory), file))
        return false;
    constexpr std::size_t kFlushAt = 1 << 16;
    std::string text(kSetTag);
    text += "\r\n";
    for (int i = list.count() - 1; i >= 0; --i) {
        platform::feedback::yield();
        _WaitCursor();
        const std::string path = entryToName(list.entry(i));
        // Words are read back: a path with a blank goes in double quotes.
        text += path.find_first_of(" \t") == std::string::npos ? path : '"' + path + '"';
        text += "\r\n";
        if (text.size() >= kFlushAt) {
            if (!file.write(text))
                return false;
            text.clear();
        }
    }
    return file.write(text) && file.commit();
}

SetResult readSetFile(FileListBox &list, std::string_view name, bool inProgramDirectory)
{
    namespace dosfs = platform::dosfs;
    ArrowAtEnd arrow;
    const std::string path = setPath(name, inProgramDirectory);
    int words = 0;
    {
        const auto native = dosfs::toNative(path);
        std::ifstream in;
        if (native)
            in.open(*native, std::ios::binary);
        // Words of any length are read whole; CR and LF are white space like blanks.
        std::string word;
        if (!in.is_open() || !readSetWord(in, word) || word != kSetTag)
            return SetResult::Failed;
        if (list.count() > 0)
            list.clearEntries();
        // Entries go into the List in batches: one insertion per entry costs the view
        // far more than making the entry.
        constexpr std::size_t kBatch = 8192;
        std::vector<std::string> batch;
        batch.reserve(kBatch);
        while (readSetWord(in, word)) {
            platform::feedback::yield();
            _WaitCursor();
            ++words;
            // The kit's buffers hold 255 characters: a longer word names no file of ours.
            if (word.size() > 255)
                continue;
            if (auto entry = nameToEntry(word)) {
                batch.push_back(std::move(*entry));
                if (batch.size() == kBatch) {
                    list.appendEntries(batch);
                    batch.clear();
                }
            }
        }
        list.appendEntries(batch);
    }
    if (inProgramDirectory)
        dosfs::removeFile(path);
    return words == 0 ? SetResult::Failed : SetResult::Loaded;
}

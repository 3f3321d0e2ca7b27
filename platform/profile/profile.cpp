/*
 * Reads and edits INI files in the manner of the Windows profile calls. Each call finds the file
 * through profilePath() and parses it afresh into a Document, a list of lines kept with their own
 * text and line ends; nothing is cached between calls. Reading calls search that list and copy the
 * result out. write() checks the names, then passes one edit to modify(), which takes a lock,
 * reads, edits and replaces the file only if the edit changed something. Lines that an edit does
 * not touch keep their text.
 */
#include "platform/profile/profile.h"

#include "platform/base/fd.h"
#include "platform/base/paths.h"
#include "platform/base/replace.h"
#include "platform/base/text.h"
#include "platform/dosfs/dosfs.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::profile {

namespace {

using text::equalNoCase;
using text::trim;

// The file's contents; nullopt when it cannot be read (missing counts as empty).
std::optional<std::string> readWhole(const std::string &path, bool *missing = nullptr)
{
    if (missing)
        *missing = false;
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        // A missing file reads as empty, so the first write can create it. Other errors must stay
        // errors: if modify() took an unreadable file for an empty one, it would replace it with
        // the new key alone.
        if (errno == ENOENT || errno == ENOTDIR) {
            if (missing)
                *missing = true;
            return std::string();
        }
        return std::nullopt;
    }
    std::string data;
    if (!readAll(fd.get(), data))
        return std::nullopt;
    return data;
}

// One line of the file: its text without line end, and the line end itself.
struct Line {
    // Kept exactly as read, blanks included, because serialize() writes it back.
    std::string text;
    std::string eol; // "\r\n", "\n" or "" (last line without end)
    // Other covers blank lines, comments and lines without '='; they are carried along but not
    // searched.
    enum Kind { Other, Section, Key } kind = Other;
    std::string name; // section or key name, trimmed
};

// Parsing and then serializing gives the same bytes back, mixed line ends included. Edits rely on
// this to leave the rest of the file alone.
struct Document {
    std::vector<Line> lines;
    std::string eol = "\r\n"; // line end for lines we add

    static Document parse(std::string_view data)
    {
        Document doc;
        bool eolChosen = false;
        std::size_t pos = 0;
        while (pos < data.size()) {
            std::size_t nl = data.find('\n', pos);
            Line line;
            if (nl == std::string_view::npos) {
                line.text = std::string(data.substr(pos));
                pos = data.size();
            } else {
                std::size_t end = nl;
                // The test against pos keeps an empty first line from reading before the start of
                // the data.
                if (end > pos && data[end - 1] == '\r') {
                    --end;
                    line.eol = "\r\n";
                } else {
                    line.eol = "\n";
                }
                line.text = std::string(data.substr(pos, end - pos));
                pos = nl + 1;
                // The first line end found becomes the one for added lines, so a file with "\n"
                // stays that way. A file without a line end keeps the "\r\n" default.
                if (!eolChosen) {
                    doc.eol = line.eol;
                    eolChosen = true;
                }
            }
            classify(line);
            doc.lines.push_back(std::move(line));
        }
        return doc;
    }

    // Sets kind and name from the text, and expects a line still marked Other, since it returns
    // early without resetting them.
    static void classify(Line &line)
    {
        std::string_view t = trim(line.text);
        if (t.empty() || t.front() == ';')
            return;
        if (t.front() == '[') {
            t.remove_prefix(1);
            std::size_t close = t.find(']');
            // A header without its ']' still opens a section: "[Mail" is named "Mail". Text after
            // the ']' is ignored.
            if (close != std::string_view::npos)
                t = t.substr(0, close);
            line.kind = Line::Section;
            line.name = std::string(trim(t));
            return;
        }
        // The first '=' divides the line, so "a=b=c" is key "a" with value "b=c".
        std::size_t eq = t.find('=');
        if (eq == std::string_view::npos)
            return;
        line.kind = Line::Key;
        line.name = std::string(trim(t.substr(0, eq)));
    }

    std::string serialize() const
    {
        std::string out;
        for (const Line &l : lines) {
            out += l.text;
            out += l.eol;
        }
        return out;
    }

    // [begin, end) of the first section of that name: begin is the header line.
    bool findSection(std::string_view section, std::size_t &begin, std::size_t &end) const
    {
        // When a section name occurs twice, only the first is found, for reading and editing
        // alike. The range ends before the next header of whatever name, or at the end of the
        // file.
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].kind == Line::Section && equalNoCase(lines[i].name, section)) {
                begin = i;
                end = i + 1;
                while (end < lines.size() && lines[end].kind != Line::Section)
                    ++end;
                return true;
            }
        }
        return false;
    }

    // The pointer leads into lines: it goes stale when lines are added or removed, and it dies
    // with the Document.
    const Line *findKey(std::string_view section, std::string_view key) const
    {
        std::size_t b, e;
        if (!findSection(section, b, e))
            return nullptr;
        for (std::size_t i = b + 1; i < e; ++i)
            if (lines[i].kind == Line::Key && equalNoCase(lines[i].name, key))
                return &lines[i];
        return nullptr;
    }

    // Needed before a line is appended: after a last line "b=2" without an end, adding "c=3" would
    // give "b=2c=3".
    void ensureLastLineEnded()
    {
        if (!lines.empty() && lines.back().eol.empty())
            lines.back().eol = eol;
    }

    Line makeLine(std::string text) const
    {
        Line l;
        l.text = std::move(text);
        l.eol = eol;
        classify(l);
        return l;
    }

    // Returns whether anything changed.
    bool setKey(std::string_view section, std::string_view key, std::string_view value)
    {
        std::string newText = std::string(key) + "=" + std::string(value);
        std::size_t b, e;
        // A new section goes to the end of the file, set off by a blank line unless one is there.
        // Setting k to v in section S of a file holding just "a=1" gives "a=1", an empty line,
        // "[S]" and "k=v".
        if (!findSection(section, b, e)) {
            ensureLastLineEnded();
            if (!lines.empty() && !trim(lines.back().text).empty())
                lines.push_back(makeLine(std::string()));
            lines.push_back(makeLine("[" + std::string(section) + "]"));
            lines.push_back(makeLine(std::move(newText)));
            return true;
        }
        for (std::size_t i = b + 1; i < e; ++i) {
            Line &l = lines[i];
            if (l.kind == Line::Key && equalNoCase(l.name, key)) {
                // The key keeps the spelling it has in the file.
                std::string text = l.name + "=" + std::string(value);
                // The whole line is compared, not just the value, so "Key = v" set to "v" is
                // rewritten as "Key=v". An identical line counts as no change and spares the file
                // a rewrite.
                if (text == l.text)
                    return false;
                l.text = std::move(text);
                return true;
            }
        }
        // New key: after the section's last non-blank line.
        std::size_t at = e;
        // With the header at 0, a key at 1, blank lines at 2 and 3 and the next header at 4, at
        // goes from 4 to 2. The new key joins the old one, and the blank lines stay in front of
        // the next section. In a section without keys it stops right after the header.
        while (at > b + 1 && trim(lines[at - 1].text).empty())
            --at;
        if (at == lines.size())
            ensureLastLineEnded();
        else if (at > 0 && lines[at - 1].eol.empty())
            lines[at - 1].eol = eol;
        lines.insert(lines.begin() + std::ptrdiff_t(at), makeLine(std::move(newText)));
        return true;
    }

    bool deleteKey(std::string_view section, std::string_view key)
    {
        std::size_t b, e;
        if (!findSection(section, b, e))
            return false;
        bool changed = false;
        // Runs backwards so that an erased line does not shift those still to be visited, and
        // stops before the header at b. Each duplicate of the key goes, whereas setKey() changes
        // only the first.
        for (std::size_t i = e; i-- > b + 1;) {
            if (lines[i].kind == Line::Key && equalNoCase(lines[i].name, key)) {
                lines.erase(lines.begin() + std::ptrdiff_t(i));
                changed = true;
            }
        }
        return changed;
    }

    bool deleteSection(std::string_view section)
    {
        std::size_t b, e;
        if (!findSection(section, b, e))
            return false;
        // Comments and blank lines up to the next header go with the section.
        lines.erase(lines.begin() + std::ptrdiff_t(b), lines.begin() + std::ptrdiff_t(e));
        return true;
    }
};

// No value when the name is refused or the file cannot be read; a missing file gives an empty
// Document.
std::optional<Document> load(std::string_view file, bool *missing = nullptr)
{
    std::string path = profilePath(file);
    if (path.empty())
        return std::nullopt;
    auto data = readWhole(path, missing);
    if (!data)
        return std::nullopt;
    return Document::parse(*data);
}


// A name in a directory, found without regard to case (exact match first).
std::string lookupInDirectory(const std::string &dir, std::string_view name)
{
    std::string exact = dir + "/" + std::string(name);
    struct stat st;
    // lstat() does not follow links, so a link counts as found even when its target is gone.
    if (::lstat(exact.c_str(), &st) == 0)
        return exact;
    DIR *d = ::opendir(dir.c_str());
    if (!d)
        return exact;
    std::string found;
    while (dirent *ent = ::readdir(d)) {
        std::string_view entry(ent->d_name);
        // Of several spellings the lowest in byte order wins, so the choice does not depend on the
        // order of the directory: for "win.ini", "WIN.INI" is taken before "Win.ini".
        if (equalNoCase(entry, name) && (found.empty() || entry < found))
            found = std::string(entry);
    }
    ::closedir(d);
    // With no match the name is used as given, which is the path a first write then uses.
    return found.empty() ? exact : dir + "/" + found;
}

bool hasLineBreak(std::string_view s)
{
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// Runs edit on the parsed file under the lock. edit returns whether it changed the Document; if
// not, the call succeeds without writing, so deleting a key that is not there returns true.
template <typename Edit>
bool modify(std::string_view file, Edit edit)
{
    std::string path = profilePath(file);
    if (path.empty())
        return false;
    path = resolveLink(path);

    std::size_t slash = path.rfind('/');
    // The lock is a hidden file next to the target: "/w/win.ini" is guarded by "/w/.win.ini.lock".
    std::string lockPath = slash == std::string::npos
                               ? "." + path + ".lock"
                               : path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".lock";
    // Readable by all and opened read-only when it is not ours (left by another
    // account, e.g. root), so that a stray lock file never blocks its owner's writes.
    UniqueFd lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    struct stat lockStat;
    if (lock.get() >= 0 && ::fstat(lock.get(), &lockStat) == 0 && lockStat.st_uid == ::geteuid() &&
        (lockStat.st_mode & 0644) != 0644)
        ::fchmod(lock.get(), 0644); // whatever the umask
    if (lock.get() < 0)
        lock.reset(::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC));
    if (lock.get() < 0)
        return false;
    if (!lockExclusive(lock.get()))
        return false;

    bool missing = false;
    // Read only once the lock is held, so that two writers cannot both start from the same old
    // contents and one lose the other's change.
    auto data = readWhole(path, &missing);
    if (!data)
        return false;
    Document doc = Document::parse(*data);
    if (!edit(doc))
        return true; // nothing to change: the file stays as it is
    return replaceFile(path, doc.serialize());
}

// The value as GetPrivateProfileString gives it: blanks and one pair of quotes off.
std::string_view valueOf(const Line &line)
{
    // Expects a Key line, which has an '='. The view points into line.text, so callers must copy
    // it or keep the Document alive.
    std::string_view t = line.text;
    t = trim(t.substr(t.find('=') + 1));
    // Two characters at least, so that a single quote mark is not taken for both ends of a pair.
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"')
        t = t.substr(1, t.size() - 2);
    return t;
}

// The names of the lines of `kind` in [begin, end), each once, as first spelt.
std::vector<std::string> distinctNames(const std::vector<Line> &lines, std::size_t begin, std::size_t end,
                                       Line::Kind kind)
{
    // Names are compared in lower case but returned as written: "Path" followed by "PATH" yields
    // just "Path".
    std::vector<std::string> out, seen;
    for (std::size_t i = begin; i < end; ++i) {
        const Line &l = lines[i];
        if (l.kind != kind)
            continue;
        std::string low = text::toLower(l.name);
        if (std::find(seen.begin(), seen.end(), low) != seen.end())
            continue;
        seen.push_back(std::move(low));
        out.push_back(l.name);
    }
    return out;
}

} // namespace

// An empty result means the name is refused. An embedded NUL is refused because c_str() would end
// the path there and another file would be opened.
std::string profilePath(std::string_view file)
{
    if (file.empty() || file.find('\0') != std::string_view::npos)
        return {};
    if (file.front() == '/')
        return std::string(file);
    bool dos = file.find('\\') != std::string_view::npos ||
               (file.size() >= 2 && file[1] == ':');
    if (dos)
        return dosfs::toNative(file).value_or(std::string());
    // A relative path with a slash stays relative to the current directory; only a bare name is
    // looked up in the Windows directory.
    if (file.find('/') != std::string_view::npos)
        return std::string(file);
    return lookupInDirectory(windowsDirectory(), file);
}

std::string getString(std::string_view section, std::string_view key, std::string_view def,
                      std::string_view file)
{
    auto doc = load(file);
    if (!doc)
        return std::string(def);
    const Line *line = doc->findKey(section, key);
    // A key that is there with an empty value yields the empty string, not the default.
    return line ? std::string(valueOf(*line)) : std::string(def);
}

// Reads an optional sign and the digits up to the first other character: "-12abc" gives -12. A
// value that does not start with a number gives 0; def is only for a missing key or an unreadable
// file.
int getInt(std::string_view section, std::string_view key, int def, std::string_view file)
{
    auto doc = load(file);
    const Line *line = doc ? doc->findKey(section, key) : nullptr;
    if (!line)
        return def;
    std::string_view v = valueOf(*line);
    bool negative = false;
    if (!v.empty() && (v.front() == '-' || v.front() == '+')) {
        negative = v.front() == '-';
        v.remove_prefix(1);
    }
    long long n = 0;
    for (char c : v) {
        if (c < '0' || c > '9')
            break;
        n = n * 10 + (c - '0');
        // The cap is 2147483648, one above INT_MAX, so that INT_MIN can still be told apart. Ten
        // times that plus a digit fits a long long, so the next step cannot overflow.
        if (n > static_cast<long long>(INT_MAX) + 1)
            n = static_cast<long long>(INT_MAX) + 1; // saturate, never overflow
    }
    if (negative)
        return n > INT_MAX ? INT_MIN : -int(n);
    return n > INT_MAX ? INT_MAX : int(n);
}

std::vector<std::string> keyNames(std::string_view section, std::string_view file)
{
    auto doc = load(file);
    std::size_t b, e;
    if (!doc || !doc->findSection(section, b, e))
        return {};
    // Starts after the header line and covers only the first section of that name, the same one
    // getString() searches.
    return distinctNames(doc->lines, b + 1, e, Line::Key);
}

std::vector<std::string> sectionNames(std::string_view file)
{
    auto doc = load(file);
    if (!doc)
        return {};
    return distinctNames(doc->lines, 0, doc->lines.size(), Line::Section);
}

// What is left out decides the action: no key deletes the section, no value deletes the key, and
// with all three the key is set.
bool write(std::optional<std::string_view> section, std::optional<std::string_view> key,
           std::optional<std::string_view> value, std::string_view file)
{
    if (!section && !key && !value)
        return true; // flush: every write is already on disk
    if (!section)
        return false;
    // A name or value holding a line break (or a name that would read back as
    // something else) would forge other lines of the file: refused.
    std::string_view sec = trim(*section);
    if (hasLineBreak(sec) || sec.find(']') != std::string_view::npos)
        return false;
    if (!key)
        return modify(file, [&](Document &doc) { return doc.deleteSection(sec); });
    std::string_view k = trim(*key);
    // These names would not read back as the same key: ";x" would be a comment, "[x" a header, and
    // "a=b" the key "a".
    if (k.empty() || hasLineBreak(k) || k.find('=') != std::string_view::npos ||
        k.front() == ';' || k.front() == '[')
        return false;
    if (!value)
        return modify(file, [&](Document &doc) { return doc.deleteKey(sec, k); });
    if (hasLineBreak(*value))
        return false;
    // The value is stored as given; outer blanks and one pair of quotes come off when it is read.
    return modify(file, [&](Document &doc) { return doc.setKey(sec, k, *value); });
}

} // namespace platform::profile

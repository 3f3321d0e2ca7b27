#include "platform/doswindow/dosline.h"

#include "platform/base/text.h"
#include "platform/dosfs/dosfs.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::doswindow {

namespace {

using text::isBlank;
using text::toLower;

std::string_view baseName(std::string_view path)
{
    const auto cut = path.find_last_of("\\/:");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

bool isRegularFile(const std::string &native)
{
    struct stat st {};
    return !native.empty() && ::stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string unquote(std::string_view s)
{
    std::string out;
    for (char c : s)
        if (c != '"')
            out += c;
    return out;
}

} // namespace

std::vector<std::string> splitTail(std::string_view tail)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (char c : tail) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true; // "" is an empty word
        } else if (isBlank(c) && !quoted) {
            if (inWord)
                words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

std::vector<RawWord> rawWords(std::string_view line)
{
    std::vector<RawWord> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        if (i >= line.size())
            break;
        RawWord w;
        w.begin = i;
        while (i < line.size() && !isBlank(line[i]))
            ++i;
        w.end = i;
        words.push_back(w);
    }
    return words;
}

std::vector<std::string> splitArguments(std::string_view tail, const FileTest &exists)
{
    if (!exists)
        return splitTail(tail);
    const auto words = rawWords(tail);
    std::vector<std::string> args;
    std::size_t segment = std::string_view::npos; // first word not yet split
    auto flush = [&](std::size_t upTo) {
        if (segment == std::string_view::npos)
            return;
        for (auto &w : splitTail(tail.substr(words[segment].begin, words[upTo - 1].end - words[segment].begin)))
            args.push_back(std::move(w));
        segment = std::string_view::npos;
    };
    for (std::size_t j = 0; j < words.size(); ++j) {
        std::size_t joined = words.size();
        for (std::size_t k = words.size(); k-- > j;)
            if (exists(tail.substr(words[j].begin, words[k].end - words[j].begin))) {
                joined = k;
                break;
            }
        if (joined == words.size()) {
            if (segment == std::string_view::npos)
                segment = j;
            continue;
        }
        flush(j);
        args.emplace_back(tail.substr(words[j].begin, words[joined].end - words[j].begin));
        j = joined;
    }
    flush(words.size());
    return args;
}

bool isPgp(std::string_view program)
{
    const std::string base = toLower(baseName(unquote(program)));
    return base == "pgp.exe" || base == "pgp";
}

std::optional<std::string> takePassPhrase(std::vector<std::string> &args)
{
    std::optional<std::string> pass;
    for (std::size_t i = 0; i < args.size();) {
        const std::string &a = args[i];
        if (a.size() >= 2 && a[0] == '-' && (a[1] == 'z' || a[1] == 'Z')) {
            if (a.size() > 2) {
                pass = a.substr(2);
                args.erase(args.begin() + std::ptrdiff_t(i));
            } else if (i + 1 < args.size()) {
                pass = args[i + 1];
                args.erase(args.begin() + std::ptrdiff_t(i), args.begin() + std::ptrdiff_t(i + 2));
            } else {
                pass = std::string();
                args.erase(args.begin() + std::ptrdiff_t(i));
            }
            continue;
        }
        ++i;
    }
    return pass;
}

StrippedTail stripPassPhrase(std::string_view tail)
{
    // Walk the tail word by word as splitTail does, remembering where each
    // word starts and ends in the text, so that the operand can be cut out.
    struct Span { std::size_t begin, end; std::string text; };
    std::vector<Span> spans;
    {
        std::string word;
        bool inWord = false, quoted = false;
        std::size_t begin = 0;
        for (std::size_t i = 0; i < tail.size(); ++i) {
            const char c = tail[i];
            if (!inWord && !(isBlank(c) && !quoted))
                begin = i;
            if (c == '"') {
                quoted = !quoted;
                inWord = true;
            } else if (isBlank(c) && !quoted) {
                if (inWord)
                    spans.push_back({begin, i, std::move(word)});
                word.clear();
                inWord = false;
            } else {
                word += c;
                inWord = true;
            }
        }
        if (inWord)
            spans.push_back({begin, tail.size(), std::move(word)});
    }
    StrippedTail out;
    std::string text(tail);
    // Cut from the back so earlier positions stay valid.
    std::vector<std::pair<std::size_t, std::size_t>> cuts;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const std::string &w = spans[i].text;
        if (w.size() >= 2 && w[0] == '-' && (w[1] == 'z' || w[1] == 'Z')) {
            std::size_t last = i;
            if (w.size() > 2)
                out.passPhrase = w.substr(2);
            else if (i + 1 < spans.size())
                out.passPhrase = spans[++last].text;
            else
                out.passPhrase = std::string();
            std::size_t from = spans[i].begin;
            while (from > 0 && isBlank(tail[from - 1]))
                --from;
            cuts.emplace_back(from, spans[last].end);
            i = last;
        }
    }
    for (auto it = cuts.rbegin(); it != cuts.rend(); ++it)
        text.erase(it->first, it->second - it->first);
    out.tail = std::move(text);
    return out;
}

SplitRedirection splitRedirection(std::string_view line, const FileTest &exists)
{
    SplitRedirection out;
    out.text = std::string(line);
    const auto words = rawWords(line);
    if (words.size() < 3)
        return out;
    const RawWord &op = words[words.size() - 2];
    const std::string_view opText = line.substr(op.begin, op.end - op.begin);
    if (opText != ">" && opText != ">>")
        return out;
    // Quotes that belong to the name of an existing file (a directory called
    // a"b) group nothing; any other open quote makes the operator text.
    std::vector<bool> inName(op.begin, false);
    if (exists) {
        const std::size_t last = words.size() - 2;
        for (std::size_t j = 0; j < last; ++j)
            for (std::size_t k = j; k < last; ++k)
                if (exists(line.substr(words[j].begin, words[k].end - words[j].begin))) {
                    std::fill(inName.begin() + std::ptrdiff_t(words[j].begin),
                              inName.begin() + std::ptrdiff_t(words[k].end), true);
                    break;
                }
    }
    std::size_t quotes = 0;
    for (std::size_t i = 0; i < op.begin; ++i)
        if (line[i] == '"' && !inName[i])
            ++quotes;
    if (quotes % 2 != 0)
        return out; // inside quotes
    if (exists) {
        // "c:\x\a > b" may be the name of a file: then it is not a redirection.
        for (std::size_t i = 0; i + 2 < words.size(); ++i)
            if (exists(line.substr(words[i].begin)))
                return out;
    }
    const RawWord &target = words.back();
    Redirection r;
    r.target = unquote(line.substr(target.begin, target.end - target.begin));
    r.append = opText == ">>";
    out.text = std::string(line.substr(0, op.begin));
    out.redirection = std::move(r);
    return out;
}

ProgramPart splitProgram(std::string_view line, const ProgramFinder &find)
{
    ProgramPart out;
    const auto words = rawWords(line);
    if (words.empty())
        return out;
    for (std::size_t k = 0; k < words.size(); ++k) {
        const std::string_view candidate = line.substr(words[0].begin, words[k].end - words[0].begin);
        std::string native = find(candidate);
        if (native.empty() && candidate.find('"') != std::string_view::npos)
            native = find(unquote(candidate));
        if (!native.empty()) {
            out.program = std::string(candidate);
            out.native = std::move(native);
            const std::size_t rest = words[k].end;
            out.tail = std::string(line.substr(rest));
            const auto first = out.tail.find_first_not_of(" \t");
            out.tail = first == std::string::npos ? std::string() : out.tail.substr(first);
            return out;
        }
    }
    out.program = unquote(line.substr(words[0].begin, words[0].end - words[0].begin));
    const std::size_t first = words.size() > 1 ? words[1].begin : line.size();
    out.tail = std::string(line.substr(first));
    return out;
}

std::string findProgram(std::string_view dosName)
{
    if (dosName.empty())
        return {};
    const std::string_view base = baseName(dosName);
    const bool hasExt = base.find('.') != std::string_view::npos;
    std::vector<std::string> names{std::string(dosName)};
    if (!hasExt)
        for (const char *ext : {".com", ".exe", ".bat"})
            names.push_back(std::string(dosName) + ext);
    for (const auto &name : names) {
        if (auto native = dosfs::toNative(name); native && isRegularFile(*native))
            return *native;
    }
    // A bare name is also looked for on the search path, as DOS did with PATH.
    if (dosName.find_first_of("\\/:") != std::string_view::npos)
        return {};
    const char *path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (dir.empty())
            continue;
        const std::string native = std::string(dir) + "/" + std::string(dosName);
        if (isRegularFile(native) && ::access(native.c_str(), X_OK) == 0)
            return native;
    }
    return {};
}

bool isCommandCom(std::string_view program)
{
    const std::string base = toLower(baseName(unquote(program)));
    return base == "command.com" || base == "command";
}

bool isBatch(std::string_view name)
{
    const std::string l = toLower(unquote(name));
    return l.size() >= 4 && l.compare(l.size() - 4, 4, ".bat") == 0;
}

} // namespace platform::doswindow

/*
 * Takes DOS command lines apart: arguments, program and tail, a trailing redirection and the -z
 * operands. Two ways of cutting underlie it: rawWords splits at blanks and treats quotes as
 * ordinary characters, while nextWord lets quotes hold blanks together. Because file names may
 * contain blanks and quotes, several functions try joined words against a callback before they
 * trust the quoting. Positions are offsets into the line as passed in, so pieces can be cut from
 * the original text. Nothing is kept between calls; findProgram reads the file system and PATH.
 */
#include "platform/doswindow/dosline.h"

#include "platform/base/text.h"
#include "platform/dosfs/dosfs.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::doswindow {

namespace {

using text::isBlank;
using text::toLower;

// The colon counts as a separator too, so "c:pgp.exe" gives "pgp.exe". The result views the
// argument and is empty when the path ends in a separator.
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

// One word of a command tail as a DOS program reads it, from `pos` on: where it
// stands as written and its text with the quotes removed.
struct TailWord {
    std::size_t begin = 0, end = 0;
    std::string text;
};

// Returns nothing when just blanks are left, which is how the callers' loops end. An open quote
// runs to the end of the line, and quotes may start inside a word: a"b c"d is the single word ab
// cd.
std::optional<TailWord> nextWord(std::string_view line, std::size_t pos)
{
    while (pos < line.size() && isBlank(line[pos]))
        ++pos;
    if (pos >= line.size())
        return std::nullopt;
    TailWord w;
    w.begin = pos;
    bool quoted = false;
    for (; pos < line.size(); ++pos) {
        const char c = line[pos];
        if (c == '"')
            quoted = !quoted; // "" is an empty word
        else if (isBlank(c) && !quoted)
            break;
        else
            w.text += c;
    }
    w.end = pos;
    return w;
}

// Where a quoted pass phrase that opens at `open` ends (one past its closing quote).
// The phrase itself may hold quotes and blanks, so its end is the first quote after
// which the line either ends or goes on with a further option ("-u", "+batchmode")
// and quotes that pair up.
std::size_t quotedOperandEnd(std::string_view line, std::size_t open)
{
    // In -z"a" b" -u the quote after a is followed by a blank and then b, so it belongs to the
    // phrase; the one after b is followed by an option and no more quotes, so the result is 8.
    for (std::size_t k = open + 1; k < line.size(); ++k) {
        if (line[k] != '"')
            continue;
        std::size_t next = k + 1;
        if (next == line.size())
            return next;
        if (!isBlank(line[next]))
            continue;
        while (next < line.size() && isBlank(line[next]))
            ++next;
        if (next == line.size())
            return k + 1;
        if (line[next] != '-' && line[next] != '+')
            continue;
        std::size_t quotes = 0;
        for (std::size_t r = next; r < line.size(); ++r)
            quotes += line[r] == '"';
        // An odd count would leave a later quote without a partner, so this one is taken as part
        // of the phrase: in "a" -b" -u the phrase is a" -b.
        if (quotes % 2 == 0)
            return k + 1;
    }
    return line.size();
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
    // The text is moved out, but w->end stays valid for the next search. A pair of quotes with
    // nothing inside still gives an empty argument.
    for (auto w = nextWord(tail, 0); w; w = nextWord(tail, w->end))
        words.push_back(std::move(w->text));
    return words;
}

// "a b" in quotes gives two words here. Callers join neighbours again by taking the text from one
// word's begin to another's end, which keeps the blanks between them as written.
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

// Prefers existing files to quoting. For -e my file.txt, where "my file.txt" exists, no run
// starting at -e matches, so that word waits in segment; then both remaining words match as one
// name, and the result is -e and my file.txt.
std::vector<std::string> splitArguments(std::string_view tail, const FileTest &exists)
{
    if (!exists)
        return splitTail(tail);
    const auto words = rawWords(tail);
    std::vector<std::string> args;
    std::size_t segment = std::string_view::npos; // first word not yet split
    // Splits the waiting words up to, but not including, upTo in one go, so that a quoted argument
    // spread over several raw words is still put together.
    auto flush = [&](std::size_t upTo) {
        if (segment == std::string_view::npos)
            return;
        for (auto &w : splitTail(tail.substr(words[segment].begin, words[upTo - 1].end - words[segment].begin)))
            args.push_back(std::move(w));
        segment = std::string_view::npos;
    };
    for (std::size_t j = 0; j < words.size(); ++j) {
        std::size_t joined = words.size();
        // Counts down from the last word to j itself, so the longest existing name wins over a
        // shorter one that begins alike.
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
        // The words before the name must go out first to keep the arguments in order.
        flush(j);
        args.emplace_back(tail.substr(words[j].begin, words[joined].end - words[j].begin));
        j = joined;
    }
    flush(words.size());
    return args;
}

// Judges the name alone, in any case and with any path, without looking for the file.
bool isPgp(std::string_view program)
{
    const std::string base = toLower(baseName(unquote(program)));
    return base == "pgp.exe" || base == "pgp";
}

// Removes each -z operand from args and returns the phrase of the last one. "-zabc" and "-z"
// followed by "abc" give the same phrase; a final "-z" alone gives an empty phrase, which differs
// from no result at all.
std::optional<std::string> takePassPhrase(std::vector<std::string> &args)
{
    std::optional<std::string> pass;
    for (std::size_t i = 0; i < args.size();) {
        // This refers into args, so the phrase is copied out before erase moves the elements.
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
            // The next argument now stands at i, so i must not advance.
            continue;
        }
        ++i;
    }
    return pass;
}

// Works on the unsplit line, unlike takePassPhrase, because the caller needs the exact range of
// each operand to cut it out.
std::vector<PassOperand> findPassOperands(std::string_view line)
{
    std::vector<PassOperand> out;
    std::size_t pos = 0;
    while (auto w = nextWord(line, pos)) {
        pos = w->end;
        const std::string &t = w->text;
        if (t.size() < 2 || t[0] != '-' || (t[1] != 'z' && t[1] != 'Z'))
            continue;
        PassOperand op;
        op.begin = w->begin;
        op.end = w->end;
        op.letter = t[1];
        // The first two characters as written differ from the unquoted ones when a quote stands
        // before or between "-" and the letter.
        if (line.substr(w->begin, 2) != t.substr(0, 2)) {
            // Quotes inside the option itself ("-z"): as the program splits it.
            if (t.size() > 2) {
                op.hasValue = true;
                op.phrase = t.substr(2);
            } else if (auto value = nextWord(line, w->end)) {
                op.hasValue = true;
                op.phrase = std::move(value->text);
                op.end = value->end;
            }
        } else {
            // The value either follows directly or, when the option stands alone, after blanks. If
            // none follows, op.end keeps the end of the option.
            std::size_t at = w->begin + 2;
            if (at == w->end)
                while (at < line.size() && isBlank(line[at]))
                    ++at;
            op.hasValue = at < line.size();
            if (!op.hasValue) {
            } else if (line[at] == '"') {
                op.end = quotedOperandEnd(line, at);
                // The closing quote must be a different one from the opening. For -z"a b" at is 2
                // and op.end 7, so 7 - 2 - 2 = 3 characters remain; without the closing quote
                // op.end is 6 and 6 - 2 - 1 gives the same 3.
                const bool closed = op.end - 1 > at && line[op.end - 1] == '"';
                op.phrase = std::string(line.substr(at + 1, op.end - at - (closed ? 2 : 1)));
            } else if (at < w->end) {
                op.phrase = t.substr(2);
            } else {
                // at stands on a character that is not blank, so a word is certain to be found.
                auto value = nextWord(line, at);
                op.phrase = std::move(value->text);
                op.end = value->end;
            }
        }
        // Continues behind the value, so that a phrase which itself looks like -z is not read as
        // another option.
        pos = op.end;
        out.push_back(std::move(op));
    }
    return out;
}

StrippedTail stripPassPhrase(std::string_view tail)
{
    StrippedTail out;
    std::string text(tail);
    auto operands = findPassOperands(tail);
    // Cut from the back so earlier positions stay valid; the blanks before an
    // operand go with it.
    for (auto it = operands.rbegin(); it != operands.rend(); ++it) {
        std::size_t from = it->begin;
        while (from > 0 && isBlank(tail[from - 1]))
            --from;
        text.erase(from, it->end - from);
    }
    // With several operands the last phrase counts, as in takePassPhrase.
    if (!operands.empty())
        out.passPhrase = std::move(operands.back().phrase);
    // explicit_bzero is used because a plain memset on memory about to be freed may be optimised
    // away.
    for (auto &op : operands)
        if (!op.phrase.empty())
            ::explicit_bzero(op.phrase.data(), op.phrase.size());
    out.tail = std::move(text);
    return out;
}

SplitRedirection splitRedirection(std::string_view line, const FileTest &exists)
{
    SplitRedirection out;
    out.text = std::string(line);
    const auto words = rawWords(line);
    // A command, the operator and one target are the least that counts. The operator must stand
    // alone as the last word but one, so "dir >x" is left as plain text.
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
        // Tries runs of words before the operator; the first existing name found from each start
        // has its characters marked.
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
    // In echo "a > b" one quote comes before the operator, so the line is returned whole.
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
    // The blank before the operator stays: "echo hi > x" leaves "echo hi ".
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
        // The text as written goes first, since a quote may be part of a real name.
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
    // Nothing was found: native stays empty to show it, and the first word serves as the program
    // name.
    out.program = unquote(line.substr(words[0].begin, words[0].end - words[0].begin));
    const std::size_t first = words.size() > 1 ? words[1].begin : line.size();
    out.tail = std::string(line.substr(first));
    return out;
}

// Returns the native path, or an empty string. A name without a dot is tried as it stands, then
// with .com, .exe and .bat in that order, so "pgp" finds pgp.com before pgp.exe.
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
        // Here the name is used as given, without added extensions, and the file must be
        // executable, which the lookup through dosfs does not ask for.
        const std::string native = std::string(dir) + "/" + std::string(dosName);
        if (isRegularFile(native) && ::access(native.c_str(), X_OK) == 0)
            return native;
    }
    return {};
}

// Any path before the name is ignored, as are quotes and case.
bool isCommandCom(std::string_view program)
{
    const std::string base = toLower(baseName(unquote(program)));
    return base == "command.com" || base == "command";
}

// Looks at the ending alone, so a path may precede it and the file need not exist.
bool isBatch(std::string_view name)
{
    const std::string l = toLower(unquote(name));
    return l.size() >= 4 && l.compare(l.size() - 4, 4, ".bat") == 0;
}

} // namespace platform::doswindow

/*
 * Sorts one batch line into a kind with its operands, without running anything. The line end,
 * leading blanks and "@" go first, then the command word is split off in lower case. Drive
 * changes, rem and echo are settled early, because their text is not searched for file names; the
 * other commands first pass through splitRedirection with the file test. What matches no built-in
 * command becomes a Program.
 */
#include "platform/doswindow/batchline.h"

#include "platform/base/text.h"

#include <algorithm>
#include <cctype>

namespace platform::doswindow {

namespace {

using text::toLower;
using text::trim;

// The operand of a command taking one name: the whole rest (a name may hold
// blanks), with surrounding quotes removed when the text as written is not a file.
std::string oneName(std::string_view rest, const FileTest &exists)
{
    // Quotes go as one outer pair, so quotes inside the name survive. Without a file test the pair
    // is removed whenever it is there.
    std::string name(trim(rest));
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"' && !(exists && exists(name)))
        name = name.substr(1, name.size() - 2);
    return name;
}

} // namespace

BatchLine parseBatchLine(std::string_view raw, const FileTest &exists)
{
    BatchLine out;
    std::string_view s = raw;
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    auto skipBlanks = [&] {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
            s.remove_prefix(1);
    };
    skipBlanks();
    while (!s.empty() && s.front() == '@') {
        out.quiet = true;
        s.remove_prefix(1);
        skipBlanks();
    }
    // Set before the empty test, so a blank line has it too and keeps the kind Empty. "@ @echo hi"
    // gives "echo hi" with quiet set.
    out.line = std::string(s);
    if (trim(s).empty())
        return out;

    // The command word ends at a blank; "cd\" and "cd.." as DOS allowed.
    std::size_t end = 0;
    while (end < s.size() && s[end] != ' ' && s[end] != '\t')
        ++end;
    std::string word = toLower(s.substr(0, end));
    std::string_view rest = s.substr(end);
    // "cd..\pgp" has no blank after the command, so the word is cut after two letters and the path
    // goes to rest.
    if (word.size() > 2 && word.compare(0, 2, "cd") == 0 && (word[2] == '\\' || word[2] == '.')) {
        rest = s.substr(2);
        word = "cd";
    }
    if (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
        rest.remove_prefix(1); // the one separating blank; echo keeps the others

    // "a:" alone changes the drive; with anything but blanks after it the line goes on to the
    // tests below.
    if (word.size() == 2 && word[1] == ':' && std::isalpha(static_cast<unsigned char>(word[0])) &&
        trim(rest).empty()) {
        out.kind = BatchLine::Drive;
        out.drive = text::toUpper(word[0]);
        return out;
    }
    if (word == "rem") {
        out.kind = BatchLine::Remark;
        return out;
    }
    if (word == "echo") {
        const SplitRedirection split = splitRedirection(rest);
        out.redirection = split.redirection;
        const std::string arg = toLower(trim(split.text));
        // With a redirection, "on" and "off" are plain text: "echo off > a.txt" becomes an Echo of
        // "off " to that file.
        if (arg == "off" && !out.redirection)
            out.kind = BatchLine::EchoOff;
        else if (arg == "on" && !out.redirection)
            out.kind = BatchLine::EchoOn;
        else if (arg.empty())
            out.kind = BatchLine::EchoState;
        else {
            out.kind = BatchLine::Echo;
            out.text = split.text;
        }
        return out;
    }
    if (word == "echo.") {
        const SplitRedirection split = splitRedirection(rest);
        out.kind = BatchLine::Echo;
        out.redirection = split.redirection;
        return out;
    }

    // The whole line is passed, not rest, so that the file test can see names that begin with the
    // command word. body then starts where s does, and the offset end fits both.
    const SplitRedirection split = splitRedirection(s, exists);
    out.redirection = split.redirection;
    std::string_view body = split.text;
    // The rest of the command without the redirection.
    std::string_view restBody = body.size() > end ? body.substr(end) : std::string_view();
    // In "cd\pgp" end is 6, behind the path, so the operand is taken from offset 2.
    if (word == "cd" && s.size() > 2 && (s[2] == '\\' || s[2] == '.'))
        restBody = body.substr(2);

    if (word == "cls") {
        out.kind = BatchLine::Cls;
    } else if (word == "pause") {
        out.kind = BatchLine::Pause;
    } else if (word == "cd" || word == "chdir") {
        out.kind = BatchLine::Cd;
        out.text = oneName(restBody, exists);
    } else if (word == "del" || word == "erase") {
        out.kind = BatchLine::Del;
        out.text = oneName(restBody, exists);
    } else if (word == "ren" || word == "rename") {
        out.kind = BatchLine::Ren;
        const auto names = splitTail(restBody);
        // With any other number of names, text and target stay empty, which tells the caller that
        // an operand is missing or extra.
        if (names.size() == 2) {
            out.text = names[0];
            out.target = names[1];
        }
    } else if (isCommandCom(word)) {
        // Operands of command.com are not split off; they remain in line.
        out.kind = BatchLine::Shell;
    } else {
        out.kind = BatchLine::Program;
        out.text = trim(body);
    }
    return out;
}

} // namespace platform::doswindow

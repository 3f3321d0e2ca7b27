// DOS command lines as command.com and DOS programs of the time read them:
// the command tail split into words, the program named by a line, the
// redirection at the end of a batch line, and the pass phrase of a -z operand.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::doswindow {

// A DOS program splits its command tail at blanks; double quotes group words
// and are removed.
std::vector<std::string> splitTail(std::string_view tail);

// Answers whether a DOS path names an existing file or directory.
using FileTest = std::function<bool(std::string_view dosPath)>;

// splitTail, except that blank-separated words that, as written, name an existing
// file or directory stay one argument (the longest such run): the system writes
// paths unquoted, and names here may hold blanks and quotes.
std::vector<std::string> splitArguments(std::string_view tail, const FileTest &exists);

// Blank-separated pieces of a line as written (quotes kept), with positions.
struct RawWord {
    std::size_t begin = 0, end = 0; // [begin, end) in the line
};
std::vector<RawWord> rawWords(std::string_view line);

// True when the base name of `program` is pgp.exe or pgp (any case).
bool isPgp(std::string_view program);

// Removes a "-z <pass>" or "-z<pass>" operand from already split arguments and
// returns the pass phrase (the last one when there are several).
std::optional<std::string> takePassPhrase(std::vector<std::string> &args);

// The same on a command tail as written: the text without the operand (and the
// blank before it) and the pass phrase. Used to keep the phrase out of any
// command line handed on.
struct StrippedTail {
    std::string tail;
    std::optional<std::string> passPhrase;
};
StrippedTail stripPassPhrase(std::string_view tail);

// A -z operand in a command line as written: [begin, end) holds the option and
// its pass phrase. A quoted phrase may hold quotes and blanks: it ends at the first
// quote after which the line ends or goes on with a further option and quotes that
// pair up. A "-z" with nothing after it has no value. The log mask and the removal
// of the phrase from a command line both read operands through this one function,
// so they can never disagree about where a phrase ends.
struct PassOperand {
    std::size_t begin = 0, end = 0;
    char letter = 'z'; // as written: 'z' or 'Z'
    bool hasValue = false;
    std::string phrase;
};
std::vector<PassOperand> findPassOperands(std::string_view line);

// A trailing "> target" or ">> target" of a batch line: the two last words,
// the operator standing alone and outside quotes. `text` is the line before the
// operator (its blanks kept, as DOS echo keeps them). A suffix of the line that
// names an existing file (a file name holding " > ") is not a redirection.
struct Redirection {
    std::string target;
    bool append = false;
};
struct SplitRedirection {
    std::string text;
    std::optional<Redirection> redirection;
};
SplitRedirection splitRedirection(std::string_view line, const FileTest &exists = {});

// The program of a command line: the shortest run of leading blank-separated
// words that names an existing file (so a directory holding blanks still works),
// else the first word with its quotes removed. `tail` is the rest of the line.
struct ProgramPart {
    std::string program;  // as written (DOS name)
    std::string native;   // the file found, empty when none
    std::string tail;     // after the program, leading blank kept out
};
// `find` answers the native file for a DOS program name, or "" when none.
using ProgramFinder = std::function<std::string(std::string_view dosName)>;
ProgramPart splitProgram(std::string_view line, const ProgramFinder &find);

// The finder used for real: DOS paths through dosfs; a bare name in the current
// directory, then on PATH; without an extension .com, .exe and .bat are tried too.
std::string findProgram(std::string_view dosName);

// True for "command.com" and "command" with or without a path (any case).
bool isCommandCom(std::string_view program);

// True when the file name ends in ".bat" (any case).
bool isBatch(std::string_view name);

} // namespace platform::doswindow

/*
 * Turns text and argument lists into the values and file names that desktop entries need. An Exec
 * line passes through two layers: each argument is quoted on its own, then the joined line is
 * escaped as a string value. Nothing here keeps state or touches the disk.
 */
#include "platform/progman/desktopentry.h"

#include <cctype>

namespace platform::progman {

namespace {

bool needsQuotes(std::string_view arg)
{
    // Unquoted, an empty argument would vanish between two blanks.
    if (arg.empty())
        return true;
    return arg.find_first_of(" \t\n\"'\\><~|&;$*?#()`") != std::string_view::npos;
}

std::string quoteArgument(std::string_view arg)
{
    std::string out;
    const bool quote = needsQuotes(arg);
    if (quote)
        out += '"';
    for (char c : arg) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\'))
            out += '\\';
        out += c;
        if (c == '%')
            out += '%';
    }
    if (quote)
        out += '"';
    return out;
}

} // namespace

std::string stringValue(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

std::string execValue(const std::vector<std::string> &argv)
{
    std::string line;
    if (!argv.empty() && argv.front().find('%') != std::string::npos)
        line = "env ";
    for (std::size_t i = 0; i < argv.size(); ++i) {
        if (i)
            line += ' ';
        line += quoteArgument(argv[i]);
    }
    // Escaping comes last and doubles the backslashes that quoting put in: the argument a$b is
    // quoted as "a\$b" and leaves here as "a\\$b".
    return stringValue(line);
}

std::string fileId(std::string_view text)
{
    std::string out;
    for (char c : text) {
        // isalnum and tolower are undefined for negative values, which a plain char can hold.
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u))
            out += static_cast<char>(std::tolower(u));
        else if (!out.empty() && out.back() != '-')
            out += '-';
    }
    // A run of other characters gave one '-', and none at the start; this drops the one left at
    // the end.
    while (!out.empty() && out.back() == '-')
        out.pop_back();
    return out.empty() ? "item" : out;
}

} // namespace platform::progman

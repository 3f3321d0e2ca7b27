// PGP's configuration text: finding a parameter's value and rewriting its line.
// Pure functions over text whose DOS line ends have been undone.
#include "kitcore.h"

namespace kit {

namespace {

bool isComment(std::string_view line)
{
    std::size_t i = line.find_first_not_of(" \t");
    return i != std::string_view::npos && line[i] == '#';
}

// The parameter a line sets: the text before its '=' (or the whole line), trimmed.
std::string_view keyOf(std::string_view line)
{
    std::string_view key = line.substr(0, line.find('='));
    std::size_t b = key.find_first_not_of(" \t");
    if (b == std::string_view::npos)
        return {};
    std::size_t e = key.find_last_not_of(" \t");
    return key.substr(b, e - b + 1);
}

} // namespace

std::optional<std::string> findParam(std::string_view text, std::string_view name)
{
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        std::size_t eq = line.find('=');
        // Only a line that sets this very parameter counts: a name that merely occurs
        // inside another line (a path holding "tmp", a comment) is not its setting.
        if (eq == std::string_view::npos || isComment(line) || !equalNoCase(keyOf(line), name))
            continue;
        std::string_view value = line.substr(eq + 1);
        while (!value.empty() && value.front() == ' ')
            value.remove_prefix(1);
        if (!value.empty() && value.back() == '"')
            value.remove_suffix(1);
        if (!value.empty() && value.front() == '"')
            value.remove_prefix(1);
        return std::string(value);
    }
    return std::nullopt;
}

std::string rewriteParam(std::string_view text, std::string_view name, std::string_view value,
                         bool quoted)
{
    std::string newLine(name);
    newLine += quoted ? " = \"" : " = ";
    newLine += value;
    if (quoted)
        newLine += '"';

    std::string out;
    out.reserve(text.size() + newLine.size() + 2);
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        const bool terminated = end != std::string_view::npos;
        if (!terminated)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = terminated ? end + 1 : end;
        if (!isComment(line) && equalNoCase(keyOf(line), name)) {
            out += newLine;
            out += '\n';
            out.append(text.substr(pos));
            return out;
        }
        // Every line is ended, a last comment line too, so that an appended
        // parameter never lands inside a comment.
        out.append(line);
        out += '\n';
    }
    out += newLine;
    if (quoted)
        out += '\n';
    return out;
}

} // namespace kit

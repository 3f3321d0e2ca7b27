// Small text helpers with DOS rules: ASCII case only (names compare the same
// whatever the locale), blanks are space and tab, text mode ends lines with CR LF.
// Header-only and free of Qt, so code built without the platform can use it too.
#pragma once

#include <string>
#include <string_view>

namespace platform::text {

constexpr bool isBlank(char c) { return c == ' ' || c == '\t'; }

constexpr char toLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
constexpr char toUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

inline std::string toLower(std::string_view s)
{
    std::string out(s);
    for (char &c : out)
        c = toLower(c);
    return out;
}

inline std::string toUpper(std::string_view s)
{
    std::string out(s);
    for (char &c : out)
        c = toUpper(c);
    return out;
}

constexpr bool equalNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (toLower(a[i]) != toLower(b[i]))
            return false;
    return true;
}

// `s` without leading and trailing characters out of `blanks`.
constexpr std::string_view trim(std::string_view s, std::string_view blanks = " \t")
{
    const auto b = s.find_first_not_of(blanks);
    if (b == std::string_view::npos)
        return {};
    return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

// LF line ends written as DOS text mode writes them: CR LF.
inline std::string toDosText(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// DOS text mode read back: the CR of each CR LF dropped, a lone CR kept.
inline std::string fromDosText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out += text[i];
    }
    return out;
}

} // namespace platform::text

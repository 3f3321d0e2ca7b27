/*
 * Fills one map of settings, keyed by lower-case name, from a file's text and from overrides, and
 * answers typed lookups from it. Whatever is stored later under a name replaces the earlier value,
 * so overrides have to come after the file is loaded. Lookups give the caller's default when a
 * name is missing or, for flags and numbers, when its value can't be understood.
 */
#include "config.h"

#include "util.h"

#include <cstdlib>

namespace pgp {

void Config::load(const std::string &pgpDir)
{
    // The first file that can be read wins; the two are not merged.
    for (const char *name : {"pgp.ini", "config.txt"}) {
        std::string p = pgpDir + "/" + name;
        if (auto text = readFile(p)) {
            path_ = p;
            parse(*text);
            return;
        }
    }
}

void Config::parse(std::string_view text)
{
    std::size_t pos = 0;
    while (pos <= text.size()) {
        auto nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        // A word beginning with '#' ends the useful part of the line.
        std::string useful;
        // So "a #b" is cut to "a " while "a#b" stays whole; quotes give no protection.
        bool inWordStart = true;
        for (char c : line) {
            if (c == '#' && inWordStart)
                break;
            inWordStart = c == ' ' || c == '\t';
            useful += c;
        }
        auto eq = useful.find('=');
        std::string name = trim(eq == std::string::npos ? useful : useful.substr(0, eq));
        if (name.empty())
            continue;
        // A name alone on its line switches a flag on.
        std::string value = eq == std::string::npos ? "on" : trim(useful.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        values_[toLower(name)] = value;
    }
}

void Config::override(const std::map<std::string, std::string> &settings)
{
    for (const auto &[k, v] : settings)
        values_[toLower(k)] = v;
}

std::string Config::get(std::string_view name, std::string_view fallback) const
{
    auto it = values_.find(toLower(name));
    return it == values_.end() ? std::string(fallback) : it->second;
}

bool Config::flag(std::string_view name, bool fallback) const
{
    auto it = values_.find(toLower(name));
    if (it == values_.end())
        return fallback;
    std::string v = toLower(it->second);
    if (v == "on" || v == "yes" || v == "true" || v == "1")
        return true;
    if (v == "off" || v == "no" || v == "false" || v == "0")
        return false;
    return fallback;
}

long Config::number(std::string_view name, long fallback) const
{
    auto it = values_.find(toLower(name));
    if (it == values_.end() || it->second.empty())
        return fallback;
    char *end = nullptr;
    long v = std::strtol(it->second.c_str(), &end, 10);
    // Digits at the front are enough: "720 lines" gives 720, "lines" gives the fallback.
    return end == it->second.c_str() ? fallback : v;
}

} // namespace pgp

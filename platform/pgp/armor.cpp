/*
 * Cuts an armoured text into numbered parts with a limited number of body lines, and puts such a
 * set back together. Splitting happens purely in memory and leaves the writing to the caller,
 * while joining gets the text of part 1 and reads the later parts from disk. Both directions build
 * file names with the same helper and depend on the same ", PART nn/nn" tag in the BEGIN line, so
 * a change to either must be made on both sides.
 */
#include "armor.h"

#include "util.h"

#include <rnp/rnp.h>
#include <rnp/rnp_err.h>

#include <cstdio>

namespace pgp {

namespace {

// Takes LF and CR LF alike, and a final line end adds no empty line: "a\r\nb\n" gives "a" and "b".
std::vector<std::string> lines(std::string_view t)
{
    std::vector<std::string> out;
    std::size_t p = 0;
    while (p < t.size()) {
        auto nl = t.find('\n', p);
        std::size_t e = nl == std::string_view::npos ? t.size() : nl;
        std::string l(t.substr(p, e - p));
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        out.push_back(l);
        p = e + 1;
    }
    return out;
}

std::string twoDigits(int n)
{
    char b[16];
    std::snprintf(b, sizeof b, "%02d", n);
    return b;
}

} // namespace

// Index 3 gives ".as3" and index 12 gives ".a12", so the extension keeps three characters up to
// part 99.
std::string partName(const std::string &ascPath, int index)
{
    std::string ext = index < 10 ? ".as" + std::to_string(index) : ".a" + std::to_string(index);
    return forceExtension(ascPath, ext);
}

std::vector<ArmorPart> splitArmor(const std::string &path, std::string_view armored, long armorLines)
{
    auto ls = lines(armored);
    // This counts the BEGIN, header and END lines too, so it is only a quick way out. With
    // armorLines 720, a 720-line body passes here but still comes back whole from the count test
    // below.
    if (armorLines <= 0 || static_cast<long>(ls.size()) <= armorLines || ls.empty())
        return {ArmorPart{path, std::string(armored)}};
    const std::string nl = "\r\n";
    // BEGIN line, headers up to the blank line, body, END line.
    std::string begin = ls.front();
    std::string type = begin.substr(0, begin.size() >= 5 ? begin.size() - 5 : 0); // "-----BEGIN PGP MESSAGE"
    // "-----BEGIN PGP MESSAGE-----" ends up as "PGP MESSAGE".
    type = type.substr(type.find("BEGIN ") == std::string::npos ? 0 : type.find("BEGIN ") + 6);
    std::size_t i = 1;
    std::vector<std::string> headers;
    while (i < ls.size() && !ls[i].empty())
        headers.push_back(ls[i++]);
    ++i;
    std::vector<std::string> body;
    for (; i < ls.size(); ++i) {
        if (ls[i].rfind("-----END", 0) == 0)
            break;
        body.push_back(ls[i]);
    }
    std::size_t per = static_cast<std::size_t>(armorLines);
    // Rounds up: 1500 body lines at 720 each give 2219 / 720 = 3 parts, of 720, 720 and 60 lines.
    int count = static_cast<int>((body.size() + per - 1) / per);
    if (count <= 1)
        return {ArmorPart{path, std::string(armored)}};
    std::vector<ArmorPart> parts;
    for (int k = 0; k < count; ++k) {
        std::string tag = ", PART " + twoDigits(k + 1) + "/" + twoDigits(count);
        std::string t = "-----BEGIN " + type + tag + "-----" + nl;
        if (k == 0)
            for (const auto &h : headers)
                t += h + nl;
        // Later parts carry no headers but still need this blank line, because joining skips
        // everything up to the first blank line before it takes the body.
        t += nl;
        for (std::size_t j = k * per; j < std::min(body.size(), (k + 1) * per); ++j)
            t += body[j] + nl;
        t += "-----END " + type + tag + "-----" + nl;
        parts.push_back(ArmorPart{partName(path, k + 1), t});
    }
    return parts;
}

std::optional<std::string> joinArmorParts(const std::string &path, std::string_view text, std::string &error)
{
    auto ls = lines(text);
    std::size_t b = 0;
    while (b < ls.size() && ls[b].rfind("-----BEGIN PGP ", 0) != 0)
        ++b;
    if (b == ls.size())
        return std::nullopt;
    auto pos = ls[b].find(", PART 01/");
    if (pos == std::string::npos)
        return std::nullopt;
    // The 10 is the length of ", PART 01/"; atoi stops at the dashes, so "03-----" gives 3.
    int count = std::atoi(ls[b].c_str() + pos + 10);
    std::string type = ls[b].substr(11, pos - 11); // after "-----BEGIN "
    std::string out = "-----BEGIN " + type + "-----\r\n";
    // Collects one part's body from the line after BEGIN up to its END line. Headers and their
    // blank separator are kept for part 1 only, so the joined text has a single header block.
    auto bodyOf = [&](const std::vector<std::string> &pl, std::size_t start, bool withHeaders) {
        std::size_t i = start + 1;
        std::string hs;
        while (i < pl.size() && !pl[i].empty())
            hs += pl[i++] + "\r\n";
        ++i;
        std::string body;
        for (; i < pl.size() && pl[i].rfind("-----END", 0) != 0; ++i)
            body += pl[i] + "\r\n";
        return (withHeaders ? hs + "\r\n" : std::string()) + body;
    };
    out += bodyOf(ls, b, true);
    for (int k = 2; k <= count; ++k) {
        std::string name = partName(path, k);
        auto t = readFile(name);
        if (!t) {
            error = "Can't find part " + std::to_string(k) + " of the armored message: '" + name + "'";
            return std::nullopt;
        }
        auto pl = lines(*t);
        std::size_t s = 0;
        while (s < pl.size() && pl[s].rfind("-----BEGIN PGP ", 0) != 0)
            ++s;
        if (s == pl.size()) {
            error = "'" + name + "' is not a part of the armored message.";
            return std::nullopt;
        }
        out += bodyOf(pl, s, false);
    }
    out += "-----END " + type + "-----\r\n";
    return out;
}

std::string dearmor(std::string_view text)
{
    rnp_input_t in = nullptr;
    rnp_output_t out = nullptr;
    rnp_input_from_memory(&in, reinterpret_cast<const uint8_t *>(text.data()), text.size(), false);
    rnp_output_to_memory(&out, 0);
    std::string r;
    if (rnp_dearmor(in, out) == RNP_SUCCESS) {
        uint8_t *buf = nullptr;
        size_t len = 0;
        // The buffer still belongs to `out` (no copy asked for), so it is copied into the string
        // before the output is destroyed.
        if (rnp_output_memory_get_buf(out, &buf, &len, false) == RNP_SUCCESS)
            r.assign(reinterpret_cast<char *>(buf), len);
    }
    rnp_input_destroy(in);
    rnp_output_destroy(out);
    return r;
}

} // namespace pgp

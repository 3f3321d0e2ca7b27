/*
 * Packs a launch request into one byte string and unpacks it again. encodeRequest writes fields
 * one after another through put, and decodeRequest consumes them from the front in whatever order
 * they come. One malformed field rejects the whole request, while an absent optional field keeps
 * its default; of a repeated key the last value counts.
 */
#include "platform/doswindow/channel.h"

#include <charconv>

namespace platform::doswindow {

namespace {

void put(std::string &out, std::string_view key, std::string_view value)
{
    out += key;
    out += ':';
    out += std::to_string(value.size());
    out += ':';
    out += value;
}

} // namespace

std::string encodeRequest(const LaunchRequest &r)
{
    std::string out;
    put(out, "cmd", r.commandLine);
    put(out, "drive", std::string_view(&r.drive, 1));
    put(out, "dir", r.directory);
    put(out, "show", std::to_string(r.showCmd));
    put(out, "title", r.title);
    put(out, "close", r.closeOnExit ? "1" : "0");
    // An absent phrase writes no field, while an empty one writes "pass:0:", so the reader can
    // tell them apart.
    if (r.passPhrase)
        put(out, "pass", *r.passPhrase);
    return out;
}

std::optional<LaunchRequest> decodeRequest(std::string_view data)
{
    LaunchRequest r;
    bool haveCmd = false;
    while (!data.empty()) {
        const auto c1 = data.find(':');
        if (c1 == std::string_view::npos)
            return std::nullopt;
        const std::string_view key = data.substr(0, c1);
        const auto c2 = data.find(':', c1 + 1);
        if (c2 == std::string_view::npos)
            return std::nullopt;
        std::size_t len = 0;
        const char *first = data.data() + c1 + 1, *last = data.data() + c2;
        // The digits must fill the space between the colons: "", "1x" and "-1" are all refused.
        if (auto [p, ec] = std::from_chars(first, last, len); ec != std::errc() || p != last)
            return std::nullopt;
        // c2 lies inside data, so the subtraction cannot wrap, whereas c2 + 1 + len could overflow
        // for a huge length.
        if (len > data.size() - c2 - 1)
            return std::nullopt;
        const std::string_view value = data.substr(c2 + 1, len);
        // For "drive:1:C" c1 is 5 and c2 is 7, so 9 bytes go. key and value view the caller's
        // bytes and stay valid.
        data.remove_prefix(c2 + 1 + len);
        if (key == "cmd") {
            r.commandLine = value;
            haveCmd = true;
        } else if (key == "drive") {
            if (value.size() != 1)
                return std::nullopt;
            r.drive = value[0];
        } else if (key == "dir") {
            r.directory = value;
        } else if (key == "show") {
            int show = 0;
            if (auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), show);
                ec != std::errc() || p != value.data() + value.size())
                return std::nullopt;
            r.showCmd = show;
        } else if (key == "title") {
            r.title = value;
        } else if (key == "close") {
            r.closeOnExit = value == "1";
        } else if (key == "pass") {
            r.passPhrase = std::string(value);
        } // unknown keys are skipped, so both sides can grow
    }
    // The field must be there but may be empty; empty input fails here.
    if (!haveCmd)
        return std::nullopt;
    return r;
}

} // namespace platform::doswindow

#include "KeyStamp.h"

#include "vellkit.h"

#include "platform/dosfs/dosfs.h"

#include <array>
#include <cstdlib>
#include <sys/stat.h>

namespace {

// "\"c:\\pgp\\pubring.pgp\" [Default setting]" -> c:\pgp\pubring.pgp. Without a
// readable configuration file the kit gives no value: PGP then uses its defaults.
std::string configuredPath(const char *name, const char *fallback)
{
    std::array<char, 256> value{};
    _GetPGPParam(name, value.data(), 1);
    std::string text = value.data();
    if (text.empty()) {
        const char *env = std::getenv("PGPPATH");
        text = env ? platform::dosfs::dosPathFromEnv(env) : std::string();
        if (!text.empty() && text.back() != '\\' && text.back() != '/')
            text += '\\';
        return text + fallback;
    }
    const std::string marker = " [Default setting]";
    if (text.size() >= marker.size() && text.compare(text.size() - marker.size(), marker.size(), marker) == 0)
        text.erase(text.size() - marker.size());
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return text;
}

FileStamp stampOf(const std::string &native)
{
    FileStamp s;
    struct stat st {};
    if (native.empty() || ::stat(native.c_str(), &st) != 0)
        return s;
    s.exists = true;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = static_cast<uint64_t>(st.st_size);
    s.seconds = st.st_mtim.tv_sec;
    s.nanoseconds = st.st_mtim.tv_nsec;
    return s;
}

} // namespace

std::vector<std::string> keyringFiles()
{
    std::vector<std::string> out;
    for (auto [name, fallback] : {std::pair{"PubRing", "pubring.pgp"}, std::pair{"SecRing", "secring.pgp"}}) {
        const std::string dos = configuredPath(name, fallback);
        out.push_back(dos.empty() ? std::string() : platform::dosfs::toNative(dos).value_or(std::string()));
    }
    std::string trust = out.front();
    const size_t slash = trust.rfind('/');
    const size_t dot = trust.rfind('.');
    if (!trust.empty())
        trust = (dot != std::string::npos && (slash == std::string::npos || dot > slash) ? trust.substr(0, dot) : trust) + ".trs";
    out.push_back(trust);
    return out;
}

KeyStamp takeKeyStamp()
{
    KeyStamp stamp;
    for (const std::string &file : keyringFiles())
        stamp.files.push_back(stampOf(file));
    return stamp;
}

bool keyringsChanged(const KeyStamp &before, const KeyStamp &after)
{
    for (size_t i = 0; i < after.files.size(); ++i) {
        if (!after.files[i].exists)
            continue;
        if (i >= before.files.size() || !(before.files[i] == after.files[i]))
            return true;
    }
    return false;
}

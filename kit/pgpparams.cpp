// PGP's configuration file: finding it, reading one parameter, rewriting one.
#include "kitcore.h"
#include "vellkit.h"

#include "platform/base/replace.h"
#include "platform/dosfs/dosfs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace dosfs = platform::dosfs;

namespace kit {

namespace {

// Reads and changes single parameters in PGP's configuration file. Each call asks iniName anew
// which file applies, so a pgp.ini that appears later takes over from config.txt. A read falls
// back on the table of defaults when the file has no value for the name. A write strips the
// value's outer quotes, keeps the old file as a backup and then replaces the whole file with the
// rewritten text.
struct Default {
    const char *name;
    const char *text;
};

constexpr Default kDefaults[] = {
    {"MyName", "Default"},
    {"Armorlines", "720 [Default setting]"},
    {"BakRing", "\"\" [Default setting]"},
    {"Cert_Depth", "4 [Default setting]"},
    {"CharSet", "NOCONV [Default setting]"},
    {"Completes_Needed", "1 [Default setting]"},
    {"Compress", "on [Default setting]"},
    {"Interactive", "off [Default setting]"},
    {"KeepBinary", "off [Default setting]"},
    {"Language", "en [Default setting]"},
    {"Marginals_Needed", "2 [Default setting]"},
    {"NoManual", "off [Default setting]"},
    {"Pager", "\"\" [Default setting]"},
    {"PubRing", "\"%spubring.pgp\" [Default setting]"},
    {"RandSeed", "\"%srandseed.bin\" [Default setting]"},
    {"SecRing", "\"%ssecring.pgp\" [Default setting]"},
    {"ShowPass", "off [Default setting]"},
    {"TMP", "\"\" [Default setting]"},
    {"Verbose", "1 [Default setting]"},
};

std::string iniName()
{
    std::string path = pgpDirectory() + "pgp.ini";
    int fd = openDos(path, O_RDONLY);
    if (fd >= 0) {
        ::close(fd);
        return "pgp.ini";
    }
    return "config.txt";
}

} // namespace

} // namespace kit

extern "C" char *_GetPGPIniName(char *name)
{
    // The limit of 11 is the longer name, config.txt with 10 characters, plus the closing null, so
    // the caller's buffer needs 11 bytes.
    if (name)
        kit::copyOut(name, kit::iniName(), 11);
    return name;
}

extern "C" int16_t _GetPGPParam(const char *name, char *result, int16_t quoted)
{
    if (!name || !result)
        return 0;
    std::string raw;
    if (!kit::readWholeFile(kit::pgpDirectory() + kit::iniName(), raw))
        return 0;
    if (auto value = kit::findParam(platform::text::fromDosText(raw), name)) {
        if (quoted == 1) {
            // Two characters are held back for the added quotes, so a long value is cut but keeps
            // its closing quote.
            if (value->size() > kit::kMaxText - 2)
                value->resize(kit::kMaxText - 2);
            kit::copyOut(result, "\"" + *value + "\"");
        } else {
            kit::copyOut(result, *value);
        }
        return 0;
    }
    // Reached only when the file was read and gave no value. The name must match in exact case; an
    // unknown one leaves result untouched.
    for (const auto &d : kit::kDefaults) {
        if (std::strcmp(d.name, name) != 0)
            continue;
        std::string text = d.text;
        std::size_t at = text.find("%s");
        if (at != std::string::npos)
            text.replace(at, 2, kit::toLower(kit::pgpDirectory()));
        kit::copyOut(result, text);
        break;
    }
    return 0;
}

extern "C" int16_t _SetPGPParam(const char *name, char *value, int16_t quoted)
{
    if (!name || !*name || !value)
        return 0;
    // One call sets one line: a line break in the value (or the name) would
    // add settings of the caller's choosing, such as another keyring.
    if (std::strpbrk(name, "\r\n") || std::strpbrk(value, "\r\n"))
        return 1;
    std::string_view v(value);
    while (!v.empty() && v.front() == '"')
        v.remove_prefix(1);
    while (!v.empty() && v.back() == '"')
        v.remove_suffix(1);
    const std::string normalised(v);
    // Written back before the file is touched, so the caller sees the stripped text even if
    // nothing is saved. It is never longer than the input.
    kit::copyOut(value, normalised);

    const std::string file = kit::pgpDirectory() + kit::iniName();
    auto native = dosfs::toNative(file);
    if (!native)
        return 0;
    std::string raw;
    struct stat st{};
    if (::stat(native->c_str(), &st) != 0) {
        // No configuration file yet: start one holding just this parameter.
        if (errno == ENOENT)
            platform::replaceFile(*native, platform::text::toDosText(kit::rewriteParam({}, name, normalised, quoted == 1)),
                             0644);
        return 0;
    }
    if (!kit::readWholeFile(file, raw))
        return 0; // unreadable: leave it alone rather than lose it

    // Both possible names end in a three-letter extension: pgp.ini gives pgp.bak and config.txt
    // gives config.bak.
    std::string backup = file.substr(0, file.size() - 3) + "bak";
    // The earlier backup goes first because link fails on a name that exists. Without a hard link,
    // the bytes already read are written as a copy.
    if (auto nativeBackup = dosfs::toNative(backup)) {
        ::unlink(nativeBackup->c_str());
        if (::link(native->c_str(), nativeBackup->c_str()) != 0)
            platform::replaceFile(*nativeBackup, raw, st.st_mode & 07777);
    }
    const std::string text = kit::rewriteParam(platform::text::fromDosText(raw), name, normalised, quoted == 1);
    platform::replaceFile(*native, platform::text::toDosText(text), st.st_mode & 07777);
    return 0;
}

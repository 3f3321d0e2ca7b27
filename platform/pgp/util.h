// Small helpers of the PGP engine: strings, paths, files written atomically.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pgp {

std::string toLower(std::string_view s);
bool containsNoCase(std::string_view haystack, std::string_view needle);
std::string trim(std::string_view s);
std::string hexUpper(const uint8_t *data, std::size_t len);
std::vector<uint8_t> fromHex(std::string_view hex);

// "1996/03/04" for an epoch time (UTC).
std::string pgpDate(uint32_t t);
// "1996/03/04 12:00 GMT"
std::string pgpDateTime(uint32_t t);

// Paths (native, '/' separators).
std::string baseName(std::string_view path);
std::string dirName(std::string_view path);          // "." when none
bool hasExtension(std::string_view path);           // an extension on the last component
std::string stripExtension(std::string_view path);  // "a/b.txt" -> "a/b"
std::string forceExtension(std::string_view path, std::string_view ext); // ext with dot
std::string defaultExtension(std::string_view path, std::string_view ext);

// An operand or setting that names a file: a DOS path (drive letter or backslash)
// goes through the drive map, anything else is native.
std::string nativePath(std::string_view operand);

// The armoured part of a text: from its first "-----BEGIN PGP " line to the end of
// its last "-----END PGP " line (mail text around it, a trailing NUL, are dropped).
std::string armoredPart(std::string_view text);

bool fileExists(const std::string &path);
// Both name one existing file, however each is spelt (relative, doubled slashes, links).
bool sameFile(const std::string &a, const std::string &b);
std::optional<std::string> readFile(const std::string &path);
// Writes the whole file through a temp file and a rename.
bool writeFileAtomic(const std::string &path, std::string_view data, unsigned mode = 0644);
// Overwrites a file's bytes, syncs, then removes it.
bool wipeFile(const std::string &path);

// A new output file that appears under its name only when commit() is called;
// otherwise it is wiped on destruction. It has no name of its own meanwhile
// (O_TMPFILE); where the file system has none, a named temp that a fatal
// signal wipes and removes.
class OutputFile {
public:
    explicit OutputFile(std::string finalPath, unsigned mode = 0644);
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;
    bool ok() const { return fd_ >= 0; }
    bool write(const void *data, std::size_t len);
    bool truncate();            // start over (a retried operation)
    // Rename into place; `sync` first writes the data to disk (keyrings and other
    // state; messages are left to the page cache, as other tools do).
    bool commit(bool sync = true);
    bool commitAs(const std::string &path, bool sync = true);
    void discard();
    std::optional<std::string> contents() const; // what was written so far
    const std::string &finalPath() const { return final_; }
    int fd() const { return fd_; }
    bool failed() const { return failed_; }
private:
    bool linkAs(const std::string &path);
    std::string final_, temp_; // temp_: the named temp, when there is one
    int fd_ = -1;
    bool failed_ = false;
};

} // namespace pgp

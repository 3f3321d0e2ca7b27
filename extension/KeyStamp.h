// What tells whether a PGP command changed the keyrings: size, inode and time to
// the nanosecond of the rings PGP uses and of their trust file (DOS times step by
// two seconds and miss a quick Disable).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FileStamp {
    bool exists = false;
    uint64_t device = 0, inode = 0, size = 0;
    int64_t seconds = 0, nanoseconds = 0;
    bool operator==(const FileStamp &) const = default;
};

struct KeyStamp {
    std::vector<FileStamp> files;
    bool operator==(const KeyStamp &) const = default;
};

// The native paths of PubRing, SecRing (as the configuration names them, else the
// defaults in the PGP directory) and the public ring's trust file.
std::vector<std::string> keyringFiles();
KeyStamp takeKeyStamp();
// Changed when a file that can be read now differs from the stamp; a file that
// cannot be read now counts as unchanged.
bool keyringsChanged(const KeyStamp &before, const KeyStamp &after);

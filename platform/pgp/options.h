// The command line as PGP 2.x read it: one switch word of option letters,
// -z / -u / -o with their values, +name=value settings, and operands.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pgp {

struct Options {
    // File command letters.
    bool encrypt = false;     // e
    bool sign = false;        // s
    bool conventional = false;// c
    bool armor = false;       // a
    bool textMode = false;    // t
    bool more = false;        // m: eyes only when encrypting, else display through the pager
    bool wipe = false;        // w
    bool detach = false;      // b
    bool keepSig = false;     // d
    bool preserveName = false;// p
    bool help = false;        // h
    // Key commands: the letters after 'k' ("v", "vv", "vc", "c", "g", "a", "s", "e",
    // "x", "xa", "r", "rs", "d"); empty when not a key command.
    bool keyCommand = false;
    std::string keyLetters;

    std::optional<std::string> passPhrase; // -z
    std::optional<std::string> signer;     // -u
    std::optional<std::string> outFile;    // -o
    std::map<std::string, std::string> settings; // +name=value, names lower case
    std::vector<std::string> operands;
};

struct ParseResult {
    Options options;
    std::string error; // empty on success
};

ParseResult parseOptions(const std::vector<std::string> &args);

} // namespace pgp

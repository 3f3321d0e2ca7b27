// Armoured output split into parts (.as1, .as2, ...) when it is longer than
// Armorlines lines, and the parts joined again for reading.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pgp {

struct ArmorPart {
    std::string name;
    std::string text;
};

// `path` is the .asc name; with armorLines 0 or a short text one part named path.
std::vector<ArmorPart> splitArmor(const std::string &path, std::string_view armored, long armorLines);
std::string partName(const std::string &ascPath, int index);

// When `text` is the first part of a split armour (", PART 01/NN"), reads the
// other parts beside `path` and returns the whole armour; nullopt when it is
// not a first part; error set when a part is missing.
std::optional<std::string> joinArmorParts(const std::string &path, std::string_view text, std::string &error);

// The binary inside an armoured text; empty when it is not armour librnp can read.
std::string dearmor(std::string_view text);

} // namespace pgp

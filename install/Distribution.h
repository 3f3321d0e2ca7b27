// The distribution's files in copying order, from the table the distribution build
// wrote for the files it packed.
#pragma once

#include <span>
#include <string_view>

namespace install {

struct DistFile {
    std::string_view source; // name in the distribution directory ("vellora.ex_")
    std::string_view target; // path in the installation directory ("vellora", "page/bg.gif")
    unsigned mode;           // SZDD keeps no mode: 0755 for programs
    bool compressed;         // SZDD; otherwise copied byte for byte
};

std::span<const DistFile> distribution();

} // namespace install

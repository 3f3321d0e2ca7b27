// The path shortening of the List and the status line; also linked into the
// installer, which runs without the library beside it.
#include "kitcore.h"

#include <vector>

namespace kit {

std::string condense(std::string_view path, int width)
{
    std::vector<std::size_t> slashes;
    for (std::size_t i = 0; i < path.size(); ++i)
        if (path[i] == '\\')
            slashes.push_back(i);
    if (static_cast<long>(path.size()) <= width || slashes.size() < 2)
        return std::string(path);
    // The whole file name is kept: cutting it would show another file's name.
    const std::string_view name = path.substr(slashes.back() + 1);
    std::string candidate;
    for (std::size_t k = slashes.size() - 1; k-- > 0;) {
        candidate.assign(path.substr(0, slashes[k] + 1));
        candidate += "...\\";
        candidate += name;
        if (static_cast<long>(candidate.size()) <= width)
            break;
    }
    return candidate;
}

} // namespace kit

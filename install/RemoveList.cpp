/*
 * Writes and reads remove.lst, where a prefix tells menu files and the placed pgp.exe from
 * ordinary files. load() looks for the prefixes that save() writes and passes every other line
 * through insideInstallation() before keeping it.
 */
#include "RemoveList.h"

#include "platform/base/replace.h"

#include <fstream>

namespace install {

namespace {

// Judges the text alone, part by part: "help/a.hlp" passes, while "../a", "a//b" and "a/" fail,
// the last because of its empty final part.
bool insideInstallation(const std::string &path)
{
    if (path.empty() || path.front() == '/')
        return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

bool RemoveList::save(const std::string &installDir) const
{
    std::string text;
    for (const std::string &f : files)
        text += f + "\n";
    text += std::string(kRemoveList) + "\n";
    for (const std::string &m : menuFiles)
        text += "menu " + m + "\n";
    if (!placedPgp.empty())
        text += "pgp " + placedPgp + "\n";
    return platform::replaceFile(installDir + "/" + kRemoveList, text, 0644);
}

bool RemoveList::load(const std::string &installDir)
{
    std::ifstream in(installDir + "/" + kRemoveList);
    if (!in)
        return false;
    // Cleared only after the file has opened, so a failed load leaves the old entries alone.
    files.clear();
    menuFiles.clear();
    placedPgp.clear();
    std::string line;
    while (std::getline(in, line)) {
        // The slash in the prefix limits this to absolute paths, and substr keeps it: "menu /a/b"
        // gives "/a/b". A line such as "menu x" is treated as an ordinary file name.
        if (line.rfind("menu /", 0) == 0)
            menuFiles.push_back(line.substr(5));
        else if (line.rfind("pgp /", 0) == 0)
            placedPgp = line.substr(4);
        else if (insideInstallation(line))
            files.push_back(line);
    }
    return true;
}

} // namespace install

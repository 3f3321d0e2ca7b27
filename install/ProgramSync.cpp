/*
 * Copies program files into directories outside the installer's own run of the distribution.
 * placePgp() adds a single pgp.exe where there is none. syncProgramDirectory() walks the source
 * tree, picks files with keptOnceCopied() and differs(), and stages them in a StagedCopy, so that
 * the target changes only at the commit.
 */
#include "ProgramSync.h"

#include "StagedCopy.h"

#include "platform/base/paths.h"
#include "platform/base/text.h"
#include "platform/dosfs/dosfs.h"

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;
namespace dosfs = platform::dosfs;

namespace install {

std::string placePgp(const std::string &installedPgp)
{
    const std::string pgpPath = platform::getEnv("PGPPATH");
    std::error_code ec;
    if (pgpPath.empty() || !fs::is_regular_file(installedPgp, ec))
        return {};
    std::string dosDir = dosfs::dosPathFromEnv(pgpPath);
    // Trailing backslashes go so that a name can be appended, but the three characters of a root
    // such as "C:\" stay: "C:\PGP\" becomes "C:\PGP".
    while (dosDir.size() > 3 && dosDir.back() == '\\')
        dosDir.pop_back();
    const auto dir = dosfs::toNative(dosDir);
    if (!dir || !fs::is_directory(*dir, ec) || dosfs::exists(dosDir + "\\pgp.exe"))
        return {};
    const std::string placed = *dir + "/pgp.exe";
    // With copy_options::none the copy fails if the file exists, so a pgp.exe that appeared after
    // the check above is not overwritten either.
    if (!fs::copy_file(installedPgp, placed, fs::copy_options::none, ec))
        return {};
    fs::permissions(placed, fs::perms(0755), ec);
    return placed;
}

namespace {

bool keptOnceCopied(const fs::path &p)
{
    const std::string ext = platform::text::toLower(p.extension().string());
    return ext == ".dct" || ext == ".pif";
}

// Compares size, modification time in whole seconds and permission bits, without reading the
// contents. This works because the staged copy carries over both mode and time. A file that can't
// be examined counts as different.
bool differs(const fs::path &a, const fs::path &b)
{
    struct stat sa {}, sb {};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
        return true;
    return sa.st_size != sb.st_size || sa.st_mtim.tv_sec != sb.st_mtim.tv_sec
           || (sa.st_mode & 07777) != (sb.st_mode & 07777);
}

} // namespace

bool syncProgramDirectory(const std::string &from, const std::string &to)
{
    std::error_code ec;
    fs::create_directories(to, ec);
    auto staged = StagedCopy::begin(to);
    if (!staged)
        return false;
    std::string mainProgram;
    for (auto it = fs::recursive_directory_iterator(from, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        const fs::path rel = fs::relative(it->path(), from, ec);
        const fs::path target = fs::path(to) / rel;
        const bool present = fs::exists(target, ec);
        if (present && (keptOnceCopied(rel) || !differs(it->path(), target)))
            continue;
        struct stat st {};
        // Leaving here drops the staged copies, so the target keeps its former files.
        if (::stat(it->path().c_str(), &st) != 0)
            return false;
        // The source's time stays, so that the next start sees the file unchanged.
        if (staged->copy(it->path().string(), rel.string(), st.st_mode & 07777, st.st_mtim.tv_sec) != CopyError::None)
            return false;
    }
    std::vector<std::string> placed;
    // When nothing was staged, this only removes the staging directory and succeeds, so an
    // up-to-date target gives true.
    return staged->commit("vellora", placed);
}

} // namespace install

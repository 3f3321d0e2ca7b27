// Copying into an installation without ever leaving it half done: every file goes
// into a hidden directory inside the target first and is renamed into place at the
// end, the main program last. Dropped before commit(), it removes what it staged, so
// an earlier installation stays whole.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace install {

enum class CopyError { None, CantOpen, Invalid, Io };

class StagedCopy {
public:
    // Stages into a new hidden directory inside `targetDir` (native); nullopt when it
    // cannot be made.
    static std::optional<StagedCopy> begin(const std::string &targetDir);
    StagedCopy(StagedCopy &&other) noexcept;
    StagedCopy &operator=(StagedCopy &&) = delete;
    ~StagedCopy();

    // Decodes the SZDD file `source` (native path) into the staged `target`
    // (relative, '/' separated), with `mode`.
    CopyError expand(const std::string &source, const std::string &target, unsigned mode);
    // Copies `source` byte for byte, in blocks of 32,768 bytes; `mtime` (when set) becomes
    // its modification time.
    CopyError copy(const std::string &source, const std::string &target, unsigned mode,
                   std::optional<long long> mtime = std::nullopt);

    // Renames every staged file into place, `last` (a target name) after all others,
    // and removes the staging directory. Returns the targets placed, in order.
    // False when a rename fails (what was placed stays placed).
    bool commit(const std::string &last, std::vector<std::string> &placed);

    const std::string &targetDirectory() const { return target_; }

private:
    StagedCopy(std::string target, std::string staging) : target_(std::move(target)), staging_(std::move(staging)) {}
    int create(const std::string &target, unsigned mode, std::string &path);

    std::string target_;
    std::string staging_;
    std::vector<std::string> staged_; // relative targets, in staging order
};

// The DOS date of the distribution's plain files, 18 November 1996 01:40:00, local time.
long long distributionTime();

} // namespace install

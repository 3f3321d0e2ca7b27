// Replacing a whole file so that a crash or a failed write never leaves half of it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <sys/types.h>

namespace platform {

// The real file behind a symbolic link, so that a write replaces the target; any
// other path as it is.
std::string resolveLink(const std::string &path);

// A new version of a file, written under a hidden temporary name beside it and put
// in its place only when whole. commit() syncs it, renames it over the destination
// and syncs the directory; a version not committed is removed when the object ends,
// and the destination keeps whatever it held (or stays absent). Several files that
// take their names together go through AtomicFiles.
// The new file keeps the old one's owner where we may set it, and gets `mode`, or
// without one keeps the old one's mode (a new file: 0666 less the umask).
class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile() { discard(); }
    AtomicFile(AtomicFile &&other) noexcept;
    AtomicFile &operator=(AtomicFile &&other) noexcept;
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // Starts a version of the native file `path` (a link: of the file it names).
    // False, with errno set and nothing created, when the temporary file cannot be made.
    bool open(const std::string &path, std::optional<mode_t> mode = std::nullopt);
    bool isOpen() const { return fd_ >= 0; }
    // The temporary file, open for writing at its start; -1 after sync().
    int fd() const { return fd_; }
    // Where commit() puts it.
    const std::string &destination() const { return destination_; }

    bool write(std::string_view data);
    // The data is complete: its way to the disk begins, nothing waits for it.
    void finish();
    // Syncs and closes the temporary file, still under its temporary name (so that a
    // writer of many files need not hold them all open). False: the data is not safe,
    // and the temporary file is removed.
    bool sync();
    // sync(), then the rename. False: the temporary file is gone, the destination as it was.
    bool commit();
    // Removes the temporary file (nothing when committed or never opened).
    void discard();
    // A version that holds secrets (call before open()): only its owner may read it
    // until sync() gives it its mode, and discard() overwrites it with zeros first.
    void wipeOnDiscard() { wipe_ = true; }

private:
    friend class AtomicFiles;
    bool closeFile(bool withSync);
    void overwriteWithZeros();
    bool rename();

    static constexpr off_t kWritebackStep = off_t(4) << 20;

    int fd_ = -1;
    off_t written_ = 0;    // bytes written through write()
    off_t flushed_ = 0;    // of those, the ones whose writeback has been started
    mode_t mode_ = 0;      // the mode the file takes
    bool pending_ = false; // a temporary file exists under temp_
    bool wipe_ = false;
    std::string temp_;
    std::string destination_;
};

// Files that take their names together, as the parts of one split: each is finished
// when the next begins (its data on the way to the disk), only the last few stay
// open, and commit() syncs their file system once and puts all in place or none.
class AtomicFiles {
public:
    // The next file, to open; the one before it is finished. Nullptr when an earlier
    // one could not be synced.
    AtomicFile *next();
    AtomicFile &back() { return files_.back(); }
    std::size_t size() const { return files_.size(); }
    // Syncs the file systems of the files, then renames each and syncs each directory
    // once. False at the first failure; the files not yet renamed are removed.
    bool commit();

private:
    static constexpr std::size_t kOpen = 64;
    std::vector<AtomicFile> files_;
};

// Replaces the native file `path` with `data` through an AtomicFile.
// False, with the old file whole, on any failure.
bool replaceFile(const std::string &path, std::string_view data, std::optional<mode_t> mode = std::nullopt);

} // namespace platform

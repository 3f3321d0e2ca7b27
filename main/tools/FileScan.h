// The directory walk of Find Files: DOS paths in, List entries out, in directory
// order (a directory's files before its subdirectories, names in order).
//
// Never entered: pseudo file systems and automount points (where the device
// changes), /proc, /sys, /dev and /run, a directory already entered (a bind mount
// that loops), linked directories (system entries), another drive's root left to
// that drive, and paths longer than 255 characters (skipped, never cut).
//
// Worker threads (ScanPool) read the directories next in line and make the entries
// of the files taken; the caller's thread keeps the order and alone feeds the List.
#pragma once

#include "ScanPool.h"

#include <QStringList>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <unordered_set>
#include <string>
#include <utility>
#include <vector>

namespace filescan {

inline constexpr int kListFull = -1;

// The four junk directory words and the junk patterns.
bool hasJunkWord(const std::string &lowerPath);
inline constexpr const char *kJunkPatterns = "*.tmp;*.bak;*.old;*.sav;*.~*;~*.*;*.0*;*.??$";

class Scanner {
public:
    // Takes a batch of entries for the List; false when the List refuses them (full).
    // The texts are made on the entry threads, ready for the List.
    using Sink = std::function<bool(QStringList &entries)>;
    // Called between directories and batches; false asks the scan to stop.
    using Tick = std::function<bool()>;

    Scanner(Sink sink, Tick tick);
    ~Scanner();

    // Several scans of one search may meet the same file: then it is listed once.
    void listEachFileOnce(bool on) { once_ = on; }

    // Roots of other drives of this search, left to their own drives.
    void leaveRootsTo(std::vector<std::string> nativeRoots);

    // Scans the directory `dosDir` (no trailing backslash, "c:" for a root) with the
    // wildcard list. Returns the number of entries added, or kListFull.
    int scan(const std::string &dosDir, const std::string &patterns, bool recurse, bool junkRule);

    bool stopped() const { return stopped_; }
    // The entries delivered so far by all scans of this scanner.
    int64_t delivered() const { return delivered_; }

private:
    struct Walk;
    struct DirRead;
    struct EntryRun;
    int walk(Walk &w, DirRead &read);
    bool flush(Walk &w);
    // Moves the entries made so far (all of them with `all`) into the batch, in
    // order, handing batches to the List as they fill; false when stopped or full.
    bool collect(Walk &w, bool all);
    bool skipMount(const std::string &native) const;

    Sink sink_;
    Tick tick_;
    std::vector<std::string> otherRoots_;
    std::vector<std::pair<std::string, std::string>> mounts_; // mount point, type
    std::unordered_set<std::string> listed_; // paths already in the List (one file, one entry)
    ScanPool pool_;
    std::deque<std::shared_ptr<EntryRun>> runs_; // in List order
    std::size_t queuedPaths_ = 0;                // in runs_
    bool once_ = false;
    bool stopped_ = false;
    bool full_ = false;
    int64_t delivered_ = 0;
};

} // namespace filescan

/*
 * Maps DOS paths with drive letters onto the native file tree and builds DOS-style file,
 * directory, search and text-reading calls on that. One shared State, guarded by a mutex, holds
 * the drive map, the current drive, a directory per drive and the open handles; ready() loads it
 * on first use and syncCwd() picks up outside changes of the working directory. toNative parses a
 * path under the lock, then finds its names on disk without regard to case. Handles are plain file
 * descriptors recorded in the State, so the l* calls refuse numbers that were not handed out here.
 */
#include "platform/dosfs/dosfs.h"

#include "platform/base/fd.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"
#include "platform/profile/profile.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <pwd.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::dosfs {

namespace {

using text::equalNoCase;
using text::trim;
constexpr char upper(char c) { return text::toUpper(c); }
constexpr char lower(char c) { return text::toLower(c); }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isSep(char c) { return c == '\\' || c == '/'; }

// Empty fields are kept and the result has at least one element: "" gives one empty field, "a;;b"
// gives three. Callers may therefore read the first field unchecked. The views point into `s`,
// which must outlive them.
std::vector<std::string_view> split(std::string_view s, char sep)
{
    std::vector<std::string_view> out;
    std::size_t pos = 0;
    for (;;) {
        std::size_t next = s.find(sep, pos);
        out.push_back(s.substr(pos, next == std::string_view::npos ? next : next - pos));
        if (next == std::string_view::npos)
            return out;
        pos = next + 1;
    }
}

std::string processCwd()
{
    std::vector<char> buf(4096);
    while (!::getcwd(buf.data(), buf.size())) {
        // ERANGE means the buffer is too small, so it doubles, 4096 to 8192 and on. Another error,
        // such as a working directory that has been deleted, gives the root.
        if (errno != ERANGE)
            return "/";
        buf.resize(buf.size() * 2);
    }
    return std::string(buf.data());
}

// Absolute, lexically normal native path: no ".", "..", "//" or trailing '/'.
std::string normalizeNative(std::string_view path)
{
    std::string full = (!path.empty() && path.front() == '/') ? std::string(path)
                                                               : processCwd() + "/" + std::string(path);
    std::vector<std::string_view> parts;
    for (std::string_view c : split(full, '/')) {
        if (c.empty() || c == ".")
            continue;
        // At the root there is nothing left to drop, so "/a/../../b" becomes "/b". This works on
        // the text alone: a symbolic link before ".." is not followed.
        if (c == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(c);
    }
    std::string out;
    for (std::string_view c : parts) {
        out += '/';
        out += c;
    }
    return out.empty() ? std::string("/") : out;
}

// The root "/" already ends in the separator; treating it like other roots would give "//x".
std::string joinNative(const std::string &root, std::string_view rel)
{
    if (rel.empty())
        return root;
    return root == "/" ? "/" + std::string(rel) : root + "/" + std::string(rel);
}

// Is `path` (normal) inside `root` (normal)? Sets `rel` to the part below it.
bool under(const std::string &path, const std::string &root, std::string &rel)
{
    // The general test below looks for a '/' just after the root, which "/" itself already
    // contains, so it has its own case.
    if (root == "/") {
        rel = path == "/" ? std::string() : path.substr(1);
        return true;
    }
    if (path == root) {
        rel.clear();
        return true;
    }
    // The separator check keeps "/home/ab" from counting as inside "/home/a".
    if (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
        path[root.size()] == '/') {
        rel = path.substr(root.size() + 1);
        return true;
    }
    return false;
}

// The DOS view of the process. Helpers that take a State & expect their caller to hold `mutex`.
struct State {
    std::recursive_mutex mutex;
    // Cleared to have the next ready() read the drive map again.
    bool loaded = false;
    std::vector<Drive> drives;
    char current = 'C';
    std::array<std::vector<std::string>, 26> dirs; // per drive: components below its root
    // Set by setMediaBasesForTesting. While it is unset, defaultMap derives the directories from
    // the user's name.
    std::optional<std::vector<std::string>> mediaBases;
    // Descriptors given out by lopen and lcreat and not yet taken back by lclose.
    std::set<int> handles;
    // The process's working directory as this copy of the state last saw it. The
    // kit carries a copy of its own; when it changes directory (as _GoHome does),
    // the other copy adopts the change at its next call, as DOS had one state.
    std::string cwd;
};

// Counts the loads of the drive map (0: none yet).
std::atomic<uint64_t> mapGeneration{0};

State &state()
{
    static State s;
    return s;
}

// The text is a directory, then optional fields in any order: "/mnt/a, removable, BACKUP" gives
// the root /mnt/a, a removable drive and the label BACKUP. With several fields that are not type
// words, the last becomes the label. The directory must be absolute, or the entry is dropped.
std::optional<Drive> parseDriveEntry(char letter, std::string_view text)
{
    if (!isLetter(letter))
        return std::nullopt;
    auto fields = split(text, ',');
    std::string_view dir = trim(fields[0]);
    if (dir.empty() || dir.front() != '/')
        return std::nullopt;
    Drive d;
    d.letter = upper(letter);
    d.root = normalizeNative(dir);
    for (std::size_t i = 1; i < fields.size(); ++i) {
        std::string_view f = trim(fields[i]);
        if (equalNoCase(f, "removable"))
            d.type = DriveRemovable;
        else if (equalNoCase(f, "fixed"))
            d.type = DriveFixed;
        else if (!f.empty())
            d.label = std::string(f);
    }
    return d;
}

void addDrive(std::vector<Drive> &map, Drive d)
{
    for (const Drive &e : map)
        if (e.letter == d.letter)
            return; // first mention of a letter wins
    map.push_back(std::move(d));
}

// Falls back to the password database when USER is unset or empty; the result is empty when
// neither knows a name.
std::string userName()
{
    std::string user = getEnv("USER");
    if (!user.empty())
        return user;
    if (passwd *pw = ::getpwuid(::getuid()))
        return pw->pw_name;
    return {};
}

// The map used when nothing is configured: C: is the home directory, Z: the whole tree, and
// mounted media take the letters in between. Because Z: starts at "/", each absolute native path
// has at least one drive.
std::vector<Drive> defaultMap(State &s)
{
    std::vector<Drive> map;
    std::string home = getEnv("HOME");
    // A HOME that is empty or not absolute makes C: start at "/" too.
    map.push_back({'C', normalizeNative(home.empty() || home.front() != '/' ? "/" : home), DriveFixed, {}});
    map.push_back({'Z', "/", DriveFixed, {}});

    std::vector<std::string> bases;
    if (s.mediaBases) {
        bases = *s.mediaBases;
    } else {
        std::string user = userName();
        // A slash in the name would make the bases point at some other directory.
        if (!user.empty() && user.find('/') == std::string::npos)
            bases = {"/media/" + user, "/run/media/" + user};
    }
    std::vector<std::pair<std::string, std::string>> media; // name, path
    for (const std::string &base : bases) {
        DIR *d = ::opendir(base.c_str());
        if (!d)
            continue;
        while (dirent *ent = ::readdir(d)) {
            std::string name = ent->d_name;
            if (name == "." || name == "..")
                continue;
            std::string path = normalizeNative(base + "/" + name);
            struct stat st;
            // stat follows links, so a link to a directory gets a letter as well, while plain
            // files do not.
            if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                media.emplace_back(name, path);
        }
        ::closedir(d);
    }
    // readdir gives no fixed order. Sorting by name keeps the letters stable as long as the same
    // media are present.
    std::sort(media.begin(), media.end());
    // C and Z are left out because they were assigned above. That leaves 24 letters; further media
    // get no drive. Media named "disk" and "usb" become A: and B:.
    const std::string_view letters = "ABDEFGHIJKLMNOPQRSTUVWXY";
    for (std::size_t i = 0; i < media.size() && i < letters.size(); ++i)
        map.push_back({letters[i], media[i].second, DriveRemovable, media[i].first});
    return map;
}

// Tries three sources in turn: the environment, the ini file, the built-in default. They are not
// merged: a later one is read only when those before it gave no valid drive. "c=/home/u;d=/data"
// in the environment yields just C: and D:.
std::vector<Drive> loadMap(State &s)
{
    std::vector<Drive> map;
    std::string env = getEnv("VELLORA_DRIVES");
    for (std::string_view entry : split(env, ';')) {
        entry = trim(entry);
        std::size_t eq = entry.find('=');
        if (eq == std::string_view::npos)
            continue;
        std::string_view letter = trim(entry.substr(0, eq));
        // Malformed entries are skipped one by one, so the rest of the list still counts.
        if (letter.size() != 1)
            continue;
        if (auto d = parseDriveEntry(letter[0], entry.substr(eq + 1)))
            addDrive(map, std::move(*d));
    }
    if (map.empty()) {
        for (const std::string &key : profile::keyNames("Drives", "vellora.ini")) {
            if (key.size() != 1)
                continue;
            std::string value = profile::getString("Drives", key, "", "vellora.ini");
            if (auto d = parseDriveEntry(key[0], value))
                addDrive(map, std::move(*d));
        }
    }
    if (map.empty())
        map = defaultMap(s);
    // longestRoot keeps the first of equally long roots and ready() may fall back to the front of
    // the list, so this order makes both pick the lowest letter.
    std::sort(map.begin(), map.end(), [](const Drive &a, const Drive &b) { return a.letter < b.letter; });
    return map;
}

// Takes either case. The pointer leads into s.drives and holds until the map is loaded again.
const Drive *driveOf(State &s, char letter)
{
    letter = upper(letter);
    for (const Drive &d : s.drives)
        if (d.letter == letter)
            return &d;
    return nullptr;
}

// roots[i] belongs to drives[i]; the two are passed apart so that coveringDrive can hand in
// resolved roots. With C: at /home/u and Z: at "/", the path /home/u/doc lies under both and goes
// to C: with `rel` "doc". `rel` is left alone when no root fits.
const Drive *longestRoot(const std::vector<Drive> &drives, const std::vector<std::string> &roots,
                         const std::string &path, std::string &rel)
{
    const Drive *best = nullptr;
    std::size_t bestLen = 0;
    for (std::size_t i = 0; i < drives.size(); ++i) {
        std::string r;
        if (under(path, roots[i], r) && (!best || roots[i].size() > bestLen)) {
            best = &drives[i];
            bestLen = roots[i].size();
            rel = r;
        }
    }
    return best;
}

// The drive whose root covers the native path best (longest root, then lowest
// letter). When no root covers it as written, the path and the roots are
// compared with their symbolic links resolved (the working directory and the
// program's own path come that way).
const Drive *coveringDrive(State &s, const std::string &path, std::string &rel)
{
    std::vector<std::string> roots;
    for (const Drive &d : s.drives)
        roots.push_back(d.root);
    if (const Drive *d = longestRoot(s.drives, roots, path, rel))
        return d;
    std::error_code ec;
    // weakly_canonical resolves the leading part that exists and keeps the rest, so a path that is
    // yet to be created can be placed too.
    std::string real = std::filesystem::weakly_canonical(path, ec).string();
    if (ec || real.empty())
        return nullptr;
    real = normalizeNative(real);
    for (std::string &root : roots) {
        std::string r = std::filesystem::weakly_canonical(root, ec).string();
        // A root that cannot be resolved is compared as written.
        root = ec || r.empty() ? root : normalizeNative(r);
    }
    return longestRoot(s.drives, roots, real, rel);
}

// Drops empty pieces, so an empty `rel` gives an empty list, meaning the drive's root, instead of
// one nameless component.
std::vector<std::string> components(std::string_view rel, char sep)
{
    std::vector<std::string> out;
    for (std::string_view c : split(rel, sep))
        if (!c.empty())
            out.emplace_back(c);
    return out;
}

// The current drive and its directory from the process's working directory.
bool adoptProcessCwd(State &s)
{
    // Stored even when no drive covers the directory. syncCwd then leaves the drive and its
    // directory as they are until the working directory changes again.
    s.cwd = processCwd();
    std::string rel;
    if (const Drive *d = coveringDrive(s, normalizeNative(s.cwd), rel)) {
        s.current = d->letter;
        s.dirs[std::size_t(d->letter - 'A')] = components(rel, '/');
        return true;
    }
    return false;
}

// Only what depends on the current drive or directory looks: an absolute path costs
// no getcwd.
void syncCwd(State &s)
{
    if (processCwd() != s.cwd)
        adoptProcessCwd(s);
}

// The way to the state for code that needs the drives: loads the map on first use. The caller
// holds the mutex.
State &ready()
{
    State &s = state();
    if (s.loaded)
        return s;
    // Set before the load, so a nested call made while the map is being read would return at once
    // and not start another load.
    s.loaded = true;
    s.drives = loadMap(s);
    // Tells every thread that the root it keeps in nativeOf may be out of date.
    ++mapGeneration;
    // The kept directories were relative to the old roots, so each drive starts again at its root.
    for (auto &d : s.dirs)
        d.clear();
    // When no drive covers the working directory, C: becomes current, or the lowest letter if
    // there is no C:.
    if (adoptProcessCwd(s)) {
    } else if (driveOf(s, 'C')) {
        s.current = 'C';
    } else if (!s.drives.empty()) {
        s.current = s.drives.front().letter;
    }
    return s;
}

// A DOS path taken apart: its drive and its components, "." and ".." applied.
struct DosParts {
    char letter = 0;
    std::vector<std::string> parts;
};

// The components of `dos` after `parts`, "." and ".." applied.
void appendComponents(std::vector<std::string> &parts, std::string_view dos)
{
    std::size_t pos = 0;
    // Both kinds of slash separate and empty pieces are skipped: "a\b/..\c" appended to {x} gives
    // {x, a, c}. A ".." with nothing before it stays at the root.
    while (pos <= dos.size()) {
        std::size_t next = pos;
        while (next < dos.size() && !isSep(dos[next]))
            ++next;
        std::string_view c = dos.substr(pos, next - pos);
        if (c == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!c.empty() && c != ".") {
            parts.emplace_back(c);
        }
        pos = next + 1;
    }
}

// Works on the text and the state alone, with no look at the disk. The letter need not name an
// existing drive; callers that need one check with driveOf.
std::optional<DosParts> parseDos(State &s, std::string_view dos)
{
    // System calls stop at a NUL, so they would act on a shorter path than the one given.
    if (dos.find('\0') != std::string_view::npos)
        return std::nullopt;
    DosParts p;
    const bool hasDrive = dos.size() >= 2 && dos[1] == ':' && isLetter(dos[0]);
    // Only "c:\x" stands on its own. "\x" needs the current drive and "c:x" that drive's
    // directory, so both must be brought up to date before they are read below.
    if (!hasDrive || dos.size() < 3 || !isSep(dos[2]))
        syncCwd(s);
    if (hasDrive) {
        p.letter = upper(dos[0]);
        dos.remove_prefix(2);
    } else {
        p.letter = s.current;
    }
    // Without a leading separator the path starts in the drive's own directory: with D: at \work,
    // "d:x" means \work\x, whichever drive is current.
    if (dos.empty() || !isSep(dos.front()))
        p.parts = s.dirs[std::size_t(p.letter - 'A')];
    appendComponents(p.parts, dos);
    return p;
}

// Directory listings for the lookup without regard to case, so that resolving many
// names in one big directory reads it once rather than once per name. A listing is
// used while its directory keeps its identity and its times. One taken within a few
// seconds of the directory's last change is not kept: a change within the same tick
// of the file system's clock (2 s on FAT) would leave those times as they were.
class ListingCache {
public:
    // The name on disk that `name` matches without regard to case (the first in
    // name order); nullopt when none does or the directory cannot be read.
    std::optional<std::string> find(const std::string &dir, const std::string &name)
    {
        // Read before the stat and the listing, so time spent in them does not make the last
        // change look older to settled().
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        struct stat st;
        if (::stat(dir.c_str(), &st) != 0)
            return std::nullopt;
        // Held while the directory is read as well: a second thread that misses on it waits and
        // can then use the listing just kept.
        std::lock_guard lock(mutex_);
        Listing *l = current(dir, st);
        Listing fresh;
        if (!l) {
            if (!read(dir, fresh))
                return std::nullopt;
            // These are the values from before the read. If the directory changes in between, its
            // times differ at the next look-up, and the listing is dropped and read again.
            fresh.dev = st.st_dev;
            fresh.ino = st.st_ino;
            fresh.mtime = st.st_mtim;
            fresh.ctime = st.st_ctim;
            l = &fresh;
        }
        const std::string key = text::toLower(name);
        // The pairs are sorted by lower-case name, then by the name on disk, so of README and
        // readme this finds README, the first in byte order.
        auto it = std::lower_bound(l->names.begin(), l->names.end(), key,
                                   [](const auto &e, const std::string &k) { return e.first < k; });
        std::optional<std::string> found;
        if (it != l->names.end() && it->first == key)
            found = it->second;
        // `found` already holds its own copy of the name, since the listing is moved away here. A
        // listing that is not kept has still served this one look-up.
        if (l == &fresh && fresh.complete && settled(st, now))
            keep(dir, std::move(fresh));
        return found;
    }

private:
    // One directory's names, with the device, inode and times that must still match for them to be
    // used.
    struct Listing {
        dev_t dev = 0;
        ino_t ino = 0;
        timespec mtime{}, ctime{};
        std::vector<std::pair<std::string, std::string>> names; // (lower case, as on disk), sorted
        // Value of clock_ at the last use; the smallest is evicted first.
        uint64_t used = 0;
        bool complete = false;
    };
    static constexpr std::size_t kMaxListings = 16;
    // 524288 names, which bounds memory even when a few directories are huge.
    static constexpr std::size_t kMaxNames = std::size_t(1) << 19; // over all listings
    static constexpr time_t kSettle = 3;                            // seconds

    static bool same(const timespec &a, const timespec &b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

    static bool settled(const struct stat &st, const timespec &now)
    {
        const time_t last = std::max(st.st_mtim.tv_sec, st.st_ctim.tv_sec);
        // Strict, on whole seconds: a change at second 100 counts as settled from second 104 on.
        return last + kSettle < now.tv_sec;
    }

    // Gives null both for an unknown directory and for one that has changed. The pointer leads
    // into listings_, so it is good only until the next keep or erase, with mutex_ held.
    Listing *current(const std::string &dir, const struct stat &st)
    {
        for (auto it = listings_.begin(); it != listings_.end(); ++it) {
            if (it->first != dir)
                continue;
            Listing &l = it->second;
            // Device and inode catch a different directory that now stands under the same path.
            if (l.dev == st.st_dev && l.ino == st.st_ino && same(l.mtime, st.st_mtim) &&
                same(l.ctime, st.st_ctim)) {
                l.used = ++clock_;
                return &l;
            }
            total_ -= l.names.size();
            listings_.erase(it); // changed: read it again
            return nullptr;
        }
        return nullptr;
    }

    // Returns false only when the directory cannot be opened; an error further on shows in
    // `complete`.
    static bool read(const std::string &dir, Listing &out)
    {
        DIR *d = ::opendir(dir.c_str());
        if (!d)
            return false;
        for (;;) {
            // readdir returns null at the end and on an error alike. Only errno tells them apart,
            // so it has to be zero before each call.
            errno = 0;
            dirent *ent = ::readdir(d);
            if (!ent)
                break;
            std::string entry(ent->d_name);
            // std::move is just a cast here; the string is moved from when the pair is built,
            // after toLower has made its copy.
            out.names.emplace_back(text::toLower(entry), std::move(entry));
        }
        out.complete = errno == 0; // a listing cut short by an error is used once, not kept
        ::closedir(d);
        std::sort(out.names.begin(), out.names.end());
        return true;
    }

    // `dir` has no entry at this point, because current() found none or erased the outdated one;
    // appending therefore makes no duplicate.
    void keep(const std::string &dir, Listing &&l)
    {
        // Such a listing would push out all the others and still not fit.
        if (l.names.size() > kMaxNames)
            return;
        // Drops the least recently used listings until both the count and the total number of
        // names leave room.
        while (!listings_.empty() && (listings_.size() >= kMaxListings || total_ + l.names.size() > kMaxNames)) {
            auto oldest = std::min_element(listings_.begin(), listings_.end(), [](const auto &a, const auto &b) {
                return a.second.used < b.second.used;
            });
            total_ -= oldest->second.names.size();
            listings_.erase(oldest);
        }
        l.used = ++clock_;
        total_ += l.names.size();
        listings_.emplace_back(dir, std::move(l));
    }

    std::mutex mutex_;
    std::vector<std::pair<std::string, Listing>> listings_;
    // Sum of names.size() over listings_; each insertion and erasure has to adjust it.
    std::size_t total_ = 0;
    // A counter of uses, not a time.
    uint64_t clock_ = 0;
};

ListingCache &listingCache()
{
    static ListingCache cache;
    return cache;
}

// A name in a native directory, exact match first, then without regard to case.
std::optional<std::string> lookup(const std::string &dir, const std::string &name)
{
    struct stat st;
    // lstat, so that a dangling link still counts as a name that is there. Trying this first
    // spares the listing when the case is right, and picks the exact name where several differ
    // only in case.
    if (::lstat(joinNative(dir, name).c_str(), &st) == 0)
        return name;
    return listingCache().find(dir, name);
}

// Resolves the components on disk. `parts` is rewritten with the names as found.
// With `keepLast`, the last component is kept as written (a name to create).
// `linkStat` gets the lstat() of the result when resolving took it.
std::string resolve(const std::string &root, std::vector<std::string> &parts, bool keepLast = false,
                    std::optional<struct stat> *linkStat = nullptr)
{
    // The path as written first: when it is there, every component matched exactly.
    const std::size_t check = keepLast && !parts.empty() ? parts.size() - 1 : parts.size();
    std::string path = root;
    for (std::size_t i = 0; i < check; ++i) {
        if (path.back() != '/')
            path += '/';
        path += parts[i];
    }
    // One lstat replaces a look-up per component in the common case. With no components to check,
    // the loop below just returns the root or appends the kept name.
    if (check > 0) {
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0) {
            // The parent is there as written, and the name to create goes behind it unchecked.
            if (check < parts.size())
                return joinNative(path, parts.back());
            if (linkStat)
                *linkStat = st;
            return path;
        }
    }
    // Some component did not match as written, so each is looked up in turn. After the first one
    // missing on disk the rest stay as given: DOCS\new\x with only "docs" present becomes
    // docs/new/x below the root.
    path = root;
    bool onDisk = true;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (onDisk && !(keepLast && i + 1 == parts.size())) {
            if (auto found = lookup(path, parts[i]))
                parts[i] = *found;
            else
                onDisk = false;
        }
        path = joinNative(path, parts[i]);
    }
    return path;
}

// Writes the drive letter in lower case. An empty list gives the root with its backslash; {docs,
// a.txt} on C gives c:\docs\a.txt, with none at the end.
std::string dosString(char letter, const std::vector<std::string> &parts)
{
    std::string out{lower(letter), ':', '\\'};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i)
            out += '\\';
        out += parts[i];
    }
    return out;
}

// Only the parse reads the state: the look-ups on disk run outside its lock, so that
// threads making List entries do not queue behind each other's file system calls.
// A full path ("c:\x") needs only its drive's root, which each thread keeps for the
// drive it last named, as long as the drive map stays the one loaded.
std::optional<std::string> nativeOf(std::string_view dosPath, bool keepLast = false,
                                    std::optional<struct stat> *linkStat = nullptr)
{
    std::vector<std::string> parts;
    if (dosPath.size() >= 3 && isLetter(dosPath[0]) && dosPath[1] == ':' && isSep(dosPath[2]) &&
        dosPath.find('\0') == std::string_view::npos) {
        // Per thread, so a repeated full path on the same drive takes no lock.
        thread_local struct {
            uint64_t generation = 0;
            char letter = 0;
            std::string root;
        } known;
        const char letter = upper(dosPath[0]);
        // Generation 0 marks an entry that was not filled yet, since ready() raises the counter to
        // at least 1.
        if (known.generation == 0 || known.generation != mapGeneration.load() || known.letter != letter) {
            std::lock_guard lock(state().mutex);
            const Drive *d = driveOf(ready(), letter);
            if (!d)
                return std::nullopt;
            // Read after ready() and with the lock still held, so it is the generation that this
            // root belongs to.
            known.generation = mapGeneration.load();
            known.letter = letter;
            known.root = d->root;
        }
        // Dropping "c:" leaves the separator in front, which only yields an empty piece that is
        // skipped.
        appendComponents(parts, dosPath.substr(2));
        return resolve(known.root, parts, keepLast, linkStat);
    }
    std::string root;
    {
        std::lock_guard lock(state().mutex);
        State &s = ready();
        auto p = parseDos(s, dosPath);
        if (!p)
            return std::nullopt;
        const Drive *d = driveOf(s, p->letter);
        if (!d)
            return std::nullopt;
        // Copied out, because the Drive may be replaced once the lock is released.
        root = d->root;
        parts = std::move(p->parts);
    }
    return resolve(root, parts, keepLast, linkStat);
}

std::string lastComponent(const std::string &native)
{
    std::size_t slash = native.rfind('/');
    return slash == std::string::npos ? native : native.substr(slash + 1);
}

unsigned attributesOf(const std::string &native, const struct stat &st, bool statOk)
{
    unsigned a = 0;
    if (!statOk) {
        a |= AttrSystem; // a dangling link: neither file nor directory
    } else {
        if (S_ISDIR(st.st_mode))
            a |= AttrDirectory;
        else if (!S_ISREG(st.st_mode))
            a |= AttrSystem;
        // Looks at the owner's write bit alone, not at whether this process could write.
        if (!(st.st_mode & S_IWUSR))
            a |= AttrReadOnly;
    }
    std::string name = lastComponent(native);
    // Names starting with a dot count as hidden, except the directory entries "." and "..".
    if (!name.empty() && name.front() == '.' && name != "." && name != "..")
        a |= AttrHidden;
    return a;
}

// Attributes of a native path; nullopt when nothing is there.
std::optional<unsigned> nativeAttributes(const std::string &native, struct stat *out = nullptr)
{
    struct stat st;
    // stat follows links. If it fails and lstat succeeds, the name is a dangling link, and `st`
    // then describes the link itself.
    bool ok = ::stat(native.c_str(), &st) == 0;
    if (!ok && ::lstat(native.c_str(), &st) != 0)
        return std::nullopt;
    if (out)
        *out = st;
    unsigned a = attributesOf(native, st, ok);
    // A linked directory is marked system too, so that a search that skips
    // system entries never walks into a cycle (a link to a parent, /proc/self/root).
    struct stat lst;
    if (ok && S_ISDIR(st.st_mode) && ::lstat(native.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode))
        a |= AttrSystem;
    return a;
}

// Matches without backtracking over more than the latest '*', because a later star can take up
// whatever an earlier one left. On a mismatch that star swallows one more character and the match
// resumes behind it: for "*.txt" and "a.b.txt" it grows from nothing to "a.b".
bool globMatch(std::string_view pat, std::string_view name)
{
    std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pat.size() && pat[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pat.size() && (pat[p] == '?' || lower(pat[p]) == lower(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left over at the end of the pattern match the empty rest.
    while (p < pat.size() && pat[p] == '*')
        ++p;
    return p == pat.size();
}

// DOS patterns: "*.*" and "name.*" also take names without an extension,
// "name." takes exactly the names without one.
bool patternMatch(std::string_view pat, std::string_view name)
{
    if (globMatch(pat, name))
        return true;
    bool noExtension = name.find('.') == std::string_view::npos;
    // For a name without a dot, "readme.*" is tried as "readme" and "*.*" as "*", which matches
    // everything.
    if (noExtension && pat.size() >= 2 && pat.substr(pat.size() - 2) == ".*")
        return globMatch(pat.substr(0, pat.size() - 2), name);
    if (noExtension && pat.size() >= 2 && pat.back() == '.')
        return globMatch(pat.substr(0, pat.size() - 1), name);
    return false;
}

// A volume label as DOS stores it: 8.3, the dot after the eighth character.
std::string labelEntryName(const std::string &label)
{
    // At most eleven characters: "BACKUPDISK1" becomes "BACKUPDI.SK1", while a label of eight or
    // fewer gets no dot.
    std::string l = label.substr(0, 11);
    if (l.size() > 8)
        l.insert(8, ".");
    return l;
}

bool heldByWriter(int fd)
{
    // Our own writers hold an OFD write lock.
    struct flock fl {};
    // The length stays 0, which from the start of the file means all of it, however far it grows.
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK)
        return true;
    // A read lease is granted only while nobody has the file open for writing.
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
        // The lease was only a probe and has already been given back.
        return false;
    }
    // EAGAIN: a writer. EACCES/EPERM (not our file) or EINVAL (no leases here):
    // the lock check above is all we can tell.
    return errno == EAGAIN || errno == EBUSY;
}

// Returns the descriptor itself, so a handle and its descriptor are the same number.
int registerHandle(int fd)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    s.handles.insert(fd);
    return fd;
}

// Keeps the l* calls away from descriptors that other code in the process opened.
bool knownHandle(int handle)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    return s.handles.count(handle) != 0;
}

} // namespace

// The reference leads into the shared state; a reload replaces the contents behind it.
const std::vector<Drive> &drives()
{
    std::lock_guard lock(state().mutex);
    return ready().drives;
}

// Reads the map at once and not at the next use. This also puts all drives back to their roots and
// takes the current drive from the working directory.
void reloadDriveMap()
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    s.loaded = false;
    ready();
}

void setMediaBasesForTesting(std::vector<std::string> bases)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    // An empty list is still a set value: it means no media at all, not a return to the user's
    // directories.
    s.mediaBases = std::move(bases);
    s.loaded = false;
    ready();
}

// Null when the letter has no drive. As with drives(), the pointer does not outlast a reload.
const Drive *findDrive(char letter)
{
    std::lock_guard lock(state().mutex);
    return driveOf(ready(), letter);
}

DriveType driveType(char letter)
{
    const Drive *d = findDrive(letter);
    return d ? d->type : DriveNone;
}

std::optional<std::string> toNative(std::string_view dosPath)
{
    return nativeOf(dosPath);
}

std::optional<std::string> toNative(std::string_view dosPath, std::optional<struct stat> &linkStat)
{
    // resolve fills it only when the path matched as written. Clearing it first lets an empty
    // value tell the caller that no lstat was taken.
    linkStat.reset();
    return nativeOf(dosPath, false, &linkStat);
}

// The way back from toNative: with C: at /home/u, /home/u/docs gives c:\docs. The path need not
// exist; nullopt means it holds a NUL or that no drive covers it.
std::optional<std::string> toDos(std::string_view nativePath)
{
    if (nativePath.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::lock_guard lock(state().mutex);
    State &s = ready();
    std::string rel;
    const Drive *d = coveringDrive(s, normalizeNative(nativePath), rel);
    if (!d)
        return std::nullopt;
    return dosString(d->letter, components(rel, '/'));
}

// Only absolute native paths are converted. A value that starts otherwise, such as a DOS path, or
// one that no drive covers, comes back unchanged.
std::string dosPathFromEnv(std::string_view value)
{
    if (value.empty() || value.front() != '/')
        return std::string(value);
    auto dos = toDos(value);
    if (!dos)
        return std::string(value);
    // Normalizing dropped the final slash, so it is put back as a backslash, unless the result is
    // a drive's root and has one already.
    if (value.back() == '/' && dos->back() != '\\')
        *dos += '\\';
    return *dos;
}

// Works on the text alone: names keep the case they were written in, and neither the file nor the
// drive has to exist. Empty only for a path with a NUL in it.
std::string fullPath(std::string_view dosPath)
{
    std::lock_guard lock(state().mutex);
    State &s = ready();
    auto p = parseDos(s, dosPath);
    if (!p)
        return {};
    return dosString(p->letter, p->parts);
}

char currentDrive()
{
    std::lock_guard lock(state().mutex);
    State &s = ready();
    syncCwd(s);
    return s.current;
}

bool setCurrentDrive(char letter)
{
    std::lock_guard lock(state().mutex);
    State &s = ready();
    // A working directory changed from outside is first stored under its own drive; otherwise the
    // switch would lose it.
    syncCwd(s);
    const Drive *d = driveOf(s, letter);
    if (!d)
        return false;
    auto &dir = s.dirs[std::size_t(d->letter - 'A')];
    // resolve rewrites the components, so it gets a copy, and the drive's directory changes only
    // once chdir has worked.
    std::vector<std::string> parts = dir;
    if (::chdir(resolve(d->root, parts).c_str()) == 0) {
        dir = parts;
    } else if (::chdir(d->root.c_str()) == 0) {
        dir.clear(); // its directory has gone: back to the root, as DOS does
    } else {
        return false;
    }
    s.cwd = processCwd();
    s.current = d->letter;
    return true;
}

std::string currentDirectory(char letter)
{
    std::lock_guard lock(state().mutex);
    State &s = ready();
    syncCwd(s);
    // A letter of 0 asks for the current drive. A letter without a drive has an empty directory
    // list and so gives its root.
    char l = letter ? upper(letter) : s.current;
    if (!isLetter(l))
        return {};
    return dosString(l, s.dirs[std::size_t(l - 'A')]);
}

bool changeDirectory(std::string_view dosPath)
{
    std::lock_guard lock(state().mutex);
    State &s = ready();
    syncCwd(s);
    auto p = parseDos(s, dosPath);
    if (!p)
        return false;
    const Drive *d = driveOf(s, p->letter);
    if (!d)
        return false;
    std::string native = resolve(d->root, p->parts);
    struct stat st;
    if (::stat(native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // As in DOS, changing the directory of another drive does not move the process; the new
    // directory is remembered until that drive becomes current.
    if (d->letter == s.current) {
        if (::chdir(native.c_str()) != 0)
            return false;
        s.cwd = processCwd();
    }
    // Stored with the names as found on disk, since resolve has rewritten them.
    s.dirs[std::size_t(d->letter - 'A')] = p->parts;
    return true;
}

std::optional<unsigned> attributes(std::string_view dosPath)
{
    auto native = toNative(dosPath);
    if (!native)
        return std::nullopt;
    return nativeAttributes(*native);
}

bool isNormalFile(std::string_view dosPath)
{
    auto native = toNative(dosPath);
    struct stat st;
    // stat follows links, so a link to a regular file passes too.
    return native && ::stat(native->c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

namespace {

// localtime_r, once a minute per thread: it takes the C library's time zone lock, where
// threads making List entries side by side would queue. The local minute of a result
// holds for the other seconds of that minute (zones change on whole minutes); a
// tzset() since then (TZ changed) shows in the zone's names and offset.
bool localTime(int64_t unixTime, struct tm &out)
{
    thread_local struct {
        bool valid = false;
        int64_t start = 0; // the first second of the local minute of `tm`
        const char *names[2] = {};
        long zone = 0;
        int dst = 0;
        struct tm tm {};
    } last;
    const bool sameZone = last.names[0] == tzname[0] && last.names[1] == tzname[1] && last.zone == timezone &&
                          last.dst == daylight;
    // With a kept minute that starts at 600, the time 642 reuses its fields with 42 seconds; 660
    // already needs a new conversion.
    if (last.valid && sameZone && unixTime >= last.start && unixTime < last.start + 60) {
        out = last.tm;
        out.tm_sec = int(unixTime - last.start);
        return true;
    }
    const time_t t = time_t(unixTime);
    if (!::localtime_r(&t, &out))
        return false;
    last.valid = out.tm_sec < 60; // not a leap second
    last.start = unixTime - out.tm_sec;
    last.tm = out;
    last.names[0] = tzname[0];
    last.names[1] = tzname[1];
    last.zone = timezone;
    last.dst = daylight;
    return true;
}

} // namespace

// Packs the local date as seven bits of years since 1980, four of month and five of day: 15 March
// 2024 is 44, 3 and 15, giving 0x586F. Earlier dates and failed conversions become 1 January 1980.
uint16_t dosDate(int64_t unixTime)
{
    struct tm tm {};
    if (!localTime(unixTime, tm) || tm.tm_year < 80)
        return (1 << 5) | 1; // 01/01/80
    // Seven bits end at 127, the year 2107, so later dates stay at its last day.
    if (tm.tm_year > 207)
        return uint16_t((127 << 9) | (12 << 5) | 31);
    return uint16_t(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

// Packs the hour in five bits, the minute in six and the second, halved, in five: 13:45:31 is
// stored as 13, 45 and 15 and reads back as 13:45:30. Out-of-range years are limited as in
// dosDate, so both halves agree.
uint16_t dosTime(int64_t unixTime)
{
    struct tm tm {};
    if (!localTime(unixTime, tm) || tm.tm_year < 80)
        return 0;
    if (tm.tm_year > 207)
        return uint16_t((23 << 11) | (59 << 5) | 29);
    return uint16_t((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

int lopen(std::string_view dosPath, int mode)
{
    auto native = toNative(dosPath);
    if (!native)
        return -1;
    int access = mode & 3;
    int flags = access == OfWrite ? O_WRONLY : access == OfReadWrite ? O_RDWR : O_RDONLY;
    struct stat st;
    auto attrs = nativeAttributes(*native, &st);
    // Decided before the open, so directories and devices are turned away without being touched.
    if (!attrs || !S_ISREG(st.st_mode))
        return -1;
    // Checked here because root would be allowed to write anyway.
    if (access != OfRead && (*attrs & AttrReadOnly)) {
        errno = EACCES;
        return -1;
    }
    // Asked before this call opens the file, because a write descriptor of its own would make
    // heldByWriter report a writer.
    if ((mode & (OfShareExclusive | OfShareDenyWrite)) && !canOpenExclusive(dosPath))
        return -1;
    // Non-blocking, so the open does not wait if a FIFO has taken the file's place since the
    // check. The flag is cleared right after, as reads through the handle are meant to block.
    UniqueFd fd(::open(native->c_str(), flags | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0)
        return -1;
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    if (access != OfRead)
        lockForWriting(fd.get());
    // The descriptor now belongs to the caller, who ends it with lclose.
    return registerHandle(fd.release());
}

int lcreat(std::string_view dosPath, int attribute)
{
    auto native = toNative(dosPath);
    if (!native)
        return -1;
    struct stat st;
    // A missing file is fine, as it will be created. One that exists must be a regular file
    // without the read-only mark.
    if (auto attrs = nativeAttributes(*native, &st)) {
        if (!S_ISREG(st.st_mode) || (*attrs & AttrReadOnly)) {
            errno = EACCES;
            return -1;
        }
    }
    // Applies only to a file created here, less the umask; an existing one keeps its mode. Even
    // with 0444 this descriptor can write, since the mode governs later opens.
    mode_t perm = (attribute & AttrReadOnly) ? 0444 : 0666;
    UniqueFd fd(::open(native->c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, perm));
    if (fd.get() < 0)
        return -1;
    lockForWriting(fd.get());
    return registerHandle(fd.release());
}

bool createReplacing(std::string_view dosPath, AtomicFile &file, std::optional<mode_t> mode)
{
    auto native = toNative(dosPath);
    if (!native || native->empty()) {
        errno = ENOENT;
        return false;
    }
    struct stat st;
    // The same conditions as in lcreat, but the target is not opened or truncated here; that is
    // left to the AtomicFile.
    if (auto attrs = nativeAttributes(*native, &st)) {
        if (!S_ISREG(st.st_mode) || (*attrs & AttrReadOnly)) {
            errno = EACCES;
            return false;
        }
    }
    return file.open(*native, mode);
}

// Repeats short reads, so fewer bytes than asked for mean the end of the file or an error. An
// error after some bytes returns their count, and only an error before the first gives -1.
long lread(int handle, std::span<std::byte> buffer)
{
    if (!knownHandle(handle))
        return -1;
    std::size_t done = 0;
    while (done < buffer.size()) {
        ssize_t n = ::read(handle, buffer.data() + done, buffer.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return done ? long(done) : -1;
        }
        if (n == 0)
            break;
        done += std::size_t(n);
    }
    return long(done);
}

// Reports all or nothing: when writeAll fails, the result is -1 even if some bytes went out.
long lwrite(int handle, std::span<const std::byte> data)
{
    if (!knownHandle(handle))
        return -1;
    const std::string_view bytes(reinterpret_cast<const char *>(data.data()), data.size());
    return writeAll(handle, bytes) ? long(bytes.size()) : -1;
}

// Origin 0 counts from the start, 1 from the current position and 2 from the end.
long llseek(int handle, long offset, int origin)
{
    if (!knownHandle(handle) || origin < 0 || origin > 2)
        return -1;
    off_t r = ::lseek(handle, off_t(offset), origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END);
    return r < 0 ? -1 : long(r);
}

int lclose(int handle)
{
    State &s = state();
    {
        // Taken out of the set before the close: once closed, the number can be reused by a lopen
        // on another thread, and erasing it then would remove that new handle.
        std::lock_guard lock(s.mutex);
        if (!s.handles.erase(handle))
            return -1;
    }
    return ::close(handle) == 0 ? 0 : -1;
}

int nativeFd(int handle)
{
    return knownHandle(handle) ? handle : -1;
}

bool canOpenExclusive(std::string_view dosPath)
{
    auto native = toNative(dosPath);
    if (!native)
        return false;
    // Opened read-only because the kernel grants a read lease only on such a descriptor.
    // Non-blocking, so that a FIFO does not hold up the call before fstat turns it away.
    UniqueFd fd(::open(native->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0)
        return false;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return !heldByWriter(fd.get());
}

void lockForWriting(int nativeFd)
{
    // The lock belongs to the open file description. Unlike a classic record lock it survives when
    // canOpenExclusive opens and closes the same file in this process, and it is seen there as a
    // conflict.
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    ::fcntl(nativeFd, F_OFD_SETLK, &fl); // best effort: a second writer just goes unlocked
}

// The search results, collected in full by first() and handed out from `pos` by next().
struct Finder::Impl {
    std::vector<FindData> entries;
    std::size_t pos = 0;
};

Finder::Finder() : impl_(new Impl) {}
Finder::~Finder() { delete impl_; }

// Takes a snapshot: the directory is read to the end here, so files deleted or created during the
// search do not change what next() returns. Each call discards the previous results.
bool Finder::first(std::string_view dosPattern, unsigned attributeMask, FindData &out)
{
    impl_->entries.clear();
    impl_->pos = 0;

    // "c:\docs\*.txt" splits after the last separator; "c:*.txt" has none and splits after the
    // colon, searching that drive's current directory; a bare pattern searches the current one.
    std::size_t cut = dosPattern.find_last_of("\\/");
    std::string_view dirPart, namePart;
    if (cut != std::string_view::npos) {
        dirPart = dosPattern.substr(0, cut + 1);
        namePart = dosPattern.substr(cut + 1);
    } else if (dosPattern.size() >= 2 && dosPattern[1] == ':') {
        dirPart = dosPattern.substr(0, 2);
        namePart = dosPattern.substr(2);
    } else {
        namePart = dosPattern;
    }
    if (namePart.empty())
        return false;

    std::string dirNative;
    const Drive *drive = nullptr;
    bool atRoot = false;
    {
        std::lock_guard lock(state().mutex);
        State &s = ready();
        auto p = parseDos(s, dirPart);
        if (!p || !(drive = driveOf(s, p->letter)))
            return false;
        // A drive's root may be a subdirectory natively, with a ".." that leads out of the drive,
        // so the flag is used below to leave out both dot entries.
        atRoot = p->parts.empty();
        dirNative = resolve(drive->root, p->parts);
    }

    // The label is an entry of the root directory alone and comes before the files.
    if ((attributeMask & AttrVolume) && atRoot && !drive->label.empty()) {
        std::string label = labelEntryName(drive->label);
        if (patternMatch(namePart, label) || namePart == "*.*") {
            FindData fd;
            fd.name = label;
            fd.attributes = AttrVolume;
            // Time 0 lies before 1980, so this gives 01/01/80.
            fd.date = dosDate(0);
            impl_->entries.push_back(fd);
        }
    }
    // A mask of exactly AttrVolume asks for the label alone; combined with other bits, files are
    // listed as well.
    if (attributeMask != AttrVolume) {
        DIR *d = ::opendir(dirNative.c_str());
        std::vector<std::string> names;
        if (d) {
            while (dirent *ent = ::readdir(d)) {
                std::string name = ent->d_name;
                if ((name == "." || name == "..") && atRoot)
                    continue;
                if (name.find('\\') != std::string::npos)
                    continue; // cannot be named by a DOS path
                if (patternMatch(namePart, name))
                    names.push_back(std::move(name));
            }
            ::closedir(d);
        }
        std::sort(names.begin(), names.end());
        const unsigned special = AttrHidden | AttrSystem | AttrDirectory;
        for (const std::string &name : names) {
            std::string native = joinNative(dirNative, name);
            struct stat st;
            auto attrs = nativeAttributes(native, &st);
            // Hidden, system and directory entries need their bit in the mask: with a mask of 0, a
            // directory is left out. Read-only files are listed regardless. A name that vanished
            // since the listing gives no attributes and is skipped.
            if (!attrs || (*attrs & special & ~attributeMask))
                continue;
            FindData fd;
            fd.name = name;
            fd.attributes = *attrs;
            fd.size = S_ISREG(st.st_mode) ? int64_t(st.st_size) : 0;
            fd.mtime = int64_t(st.st_mtime);
            fd.date = dosDate(fd.mtime);
            fd.time = dosTime(fd.mtime);
            impl_->entries.push_back(std::move(fd));
        }
    }
    // Handing out the first entry through next() also gives false when nothing matched.
    return next(out);
}

bool Finder::next(FindData &out)
{
    if (impl_->pos >= impl_->entries.size())
        return false;
    out = impl_->entries[impl_->pos++];
    return true;
}

bool removeFile(std::string_view dosPath)
{
    auto native = toNative(dosPath);
    if (!native)
        return false;
    struct stat st;
    auto attrs = nativeAttributes(*native, &st);
    // The attributes are those of a link's target, so a link to a directory is refused as well.
    if (!attrs || (*attrs & (AttrDirectory | AttrReadOnly)))
        return false; // DOS refuses to delete a read-only file
    return ::unlink(native->c_str()) == 0;
}

bool renameFile(std::string_view from, std::string_view to)
{
    auto src = toNative(from);
    // The new name is kept as written. Looked up like the source, README would turn back into an
    // existing readme, and a change of case would do nothing.
    auto dst = nativeOf(to, true);
    if (!src || !dst)
        return false;
    struct stat s1, s2;
    if (::lstat(src->c_str(), &s1) != 0)
        return false;
    // The destination must not exist, in any case of its name, unless it is
    // the source itself (a change of case).
    if (auto existing = toNative(to); existing && ::lstat(existing->c_str(), &s2) == 0 &&
                                      !(s1.st_dev == s2.st_dev && s1.st_ino == s2.st_ino))
        return false;
    // The exact new name is there, so it can only be the source itself, for instance under a name
    // in another case on a file system that ignores case. The call below would refuse it as
    // existing.
    if (::lstat(dst->c_str(), &s2) == 0)
        return s1.st_dev == s2.st_dev && s1.st_ino == s2.st_ino &&
               ::rename(src->c_str(), dst->c_str()) == 0;
    // Never replace a file that appeared meanwhile.
    if (::renameat2(AT_FDCWD, src->c_str(), AT_FDCWD, dst->c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // These two mean that the file system or the kernel does not support the flag; only then is a
    // plain rename tried. Others, such as an existing target, are final.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    return ::rename(src->c_str(), dst->c_str()) == 0;
}

bool makeDirectory(std::string_view dosPath)
{
    // toNative turns DOCS into an existing docs, so mkdir fails there and does not create a second
    // directory that differs only in case.
    auto native = toNative(dosPath);
    return native && ::mkdir(native->c_str(), 0777) == 0;
}

bool removeDirectory(std::string_view dosPath)
{
    auto native = toNative(dosPath);
    return native && ::rmdir(native->c_str()) == 0;
}

bool exists(std::string_view dosPath)
{
    auto native = toNative(dosPath);
    struct stat st;
    // lstat, so a dangling link exists too.
    return native && ::lstat(native->c_str(), &st) == 0;
}

// A buffered byte reader with one character of push-back, shared by readLine and readWord, which
// may be mixed on the same file.
struct TextReader::Impl {
    int fd = -1;
    std::size_t maxLine = 255;
    std::vector<char> buf = std::vector<char>(65536);
    // The bytes from pos up to len are still unread.
    std::size_t pos = 0, len = 0;
    // Set by a read error too, so an error ends the text just as the end of the file does.
    bool eof = false;

    // Makes sure that a byte is at `pos`. It reads only once the buffer is used up, because a read
    // overwrites it from the start.
    bool fill()
    {
        if (pos < len)
            return true;
        if (eof || fd < 0)
            return false;
        for (;;) {
            ssize_t n = ::read(fd, buf.data(), buf.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                eof = true;
                return false;
            }
            pos = 0;
            len = std::size_t(n);
            return true;
        }
    }
    // Stepping `pos` back would not do: the character may have been the last of a buffer that has
    // been refilled since. -1 means none.
    int pending = -1; // one character given back

    int peek()
    {
        if (pending >= 0)
            return pending;
        // The cast gives 0 to 255, so a byte of 0xFF is not mistaken for the -1 at the end.
        return fill() ? static_cast<unsigned char>(buf[pos]) : -1;
    }
    int get()
    {
        if (pending >= 0) {
            int c = pending;
            pending = -1;
            return c;
        }
        return fill() ? static_cast<unsigned char>(buf[pos++]) : -1;
    }

    // Consumes a line end ("\n" or "\r\n") if one comes next.
    bool takeLineEnd()
    {
        int c = peek();
        if (c == '\n') {
            get();
            return true;
        }
        if (c != '\r')
            return false;
        get();
        if (peek() == '\n') {
            get();
            return true;
        }
        // For "\rb" the CR was taken to see the 'b', which stays in the buffer; get() then gives
        // the CR first and the 'b' after it.
        pending = '\r'; // a lone CR is data
        return false;
    }
};

TextReader::TextReader(std::string_view dosPath, std::size_t maxLine) : impl_(new Impl)
{
    // With a limit of 0, readLine would return empty pieces forever without taking a character.
    impl_->maxLine = maxLine ? maxLine : 1;
    if (auto native = toNative(dosPath)) {
        // Opening a FIFO this way does not wait for a writer; the flag is cleared below so that
        // reads wait for data.
        impl_->fd = ::open(native->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat st;
        // A directory can be opened for reading but has no bytes to give, so it counts as not
        // open.
        if (impl_->fd >= 0 && (::fstat(impl_->fd, &st) != 0 || S_ISDIR(st.st_mode))) {
            ::close(impl_->fd);
            impl_->fd = -1;
        }
        if (impl_->fd >= 0)
            ::fcntl(impl_->fd, F_SETFL, ::fcntl(impl_->fd, F_GETFL) & ~O_NONBLOCK);
    }
}

TextReader::~TextReader()
{
    if (impl_->fd >= 0)
        ::close(impl_->fd);
    delete impl_;
}

bool TextReader::isOpen() const { return impl_->fd >= 0; }

bool TextReader::readLine(std::string &line)
{
    line.clear();
    Impl &r = *impl_;
    // False only when nothing is left at all. A last line without a line end is still returned,
    // and a final line end does not add an empty line.
    if (r.peek() < 0)
        return false;
    for (;;) {
        // Checked before the length, so a line of exactly maxLine characters takes its line end
        // with it and leaves no empty piece. With a limit of 3, "abcd" comes as "abc" and "d".
        if (r.takeLineEnd())
            return true;
        if (line.size() == r.maxLine)
            return true; // the rest comes as the next piece
        int c = r.get();
        if (c < 0)
            return true;
        line += char(c);
    }
}

bool TextReader::readWord(std::string &word)
{
    word.clear();
    Impl &r = *impl_;
    auto space = [](int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    while (space(r.peek()))
        r.get();
    if (r.peek() < 0)
        return false;
    // A longer word comes in pieces, as with lines. The space or line end behind the word is left
    // unread, so a following readLine returns the rest of that line.
    while (word.size() < r.maxLine) {
        int c = r.peek();
        if (c < 0 || space(c))
            break;
        word += char(r.get());
    }
    return true;
}

} // namespace platform::dosfs

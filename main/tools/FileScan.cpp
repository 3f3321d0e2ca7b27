#include "FileScan.h"

#include "vellkit.h"

#include "platform/base/fd.h"
#include "platform/base/text.h"
#include "platform/dosfs/dosfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace filescan {

namespace {

constexpr std::size_t kMaxPath = 255;
constexpr std::size_t kBatch = 16384;
// Paths whose entries are made together, and how many paths may wait for the walk
// (read ahead, or their entries made) before it catches up.
constexpr std::size_t kRun = 256;
constexpr std::size_t kAhead = 65536;
constexpr auto kBatchTime = std::chrono::milliseconds(200);

using platform::text::toLower;

// File systems that hold no user files, or whose walk would hang or never end.
bool pseudoType(const std::string &type)
{
    static const std::unordered_set<std::string> kTypes = {
        "proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "securityfs", "debugfs",
        "tracefs", "pstore", "bpf", "configfs", "fusectl", "mqueue", "hugetlbfs", "binfmt_misc",
        "autofs", "efivarfs", "selinuxfs", "rpc_pipefs", "nsfs", "fuse.gvfsd-fuse", "fuse.portal"};
    return kTypes.count(type) != 0;
}

// "\040" and the other octal escapes of /proc/self/mountinfo.
std::string unescape(const std::string &field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && std::isdigit(static_cast<unsigned char>(field[i + 1]))) {
            out += static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> readMounts()
{
    std::vector<std::pair<std::string, std::string>> mounts;
    std::ifstream in("/proc/self/mountinfo");
    for (std::string line; std::getline(in, line);) {
        // id parent dev root mountpoint options [optional...] - type source options
        std::vector<std::string> f;
        for (std::size_t pos = 0; pos < line.size();) {
            std::size_t end = line.find(' ', pos);
            if (end == std::string::npos)
                end = line.size();
            f.push_back(line.substr(pos, end - pos));
            pos = end + 1;
        }
        auto dash = std::find(f.begin(), f.end(), "-");
        if (f.size() < 5 || dash == f.end() || dash + 1 == f.end())
            continue;
        mounts.emplace_back(unescape(f[4]), *(dash + 1));
    }
    return mounts;
}

bool systemDirectory(const std::string &native)
{
    return native == "/proc" || native == "/sys" || native == "/dev" || native == "/run";
}

std::string joinNative(const std::string &dir, const char *name)
{
    std::string out = dir;
    if (out.empty() || out.back() != '/')
        out += '/';
    return out += name;
}

} // namespace

bool hasJunkWord(const std::string &lowerPath)
{
    for (const char *word : {"old", "temp", "bak", "backup"})
        if (lowerPath.find(word) != std::string::npos)
            return true;
    return false;
}

struct Scanner::Walk {
    std::string patterns;
    bool recurse = false;
    bool junkRule = false;
    std::set<std::pair<uint64_t, uint64_t>> entered;
    QStringList batch;
    std::chrono::steady_clock::time_point lastFlush = std::chrono::steady_clock::now();
    int count = 0;
};

// One directory read ahead of the walk: what of it can be listed, and what entered.
struct Scanner::DirRead : ScanPool::Task {
    DirRead(Scanner &s, const Walk &w, std::string d, std::string n, bool lower, bool known, uint64_t dev)
        : scanner(s), walk(w), dos(std::move(d)), native(std::move(n)), lowerOk(lower), parentKnown(known),
          parentDev(dev)
    {
    }
    void run() override;

    Scanner &scanner; // its mounts and other roots, which stay as they are while it scans
    const Walk &walk; // its options only: the rest is the walk's own
    const std::string dos, native;
    const bool lowerOk, parentKnown;
    const uint64_t parentDev;

    bool listed = false; // a directory to enter
    uint64_t dev = 0, ino = 0;
    std::vector<std::string> files; // the paths to list, in order
    struct Subdirectory {
        std::string name;
        bool lower;
    };
    std::vector<Subdirectory> subdirectories; // in order
};

void Scanner::DirRead::run()
{
    if (dos.size() > kMaxPath || systemDirectory(native))
        return;
    for (const std::string &root : scanner.otherRoots_)
        if (root == native)
            return;
    struct stat self{};
    if (::lstat(native.c_str(), &self) != 0 || !S_ISDIR(self.st_mode))
        return;
    if ((!parentKnown || self.st_dev != parentDev) && scanner.skipMount(native))
        return;
    platform::UniqueFd dirFd(::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dirFd)
        return;
    std::unique_ptr<DIR, int (*)(DIR *)> dir(::fdopendir(dirFd.get()), &::closedir);
    if (!dir)
        return;
    (void)dirFd.release();
    const int fd = ::dirfd(dir.get());
    listed = true;
    dev = self.st_dev;
    ino = self.st_ino;

    const bool junkDir = walk.junkRule && hasJunkWord(toLower(dos));
    // Only what can be listed or entered is kept, the names one after another in one
    // text: a directory of many names costs no allocation per name.
    struct Item {
        std::size_t offset;
        std::size_t size;
        bool directory;
        bool matched;
    };
    std::string names;
    std::vector<Item> items;
    std::vector<std::string> capitalised; // names with capitals, hidden ones too
    while (dirent *e = ::readdir(dir.get())) {
        const char *name = e->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        const std::size_t size = std::strlen(name);
        if (std::any_of(name, name + size, [](char c) { return c >= 'A' && c <= 'Z'; }))
            capitalised.emplace_back(name, size);
        if (name[0] == '.')
            continue; // hidden
        unsigned char type = e->d_type;
        if (type == DT_UNKNOWN || type == DT_LNK) {
            struct stat st{};
            if (::fstatat(fd, name, &st, type == DT_LNK ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
                continue; // a dangling link is a system entry
            if (type == DT_LNK && S_ISDIR(st.st_mode))
                continue; // a linked directory is a system entry: never followed
            type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
        }
        bool matched = false;
        if (type == DT_REG) {
            matched = _Match(walk.patterns.c_str(), name) != 0;
            if (!matched && !junkDir)
                continue;
        } else if (type != DT_DIR || !walk.recurse) {
            continue;
        }
        items.push_back({names.size(), size, type == DT_DIR, matched});
        names.append(name, size + 1);
    }
    const char *base = names.data();
    std::sort(items.begin(), items.end(),
              [base](const Item &a, const Item &b) { return std::strcmp(base + a.offset, base + b.offset) < 0; });
    // A name with capitals may be listed in lower case when no other name of the
    // directory folds to the same text: then the lower-case spelling finds this file.
    std::unordered_map<std::string, int> folded;
    for (const std::string &name : capitalised)
        ++folded[toLower(name)];
    // (A name already in lower case is found as written: it always names itself.)
    auto lowerNames = [&](const Item &item) {
        const char *name = base + item.offset;
        if (std::none_of(name, name + item.size, [](char c) { return c >= 'A' && c <= 'Z'; }))
            return true;
        const std::string lowerName = toLower(std::string_view(name, item.size));
        struct stat st{};
        return folded[lowerName] == 1 && ::fstatat(fd, lowerName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0;
    };

    for (const Item &item : items) {
        const char *name = base + item.offset;
        if (item.directory) {
            subdirectories.push_back({std::string(name, item.size), lowerOk && lowerNames(item)});
            continue;
        }
        if (dos.size() + 1 + item.size > kMaxPath)
            continue;
        if (!item.matched) {
            // The junk rule also takes any file of a junk directory that may be written.
            struct stat st{};
            if (::fstatat(fd, name, &st, 0) != 0 || (st.st_mode & S_IWUSR) == 0)
                continue;
        }
        // Lower case only where it names this same file: a sibling that differs only
        // in case keeps the real names.
        const bool lower = lowerOk && lowerNames(item);
        std::string path;
        path.reserve(dos.size() + 1 + item.size);
        path.append(dos).append(1, '\\').append(name, item.size);
        if (lower)
            for (char &c : path)
                c = platform::text::toLower(c);
        files.push_back(std::move(path));
    }
    scanner.pool_.addWaiting(static_cast<std::ptrdiff_t>(files.size()));
}

// A run of paths whose entries (_NameToEntry) are made together, each the List's text
// of its path, or empty when it has none.
struct Scanner::EntryRun : ScanPool::Task {
    explicit EntryRun(std::vector<std::string> p) : paths(std::move(p)), size(paths.size()) {}
    void run() override
    {
        std::array<char, 256> buffer;
        entries.reserve(static_cast<qsizetype>(paths.size()));
        for (const std::string &path : paths) {
            if (path.size() >= buffer.size()) {
                entries.push_back(QString());
                continue;
            }
            std::memcpy(buffer.data(), path.data(), path.size());
            buffer[path.size()] = '\0';
            entries.push_back(_NameToEntry(buffer.data()) ? QString::fromUtf8(buffer.data()) : QString());
        }
        std::vector<std::string>().swap(paths); // freed here, not in the List's thread
    }
    std::vector<std::string> paths;
    const std::size_t size;
    QStringList entries;
};

Scanner::Scanner(Sink sink, Tick tick)
    : sink_(std::move(sink)), tick_(std::move(tick)), mounts_(readMounts()), pool_(ScanPool::defaultWorkers(), kAhead)
{
}

Scanner::~Scanner() = default;

void Scanner::leaveRootsTo(std::vector<std::string> nativeRoots)
{
    otherRoots_ = std::move(nativeRoots);
}

bool Scanner::skipMount(const std::string &native) const
{
    // The last mount on a point is the one seen there.
    for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it)
        if (it->first == native)
            return pseudoType(it->second);
    return false;
}

bool Scanner::flush(Walk &w)
{
    w.lastFlush = std::chrono::steady_clock::now();
    if (!w.batch.empty()) {
        const std::size_t n = w.batch.size();
        if (!sink_(w.batch)) {
            full_ = true;
            w.batch.clear();
            return false;
        }
        delivered_ += static_cast<int64_t>(n);
        w.batch.clear();
    }
    if (tick_ && !tick_())
        stopped_ = true;
    return !stopped_;
}

bool Scanner::collect(Walk &w, bool all)
{
    while (!stopped_ && !full_ && !runs_.empty()) {
        EntryRun &run = *runs_.front();
        // Besides finished runs, the oldest is waited for when the walk is far ahead.
        if (!all && queuedPaths_ <= kAhead && !pool_.done(run))
            break;
        pool_.wait(run);
        std::shared_ptr<EntryRun> taken = std::move(runs_.front());
        runs_.pop_front();
        queuedPaths_ -= taken->size;
        for (QString &entry : taken->entries) {
            if (entry.isEmpty())
                continue;
            w.batch.push_back(std::move(entry));
            ++w.count;
            if (w.batch.size() >= static_cast<qsizetype>(kBatch))
                if (!flush(w))
                    break;
        }
        if (std::chrono::steady_clock::now() - w.lastFlush > kBatchTime && !stopped_ && !full_)
            flush(w);
    }
    return !stopped_ && !full_;
}

int Scanner::scan(const std::string &dosDir, const std::string &patterns, bool recurse, bool junkRule)
{
    if (stopped_ || full_)
        return full_ ? kListFull : 0;
    Walk w;
    w.patterns = patterns;
    w.recurse = recurse;
    w.junkRule = junkRule;
    std::optional<std::string> native = platform::dosfs::toNative(dosDir.size() == 2 ? dosDir + "\\" : dosDir);
    if (!native)
        return 0;
    // The walk follows the names on disk, under the drive it was asked for (a drive
    // may lie inside another one); the drive letter is lower case.
    const platform::dosfs::Drive *drive = platform::dosfs::findDrive(dosDir[0]);
    if (!drive || native->compare(0, drive->root.size(), drive->root) != 0)
        return 0;
    std::string dos{static_cast<char>(std::tolower(static_cast<unsigned char>(dosDir[0]))), ':'};
    for (std::size_t i = drive->root.size(); i < native->size(); ++i)
        dos += (*native)[i] == '/' ? '\\' : (*native)[i];
    if (dos.size() > 2 && dos[2] != '\\')
        dos.insert(2, 1, '\\');
    const bool lowerOk = platform::dosfs::toNative(toLower(dos)) == native;
    // What a stop left queued is dropped: no task outlives the walk they serve, also
    // when the List or the events throw.
    struct Settle {
        Scanner &scanner;
        ~Settle()
        {
            scanner.pool_.clear();
            scanner.runs_.clear();
            scanner.queuedPaths_ = 0;
        }
    };
    {
        Settle settle{*this};
        auto top = std::make_shared<DirRead>(*this, w, dos, *native, lowerOk, false, 0);
        walk(w, *top);
        collect(w, true);
    }
    // The last batch, also after a stop: what was counted is listed.
    if (!full_)
        flush(w);
    return full_ ? kListFull : w.count;
}

int Scanner::walk(Walk &w, DirRead &read)
{
    pool_.wait(read);
    pool_.addWaiting(-static_cast<std::ptrdiff_t>(read.files.size()));
    if (!read.listed || !w.entered.emplace(read.dev, read.ino).second)
        return 0;
    _WaitCursor();
    // The subdirectories are read ahead while this directory's entries are made.
    std::vector<std::shared_ptr<DirRead>> children;
    std::vector<std::shared_ptr<ScanPool::Task>> tasks;
    for (DirRead::Subdirectory &sub : read.subdirectories) {
        children.push_back(std::make_shared<DirRead>(*this, w, read.dos + "\\" + sub.name,
                                                     joinNative(read.native, sub.name.c_str()), sub.lower, true,
                                                     read.dev));
        tasks.push_back(children.back());
    }
    read.subdirectories.clear();
    pool_.push(ScanPool::Queue::Reads, std::move(tasks));

    std::vector<std::string> run;
    auto submit = [&] {
        if (run.empty())
            return;
        queuedPaths_ += run.size();
        runs_.push_back(std::make_shared<EntryRun>(std::move(run)));
        run.clear();
        pool_.push(ScanPool::Queue::Entries, {runs_.back()});
    };
    for (std::string &path : read.files) {
        if (once_ && !listed_.insert(path).second)
            continue;
        run.push_back(std::move(path));
        if (run.size() >= kRun) {
            submit();
            if (!collect(w, false))
                return full_ ? kListFull : 0;
        }
    }
    read.files.clear();
    submit();
    // Between directories the program stays responsive; the List takes the entries in
    // batches.
    if (!collect(w, false))
        return full_ ? kListFull : 0;
    if (tick_ && !tick_())
        stopped_ = true;
    if (stopped_)
        return 0;
    for (std::shared_ptr<DirRead> &child : children) {
        const int result = walk(w, *child);
        child.reset(); // its lists are spent
        if (result == kListFull)
            return kListFull;
        if (stopped_ || full_)
            return full_ ? kListFull : 0;
    }
    return 0;
}

} // namespace filescan

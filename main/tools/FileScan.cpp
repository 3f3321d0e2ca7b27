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
    std::vector<std::string> batch;
    std::chrono::steady_clock::time_point lastFlush = std::chrono::steady_clock::now();
    int count = 0;
};

Scanner::Scanner(Sink sink, Tick tick) : sink_(std::move(sink)), tick_(std::move(tick)), mounts_(readMounts()) {}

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
    int result = walk(w, dos, *native, lowerOk, false, 0);
    if (result != kListFull && !flush(w) && full_)
        result = kListFull;
    if (result != kListFull)
        result = w.count;
    return full_ ? kListFull : result;
}

int Scanner::walk(Walk &w, const std::string &dos, const std::string &native, bool lowerOk, bool parentKnown,
                  uint64_t parentDev)
{
    if (dos.size() > kMaxPath || systemDirectory(native))
        return 0;
    for (const std::string &root : otherRoots_)
        if (root == native)
            return 0;
    struct stat self{};
    if (::lstat(native.c_str(), &self) != 0 || !S_ISDIR(self.st_mode))
        return 0;
    if ((!parentKnown || self.st_dev != parentDev) && skipMount(native))
        return 0;
    if (!w.entered.emplace(self.st_dev, self.st_ino).second)
        return 0;

    _WaitCursor();
    platform::UniqueFd dirFd(::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dirFd)
        return 0;
    std::unique_ptr<DIR, int (*)(DIR *)> dir(::fdopendir(dirFd.get()), &::closedir);
    if (!dir)
        return 0;
    (void)dirFd.release();

    struct Item {
        std::string name;
        bool directory;
    };
    std::vector<Item> items;
    std::vector<std::string> capitalised; // names with capitals, hidden ones too
    while (dirent *e = ::readdir(dir.get())) {
        const char *name = e->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        if (std::any_of(name, name + std::strlen(name), [](char c) { return c >= 'A' && c <= 'Z'; }))
            capitalised.emplace_back(name);
        if (name[0] == '.')
            continue; // hidden
        unsigned char type = e->d_type;
        if (type == DT_UNKNOWN || type == DT_LNK) {
            struct stat st{};
            if (::fstatat(::dirfd(dir.get()), name, &st, type == DT_LNK ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
                continue; // a dangling link is a system entry
            if (type == DT_LNK && S_ISDIR(st.st_mode))
                continue; // a linked directory is a system entry: never followed
            type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
        }
        if (type == DT_REG || type == DT_DIR)
            items.push_back({name, type == DT_DIR});
    }
    dir.reset();
    std::sort(items.begin(), items.end(),
              [](const Item &a, const Item &b) { return std::strcmp(a.name.c_str(), b.name.c_str()) < 0; });
    // A name with capitals may be listed in lower case when no other name of the
    // directory folds to the same text: then the lower-case spelling finds this file.
    std::unordered_map<std::string, int> folded;
    for (const std::string &name : capitalised)
        ++folded[toLower(name)];
    // (A name already in lower case is found as written: it always names itself.)
    auto lowerNames = [&](const std::string &name, const std::string &lowerName) {
        if (lowerName == name)
            return true;
        struct stat st{};
        return folded[lowerName] == 1 && ::lstat(joinNative(native, lowerName.c_str()).c_str(), &st) != 0;
    };

    const std::string lowerDos = toLower(dos);
    const bool junkDir = w.junkRule && hasJunkWord(lowerDos);
    bool hasSubdirectories = false;
    for (const Item &item : items) {
        if (item.directory) {
            hasSubdirectories = true;
            continue;
        }
        bool take = _Match(w.patterns.c_str(), item.name.c_str()) != 0;
        const std::string path = dos + "\\" + item.name;
        if (!take && junkDir) {
            struct stat st{};
            const std::string file = joinNative(native, item.name.c_str());
            take = ::stat(file.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) != 0;
        }
        if (!take || path.size() > kMaxPath)
            continue;
        // Lower case only where it names this same file: a sibling that differs only
        // in case keeps the real names.
        const std::string lowerName = toLower(item.name);
        const bool lower = lowerOk && lowerNames(item.name, lowerName);
        std::string listed = lower ? toLower(path) : path;
        if (once_ && !listed_.insert(listed).second)
            continue;
        char buffer[256] = {};
        listed.copy(buffer, sizeof buffer - 1);
        if (!_NameToEntry(buffer))
            continue;
        w.batch.emplace_back(buffer);
        ++w.count;
        if (w.batch.size() >= kBatch || std::chrono::steady_clock::now() - w.lastFlush > kBatchTime) {
            if (!flush(w))
                return full_ ? kListFull : 0;
        }
    }
    // Between directories the program stays responsive; the List takes the entries in
    // batches.
    if (tick_ && !tick_())
        stopped_ = true;
    if (stopped_)
        return 0;
    if (!w.recurse || !hasSubdirectories)
        return 0;
    for (const Item &item : items) {
        if (!item.directory)
            continue;
        const std::string lowerName = toLower(item.name);
        const bool childLower = lowerOk && lowerNames(item.name, lowerName);
        if (walk(w, dos + "\\" + item.name, joinNative(native, item.name.c_str()), childLower, true,
                 self.st_dev) == kListFull)
            return kListFull;
        if (stopped_)
            return 0;
    }
    return 0;
}

} // namespace filescan

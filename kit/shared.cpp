// The library's one copy of data for every program that uses it at the same time:
// a small file in the per-user runtime directory, mapped into each process. The
// first process to map it (no other holder of the shared lock) starts it afresh.
#include "shared.h"

#include "platform/base/paths.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace kit {

namespace {

void startAfresh(SharedData &data)
{
    data.seed = 0;
    data.frame = 0;
    data.lastSecond = 0;
    for (int v = 0; v < 64; ++v)
        data.uuTable[v] = static_cast<char>(32 + v);
    data.uuFirst = kUuStandardFirst;
    data.uuCustom = 0;
}

constexpr uint32_t kMagic = 0x564b5345; // "VKSE": the layout with the UU table

SharedData g_local = [] {
    SharedData d{};
    startAfresh(d);
    return d;
}(); // used when the runtime directory cannot be mapped
std::atomic<SharedData *> g_shared{nullptr};
int g_fd = -1;
std::mutex g_mapMutex;

void mapShared()
{
    const std::string path = platform::runtimeDirectory() + "/vellkit.shm";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        g_shared = &g_local;
        return;
    }
    bool alone = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (::ftruncate(fd, sizeof(SharedData)) != 0) {
        ::close(fd);
        g_shared = &g_local;
        return;
    }
    void *p = ::mmap(nullptr, sizeof(SharedData), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        ::close(fd);
        g_shared = &g_local;
        return;
    }
    auto *data = static_cast<SharedData *>(p);
    if (alone || data->magic != kMagic) {
        startAfresh(*data);
        data->magic = kMagic;
    }
    // Held for the life of the process: tells later processes that the data is in use.
    ::flock(fd, LOCK_SH);
    g_fd = fd;
    g_shared = data;
}

} // namespace

SharedData &shared()
{
    if (SharedData *p = g_shared.load(std::memory_order_acquire))
        return *p;
    std::lock_guard lock(g_mapMutex);
    if (!g_shared.load())
        mapShared();
    return *g_shared.load();
}

void resetShared()
{
    std::lock_guard lock(g_mapMutex);
    SharedData *p = g_shared.exchange(nullptr);
    if (p && p != &g_local)
        ::munmap(p, sizeof(SharedData));
    if (g_fd >= 0)
        ::close(g_fd);
    g_fd = -1;
    g_local = SharedData{};
    startAfresh(g_local);
}

} // namespace kit

// Password dictionaries: the pass phrase check and the Dictionary Manager's
// search and delete.
#include "kitcore.h"
#include "vellkit.h"

#include "platform/dialogs/dialogs.h"
#include "platform/dosfs/dosfs.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace dlg = platform::dialogs;
namespace dosfs = platform::dosfs;

namespace {

// A dictionary's bytes, mapped for the length of one check.
class MappedFile {
public:
    explicit MappedFile(const char *dosPath)
    {
        fd_ = kit::openDos(dosPath, O_RDONLY);
        if (fd_ < 0)
            return;
        struct stat st{};
        if (::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode)) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
        size_ = static_cast<std::size_t>(st.st_size);
        if (size_ > 0) {
            void *p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd_, 0);
            if (p != MAP_FAILED) {
                data_ = static_cast<const char *>(p);
            } else if (kit::readWholeFile(dosPath, copy_)) {
                size_ = copy_.size();
            } else {
                ::close(fd_);
                fd_ = -1;
            }
        }
    }
    ~MappedFile()
    {
        if (data_)
            ::munmap(const_cast<char *>(data_), size_);
        if (fd_ >= 0)
            ::close(fd_);
    }
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;
    bool isOpen() const { return fd_ >= 0; }
    std::string_view bytes() const
    {
        return data_ ? std::string_view(data_, size_) : std::string_view(copy_);
    }

private:
    int fd_ = -1;
    const char *data_ = nullptr;
    std::size_t size_ = 0;
    std::string copy_;
};

int16_t askContinue(const std::string &text)
{
    const int answer =
        dlg::messageBox(nullptr, text, "Vellora", dlg::Icon::Question, dlg::Buttons::YesNo);
    return answer == dlg::IdYes ? 1 : 2;
}

int cannotOpen(const char *file)
{
    return dlg::messageBox(nullptr, std::string("Error : can't open \"") + file + "\" !", "Error",
                           dlg::Icon::Stop, dlg::Buttons::OK);
}

} // namespace

extern "C" int16_t _CheckPassword(const int16_t *enabled, const char *const *files,
                                  const char *password, int16_t enabledCount)
{
    if (!enabled || !files || !password)
        return 1;
    const std::string upper = kit::toUpper(password);
    int handled = 0;
    for (std::size_t i = 0; handled < enabledCount; ++i) {
        if (enabled[i] != 1)
            continue;
        ++handled;
        if (!files[i])
            break;
        MappedFile dictionary(files[i]);
        if (!dictionary.isOpen()) {
            dlg::messageBeep();
            return askContinue(std::string("Error : can't open \"") + files[i] +
                               "\" !\nDo you want to continue ?");
        }
        if (kit::containsWord(dictionary.bytes(), upper))
            return askContinue("This password is commonly used !\nDo you want to continue ?");
    }
    return 1;
}

extern "C" int16_t _SearchWord(char *word, const char *file)
{
    if (!word || !file)
        return 0;
    std::string data;
    if (!kit::readWholeFile(file, data)) {
        cannotOpen(file);
        return 0;
    }
    const std::string lower = kit::toLower(word);
    kit::copyOut(word, lower, lower.size() + 1);
    return kit::containsLine(data, lower) ? 1 : 0;
}

extern "C" int16_t _DeleteWord(const char *word, const char *file)
{
    if (!word || !file)
        return 0;
    std::string data;
    if (!kit::readWholeFile(file, data))
        return static_cast<int16_t>(cannotOpen(file));
    int answer = dlg::messageBox(nullptr, "Are you sure you want to delete this word ?",
                                 "Delete a Word", dlg::Icon::Question, dlg::Buttons::YesNo);
    if (answer != dlg::IdYes)
        return static_cast<int16_t>(answer);

    auto native = dosfs::toNative(file);
    if (!native)
        return static_cast<int16_t>(cannotOpen(file));
    // The new dictionary is written beside the old one and renamed over it, so a
    // failure at any point leaves the old dictionary whole.
    std::string tmp = *native + ".XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0)
        return static_cast<int16_t>(cannotOpen(file));
    struct stat st{};
    ::fchmod(fd, ::stat(native->c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
    const std::string out = kit::deleteLines(data, kit::toLower(word));
    std::string_view rest(out);
    bool ok = true;
    while (ok && !rest.empty()) {
        ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            rest.remove_prefix(static_cast<std::size_t>(n));
    }
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(tmp.c_str(), native->c_str()) != 0) {
        ::unlink(tmp.c_str());
        return static_cast<int16_t>(dlg::messageBox(nullptr, std::string("Error : can't open \"") +
                                                                  file + "\" !",
                                                     "Error", dlg::Icon::Stop, dlg::Buttons::OK));
    }
    return static_cast<int16_t>(dlg::messageBox(nullptr, "Word deleted successfully.", "Delete a Word",
                                                dlg::Icon::Information, dlg::Buttons::OK));
}

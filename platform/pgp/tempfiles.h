// Named temp files that a fatal signal (SIGTERM, SIGHUP, SIGINT) must not leave
// behind: the handler overwrites and removes each, then the signal takes its
// usual course. Only where the file system cannot give an unnamed file.
#pragma once

#include <csignal>
#include <string>

namespace pgp::tempfiles {

// Watches path (open as fd) until forget(); false when every slot is taken.
bool watch(int fd, const std::string &path);
void forget(int fd);

// Holds those signals back for a short step that must not be cut in two
// (giving a finished file its name).
class HoldSignals {
public:
    HoldSignals();
    ~HoldSignals();
    HoldSignals(const HoldSignals &) = delete;
    HoldSignals &operator=(const HoldSignals &) = delete;
private:
    sigset_t old_;
};

} // namespace pgp::tempfiles

#include "platform/doswindow/launch.h"

namespace platform::doswindow {

// Placeholder until the DOS window lands: nothing can be started.
unsigned start(std::string_view, int, pid_t *pid)
{
    if (pid)
        *pid = 0;
    return 2;
}

} // namespace platform::doswindow

// pgp.exe: a PGP 2.x command line on librnp.
#include "engine.h"

#include <csignal>
#include <cstring>

// A pass phrase given with -z is copied, then blanked in argv, so that it stays
// readable from /proc only for the moment before this runs.
static void blankPassPhrases(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        char *a = argv[i];
        if (a[0] != '-' || a[1] == '\0')
            continue;
        for (char *p = a + 1; *p; ++p) {
            if (*p == 'u' || *p == 'o')
                break; // the rest is a value, not option letters
            if (*p == 'z') {
                if (p[1])
                    std::memset(p + 1, 'x', std::strlen(p + 1));
                else if (i + 1 < argc)
                    std::memset(argv[i + 1], 'x', std::strlen(argv[i + 1]));
                break;
            }
        }
    }
}

int main(int argc, char **argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    blankPassPhrases(argc, argv);
    return pgp::run(args);
}

// pgp.exe: a PGP 2.x command line on librnp.
#include "engine.h"

#include <csignal>

int main(int argc, char **argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    return pgp::run(args);
}

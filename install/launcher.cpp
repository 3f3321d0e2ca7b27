// bin/vellora of an installation for every user: the programs need a program directory
// of their own that they may write, so this keeps $XDG_DATA_HOME/vellora/program in
// step with lib/vellora, places pgp.exe, and runs that vellora.
#include "ProgramSync.h"

#include "platform/base/paths.h"

#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <vector>

int main(int argc, char *argv[])
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path shared = fs::weakly_canonical(fs::path(platform::programDirectoryNative()) / "../lib/vellora", ec);
    const std::string program = platform::dataDirectory() + "/program";
    if (ec || !fs::is_regular_file(shared / "vellora", ec)) {
        std::fprintf(stderr, "vellora: no programs in %s\n", shared.c_str());
        return 127;
    }
    if (!install::syncProgramDirectory(shared.string(), program)) {
        std::fprintf(stderr, "vellora: cannot bring %s up to date\n", program.c_str());
        return 1;
    }
    install::placePgp(program + "/pgp.exe");
    const std::string vellora = program + "/vellora";
    std::vector<char *> args(argv, argv + argc);
    args.push_back(nullptr);
    args[0] = const_cast<char *>(vellora.c_str());
    ::execv(vellora.c_str(), args.data());
    std::perror(vellora.c_str());
    return 127;
}

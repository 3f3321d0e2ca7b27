/*
 * Holds the single program-wide state object, created on first use, and works out two start values
 * for it: the action asked for by the arguments and the program's own directory.
 */
#include "Program.h"

#include "platform/base/paths.h"
#include "platform/dosfs/dosfs.h"

Program &program()
{
    static Program instance;
    return instance;
}

int16_t startupActionFor(const std::string &arguments)
{
    if (arguments == "/ec")
        return 1;
    if (arguments == "/dc")
        return 2;
    if (arguments == "/sc")
        return 3;
    return 0;
}

std::string findProgramDirectory()
{
    const std::string native = platform::programDirectoryNative();
    std::string dos;
    if (auto mapped = platform::dosfs::toDos(native)) {
        dos = *mapped;
    } else {
        // Outside every drive: keep the native path in DOS spelling.
        dos = native;
        for (char &c : dos)
            if (c == '/')
                c = '\\';
    }
    // The closing backslash lets callers append a file name directly.
    if (dos.empty() || dos.back() != '\\')
        dos += '\\';
    return dos;
}

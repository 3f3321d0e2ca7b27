// Program-wide state of the main program, set once at start.
#pragma once

#include <cstdint>
#include <string>

class MainWindow;

struct Program {
    int16_t startupAction = 0; // 0 normal, 1 "/ec", 2 "/dc", 3 "/sc"
    std::string pgpExePath;    // PGP directory + "pgp.exe", at most 255 characters
    std::string programDirectory; // DOS path ending in a backslash
    MainWindow *mainWindow = nullptr;
    std::string currentFile;   // the file a single-file operation works on (a drop)
};

Program &program();

// The whole argument string against "/ec", "/dc", "/sc": exact and case-sensitive.
int16_t startupActionFor(const std::string &arguments);

// The directory of the running program as a DOS path with a trailing backslash.
std::string findProgramDirectory();

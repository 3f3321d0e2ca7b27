// From the start of the process to the tool's window on the screen.
#pragma once

#include <string>

// Chooses the mode, refuses a start without a valid switch or without the main
// window, brings an open window of the same mode forward, and otherwise runs the
// tool. The process's exit code.
int runExtension(const std::string &arguments);

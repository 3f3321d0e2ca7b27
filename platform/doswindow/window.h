// The window half of doswindow, a module of its own (libdoswindow.so): the
// program that starts it links no Qt, so the window's program runs while Qt loads.
#pragma once

#include "platform/doswindow/channel.h"
#include "platform/doswindow/terminal.h"

#include <optional>

// Shows the window for `request` and runs its session to the end; `first` is its
// program when already started. Returns the process's exit status.
extern "C" int vellora_doswindow_run(int argc, char **argv, platform::doswindow::LaunchRequest *request,
                                     std::optional<platform::doswindow::FirstProgram> *first);

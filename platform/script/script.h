// VELLORA_SCRIPT / VELLORA_LOG: the one place through which every modal
// interaction of every program can be answered from outside and observed.
// One script serves every process started under it: a line taken by one process
// is gone for all (the read position is shared under a lock, in a file beside
// the script: "<script>.pos").
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::script {

bool scripted();  // VELLORA_SCRIPT is set
bool logging();   // VELLORA_LOG is set

// Next line of the script (without line end), taken for all processes. nullopt at the end.
std::optional<std::string> takeLine();
// The next line without taking it. nullopt at the end.
std::optional<std::string> peekLine();
// Takes the next line only when its first word is one of `verbs` (space-separated list).
std::optional<std::string> takeLineIf(std::string_view verbs);
// The files whose change may bring a new line: the script and the shared read
// position. Empty without a script.
std::vector<std::string> lineSources();

// Takes the next line only when `accept` says yes to it.
std::optional<std::string> takeLineWhere(const std::function<bool(std::string_view)> &accept);
// Appends one line to VELLORA_LOG (under a lock; no-op when not logging).
void log(std::string_view line);
// Several lines at once (one open and one write).
void logLines(const std::vector<std::string> &lines);
// "status <text>"
void logStatus(std::string_view text);
// "script ended", once per process.
void logScriptEnded();

// Splits a script line into words; double quotes group words and are removed.
std::vector<std::string> words(std::string_view line);

// A script that cannot be followed: writes "<program>: script: <message>" to stderr
// and ends the process with status 3, so a test never hangs or silently goes on.
[[noreturn]] void fail(std::string_view message);

} // namespace platform::script

// Set files: "#VelloraSetTag", then the full path of each List entry from the last
// to the first, one per line in DOS text mode. Read back as white-space separated words.
#pragma once

#include <string>
#include <string_view>

class FileListBox;

inline constexpr std::string_view kSetTag = "#VelloraSetTag";

enum class SetResult { Failed, Loaded };

// The path is the program directory followed by `name` when `inProgramDirectory`.
// False when the file could not be created or written completely.
bool writeSetFile(const FileListBox &list, std::string_view name, bool inProgramDirectory);
// Failed: not a Set file (or unreadable, or no word after the tag); the List is then
// unchanged unless words followed. Words naming missing files are skipped.
SetResult readSetFile(FileListBox &list, std::string_view name, bool inProgramDirectory);

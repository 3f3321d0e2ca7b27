// Internals shared by the units of libvellkit.so. Not exported: the tests link
// the units directly (vellkit_core) and reach these.
#pragma once

#include "platform/base/text.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kit {

// Longest text a caller's buffer takes: 255 characters and a NUL.
inline constexpr std::size_t kMaxText = 255;

// Copies `text` into a caller's buffer of `size` bytes (at most size-1 characters and a NUL).
void copyOut(char *buffer, std::string_view text, std::size_t size = kMaxText + 1);

using platform::text::equalNoCase;
using platform::text::toLower;
using platform::text::toUpper;

// The PGP directory: PGPPATH (native values converted to DOS) with one backslash appended.
std::string pgpDirectory();

// The program directory as a DOS path without a trailing backslash ("c:\vellora"),
// from the directory of the library's own file. Tests may point it elsewhere (native path).
std::string programDirectory();
void setProgramDirectoryNative(std::optional<std::string> nativeDirectory);

// Opens a DOS path with open(2) flags; -1 on failure. A file whose owner has no write
// bit is read-only, also for root, as DOS attributes are.
int openDos(std::string_view dosPath, int flags, int mode = 0644);

// Opens a file to read its bytes: only a regular file has any (a directory opens on
// Linux, never on DOS). -1 on failure.
int openRegular(std::string_view dosPath);

// True when the two DOS paths name one file: the same full path without regard to
// case, or the same file on disk (a link, another spelling that resolves to it).
bool namesSameFile(std::string_view a, std::string_view b);

// The file name of a path: what follows its last backslash, slash or colon.
std::string_view fileNamePart(std::string_view path);

// Reads `size` bytes at `offset` of `fd`, or as many as the file has there; -1 on a
// read error.
long readAt(int fd, void *buffer, std::size_t size, int64_t offset);

// One step of a long operation: the wait cursor's next frame, and other programs run.
void progress();

// Reads a whole file into `out`; false when it cannot be opened or read.
bool readWholeFile(std::string_view dosPath, std::string &out);

// Configuration text (DOS text mode already undone: LF line ends).
// The value of parameter `name`, or nullopt when no parameter line sets it.
std::optional<std::string> findParam(std::string_view text, std::string_view name);
// The text rewritten with `name` set to `value` (already normalised).
std::string rewriteParam(std::string_view text, std::string_view name, std::string_view value,
                         bool quoted);

// Dictionary readers over a file's bytes.
// True when a white-space separated word, not beginning with '#', equals `upperWord`
// without regard to case (`upperWord` is upper case).
bool containsWord(std::string_view data, std::string_view upperWord);
// True when a line not beginning with '#' equals `lowerWord` without regard to case.
bool containsLine(std::string_view data, std::string_view lowerWord);
// The lines of `data` lower-cased, without those equal to `lowerWord`, each ended by CR LF.
std::string deleteLines(std::string_view data, std::string_view lowerWord);

// Path helpers of the List.
std::string condense(std::string_view path, int width);
std::optional<std::string> makeEntry(std::string_view path);
std::string entryToName(std::string_view entry);
bool match(std::string_view pattern, std::string_view name);

// The day number of a date: 1 January 1996 is day 1 (every fourth year a leap year).
int32_t dayNumber(int year, int month, int day);
// The recipient list: recip.lst's text (CR LF lines) from PGP's key listing.
std::string recipientList(std::string_view listing);
// True when a line of recip.lst's text (leading white space skipped) holds `text`.
bool namesOneUserId(std::string_view list, std::string_view text);
// Every blank of `text` replaced by the three characters `" "`.
std::string quoteBetweenWords(std::string_view text);

// Feedback: the shared wait-cursor frame (0..13) and random seed.
int waitCursorFrame();
int32_t rndSeed();

} // namespace kit

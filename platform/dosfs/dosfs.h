// The DOS file system over Linux: a drive map, DOS <-> native paths,
// attributes, per-drive current directories, DOS file handles,
// find-first / find-next, DOS text mode and the exclusive open.
//
// Drive map, first found wins: $VELLORA_DRIVES ("C=/home/bob;A=/media/usb,removable;
// D=/srv,fixed,DATA"), else section [Drives] of vellora.ini (key = letter,
// value = dir[,removable|fixed][,label]), else C: = $HOME, Z: = /, and each
// directory under /media/$USER or /run/media/$USER as A:, B:, D:, ... (removable,
// labelled with the directory's name). A source counts only when it names at least
// one valid drive (a letter and an absolute directory); the first entry of a letter wins.
// DOS paths this unit returns carry the drive letter in lower case ("c:\pgp").
#pragma once

#include "platform/base/replace.h"
#include "platform/base/text.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

namespace platform::dosfs {

enum DriveType : int { DriveNone = 0, DriveRemovable = 2, DriveFixed = 3 };

struct Drive {
    char letter = 0;      // 'A'..'Z'
    std::string root;     // native directory, no trailing slash (except "/")
    DriveType type = DriveFixed;
    std::string label;    // volume label, may be empty
};

// The current drive map (read once per process; reloadDriveMap() re-reads it).
const std::vector<Drive> &drives();
void reloadDriveMap();
const Drive *findDrive(char letter); // case-insensitive; nullptr when unmapped
DriveType driveType(char letter);    // GetDriveType: 0 when unmapped

// DOS -> native. Accepts "c:\x\y", "\x\y" (current drive), "x\y" (current dir of
// the current drive), "c:x" (current dir of drive c). '/' is accepted as a separator too.
// Each existing component is matched without regard to case (exact match first);
// components that do not exist are kept as written. nullopt: unmapped drive.
std::optional<std::string> toNative(std::string_view dosPath);
// The same, also giving the lstat() of the result when resolving took it anyway
// (so that callers need not stat again); empty otherwise.
std::optional<std::string> toNative(std::string_view dosPath, std::optional<struct stat> &linkStat);

// Native -> DOS through the longest matching drive root ("c:\pgp\pubring.pgp");
// equal roots go to the lower letter. Lexical: symbolic links are not followed.
// Relative native paths are made absolute first. nullopt: no drive covers it.
std::optional<std::string> toDos(std::string_view nativePath);

// Environment values that name paths (PGPPATH, TEMP): a value starting with '/'
// is native and converted to DOS; anything else is returned as it is.
std::string dosPathFromEnv(std::string_view value);

// Full DOS path of a possibly relative DOS path (GetFullPathName / _fullpath).
// Lexical: components are kept as written, "." and ".." applied.
std::string fullPath(std::string_view dosPath);

// Current drive and per-drive current directory, as DOS keeps them. The process's
// working directory follows the current drive's directory.
char currentDrive();                            // 'C'
bool setCurrentDrive(char letter);              // false when unmapped
std::string currentDirectory(char letter = 0);  // "c:\pgp" (0 = current drive)
bool changeDirectory(std::string_view dosPath); // chdir; a drive in the path changes that drive's dir only

// Attributes (DOS bits).
enum Attribute : unsigned {
    AttrReadOnly = 0x01, AttrHidden = 0x02, AttrSystem = 0x04,
    AttrVolume = 0x08, AttrDirectory = 0x10, AttrArchive = 0x20,
};
// read-only = owner has no write bit; hidden = name begins with '.';
// system = neither regular file nor directory (a link counts as what it points to;
// a dangling link is system; a link to a directory is directory and system, so
// that searches without the system bit never follow a cycle). nullopt: does not exist.
std::optional<unsigned> attributes(std::string_view dosPath);
bool isNormalFile(std::string_view dosPath); // a regular file

// DOS date/time words of a time_t; dates before 1980 become 01/01/80 00:00.
uint16_t dosDate(int64_t unixTime);
uint16_t dosTime(int64_t unixTime);

// File handles. -1 (HFILE_ERROR) on failure. A handle is its fd (close-on-exec);
// only handles opened here are accepted. Opening a read-only file for writing
// fails, also for root. Handles open for writing carry the lockForWriting() lock.
// OfShareExclusive / OfShareDenyWrite fail while canOpenExclusive() is false.
enum OpenMode : int { OfRead = 0, OfWrite = 1, OfReadWrite = 2,
                      OfShareExclusive = 0x10, OfShareDenyWrite = 0x20 };
int lopen(std::string_view dosPath, int mode);
int lcreat(std::string_view dosPath, int attribute = 0); // create or truncate
long lread(int handle, std::span<std::byte> buffer);       // bytes read, -1 on error
long lwrite(int handle, std::span<const std::byte> data);  // bytes written, -1 on error
long llseek(int handle, long offset, int origin);          // origin 0/1/2 as SEEK_*
int lclose(int handle);                                    // 0 or -1
// The form of lcreat for writers that must never leave a partial file: a new version
// of the file, put under its name only by file.commit(). Refused (false, errno set)
// where lcreat is refused: an unmapped drive, a read-only file, a directory or other
// non-regular file under the name; also when the temporary file cannot be made.
bool createReplacing(std::string_view dosPath, AtomicFile &file, std::optional<mode_t> mode = std::nullopt);
int nativeFd(int handle);                                  // the underlying fd, -1 when unknown

// The exclusive open: fails (false) while another process holds the file open for
// writing (a read lease tells that for any writer; our own writers also lock).
// Used to learn whether a file is "in use".
bool canOpenExclusive(std::string_view dosPath);
// Our own writers call this on a file they hold open for writing, so that
// canOpenExclusive() fails for them even where leases are not available.
void lockForWriting(int nativeFd);

// find-first / find-next over a DOS pattern ("c:\pgp\*.pgp"), '*' and '?' without
// regard to case. Entries whose attributes are not covered by `attributeMask` are
// skipped as in DOS (normal files always match; hidden/system/directory need their bit).
// Entries come in name order. "." and ".." are listed (outside a drive's root) when
// the mask has AttrDirectory. "*.*" and "x.*" also match names without a dot; "x."
// matches names without one. With AttrVolume, a drive's root yields its label first
// as DOS stores it (a dot after the eighth character); a mask of AttrVolume alone
// yields only the label.
struct FindData {
    std::string name;      // the file's own name
    unsigned attributes = 0;
    int64_t size = 0;
    uint16_t date = 0, time = 0;
    int64_t mtime = 0;
};
class Finder {
public:
    Finder();
    ~Finder();
    Finder(const Finder &) = delete;
    Finder &operator=(const Finder &) = delete;
    bool first(std::string_view dosPattern, unsigned attributeMask, FindData &out);
    bool next(FindData &out);
private:
    struct Impl;
    Impl *impl_;
};

// File operations on DOS paths (true on success). As in DOS, a read-only file
// cannot be deleted, and a rename never replaces an existing file (a change of
// case of the same file is allowed); the new name is created as written.
bool removeFile(std::string_view dosPath);
bool renameFile(std::string_view from, std::string_view to);
bool makeDirectory(std::string_view dosPath);
bool removeDirectory(std::string_view dosPath);
bool exists(std::string_view dosPath);

// DOS text mode on a whole string: "\n" -> "\r\n" on writing; "\r\n" -> "\n" on reading.
using text::toDosText;
using text::fromDosText;

// A text file read line by line in DOS text mode (CR of CR LF dropped).
// Lines longer than `maxLine` are returned in pieces of `maxLine` characters
// (a line of exactly `maxLine` is one line); words likewise. A lone CR is data.
class TextReader {
public:
    explicit TextReader(std::string_view dosPath, std::size_t maxLine = 255);
    ~TextReader();
    TextReader(const TextReader &) = delete;
    TextReader &operator=(const TextReader &) = delete;
    bool isOpen() const;
    bool readLine(std::string &line); // false at end
    bool readWord(std::string &word); // white-space separated words; false at end
private:
    struct Impl;
    Impl *impl_;
};

// Tests only: the directories whose subdirectories are the default removable
// drives (normally /media/$USER and /run/media/$USER). Reloads the drive map.
void setMediaBasesForTesting(std::vector<std::string> bases);

} // namespace platform::dosfs

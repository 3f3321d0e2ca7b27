/* libvellkit.so: the shared library of Vellora and its extension.
 * A C ABI; the exports are listed in the order of their ordinals.
 * Buffers are the caller's (256 bytes unless said otherwise); the library never
 * writes past 255 characters and a NUL. Paths are DOS paths ("c:\pgp\pubring.pgp"). */
#ifndef VELLKIT_H
#define VELLKIT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(VELLKIT_BUILD)
/* Marks the exports while the library itself is built, so they stay visible even if other symbols
   are hidden by default. Programs including this header get an empty macro. */
#define VELLKIT_API __attribute__((visibility("default")))
#else
#define VELLKIT_API
#endif

VELLKIT_API int16_t WEP(int16_t param);
VELLKIT_API int16_t _PlayClick(void);
VELLKIT_API int16_t _PlayWind(void);
VELLKIT_API void    _WaitCursor(void);
/* Returns 1 for a nonzero `close` and 0 otherwise, even when pgp.pif could not be opened or
   changed. */
VELLKIT_API int16_t _SetWinClose(int16_t close);
VELLKIT_API int16_t _GetWinClose(void);
VELLKIT_API int16_t _SetPGPParam(const char *name, char *value, int16_t quoted);
VELLKIT_API int16_t _GetPGPParam(const char *name, char *result, int16_t quoted);
/* Needs only 11 bytes, and returns the pointer it was given; null is returned as null. */
VELLKIT_API char   *_GetPGPIniName(char *name);
VELLKIT_API int16_t _UUCommand(int16_t command, const char *input, const char *output, int16_t splitKB);
VELLKIT_API int16_t _RestoreKR(const char *drive);
VELLKIT_API int16_t _BackupKR(const char *drive);
VELLKIT_API int16_t _GetElapsedTime(void);
/* Advances the shared seed by compare-and-exchange and returns the new value. Draws made by other
   processes move the same sequence on. */
VELLKIT_API int32_t _Rnd(void);
/* Stores seed % 2147483646 + 1, so that 0 becomes 1, after which _Rnd gives 16807. */
VELLKIT_API void    _SetRndSeed(int32_t seed);
VELLKIT_API int16_t _PcxStego(int16_t mode, const char *picture, const char *message,
                              const char *output, int16_t depth);
VELLKIT_API int16_t _ExpandID(char *recipients, int16_t keepPif);
VELLKIT_API void    _UpdateRL(int16_t keepPif);
/* Acts only when `keepPif` is 0: moves pgp.pif from the PGP directory back to the program
   directory. */
VELLKIT_API void    _RemovePif(int16_t keepPif);
/* Ignores its argument. Returns 0 at once when the PGP directory already has a readable pgp.pif,
   otherwise the result of _Move. */
VELLKIT_API int16_t _MovePif(int16_t keepPif);
VELLKIT_API int16_t _Split(const char *path, int16_t partSize);
VELLKIT_API int16_t _Append(const char *target, const char *source);
VELLKIT_API int16_t _Move(const char *source, const char *destination, int16_t quiet);
VELLKIT_API int16_t _Copy(const char *source, const char *destination, int16_t quiet);
VELLKIT_API int16_t _WipeOut(const char *path, int16_t method);
VELLKIT_API int16_t _CheckPassword(const int16_t *enabled, const char *const *files,
                                   const char *password, int16_t enabledCount);
/* Returns 0 on success and 1 on failure. The drive is changed before the directory, so a failure
   may leave the new drive current. */
VELLKIT_API int16_t _GoHome(void);
VELLKIT_API int16_t _LoadStatus(char *status, const char *action, const char *object, int16_t width);
VELLKIT_API int16_t _DeleteWord(const char *word, const char *file);
VELLKIT_API int16_t _SearchWord(char *word, const char *file);
VELLKIT_API int16_t _Synchronize(char *source, char *target, int16_t mode, const char *caption);
VELLKIT_API int16_t _EntryToName(char *entry);
VELLKIT_API int16_t _NameToEntry(char *path);
VELLKIT_API int16_t _Condense(char *path, int16_t width);
VELLKIT_API int16_t _Match(const char *pattern, const char *name);
VELLKIT_API int16_t _GetLabel(char drive, char *label);
VELLKIT_API int16_t _FindDrives(char *drives, int16_t kind);

#ifdef __cplusplus
}
#endif

#endif /* VELLKIT_H */

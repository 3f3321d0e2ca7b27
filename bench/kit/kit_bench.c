/* One library call per run, through the C ABI; the bench times the whole process
 * (start, library load, call, exit), as a caller pays it.
 *   kit_bench load | copy SRC DST | split PATH KB | append TARGET SOURCE |
 *             wipe PATH METHOD | check DICTIONARY PASSWORD
 * Paths are DOS paths over the drive map of VELLORA_DRIVES. "check" exits 0 when the
 * password is in the dictionary, 1 when not. */
#include "vellkit.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char **argv)
{
    if (argc == 2 && strcmp(argv[1], "load") == 0) {
        (void)_GetWinClose(); /* the library is loaded and one call bound */
        return 0;
    }
    if (argc != 4)
        return 2;
    const char *op = argv[1];
    int r;
    if (strcmp(op, "copy") == 0)
        r = _Copy(argv[2], argv[3], 0);
    else if (strcmp(op, "split") == 0)
        r = _Split(argv[2], (int16_t)atoi(argv[3]));
    else if (strcmp(op, "append") == 0)
        r = _Append(argv[2], argv[3]);
    else if (strcmp(op, "wipe") == 0)
        r = _WipeOut(argv[2], (int16_t)atoi(argv[3]));
    else if (strcmp(op, "check") == 0) {
        const int16_t enabled[1] = {1};
        const char *const files[1] = {argv[2]};
        return _CheckPassword(enabled, files, argv[3], 1) == 1 ? 1 : 0;
    } else
        return 2;
    if (r != 0)
        fprintf(stderr, "kit_bench %s: result %d\n", op, r);
    return r == 0 ? 0 : 3;
}

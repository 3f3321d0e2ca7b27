/* One library call per run, through the C ABI. Prints the call's wall time in
 * seconds: the library is loaded once by the programs that use it, so its load
 * time is no part of an operation (the tool's own start is part of the tool's).
 *   kit_bench copy SRC DST | split PATH KB | append TARGET SOURCE |
 *             wipe PATH METHOD | check DICTIONARY PASSWORD
 * Paths are DOS paths over the drive map of VELLORA_DRIVES. */
#include "vellkit.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    const char *op = argv[1];
    int r;
    struct timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    if (strcmp(op, "copy") == 0 && argc == 4)
        r = _Copy(argv[2], argv[3], 0);
    else if (strcmp(op, "split") == 0 && argc == 4)
        r = _Split(argv[2], (int16_t)atoi(argv[3]));
    else if (strcmp(op, "append") == 0 && argc == 4)
        r = _Append(argv[2], argv[3]);
    else if (strcmp(op, "wipe") == 0 && argc == 4)
        r = _WipeOut(argv[2], (int16_t)atoi(argv[3]));
    else if (strcmp(op, "check") == 0 && argc == 4) {
        const int16_t enabled[1] = {1};
        const char *const files[1] = {argv[2]};
        r = _CheckPassword(enabled, files, argv[3], 1) == 1 ? 0 : 1;
    } else
        return 2;
    clock_gettime(CLOCK_MONOTONIC, &t1);
    printf("%.6f\n", (double)(t1.tv_sec - t0.tv_sec) + (double)(t1.tv_nsec - t0.tv_nsec) / 1e9);
    if (r != 0)
        fprintf(stderr, "kit_bench %s: result %d\n", op, r);
    return r == 0 ? 0 : 1;
}

/* One call of the kit per process, as a caller pays it:
 *   codec_bench uu 0|1 <input> <output>        _UUCommand (encode / decode)
 *   codec_bench hide <picture> <file> <output>  _PcxStego H, depth 1
 *   codec_bench reveal <picture> <output>       _PcxStego R, depth 1
 * Exits with the call's result. */
#include "vellkit.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char **argv)
{
    if (argc == 5 && strcmp(argv[1], "uu") == 0)
        return _UUCommand((int16_t)atoi(argv[2]), argv[3], argv[4], 0);
    if (argc == 5 && strcmp(argv[1], "hide") == 0)
        return _PcxStego('H', argv[2], argv[3], argv[4], 1);
    if (argc == 4 && strcmp(argv[1], "reveal") == 0)
        return _PcxStego('R', argv[2], NULL, argv[3], 1);
    fprintf(stderr, "usage: codec_bench uu 0|1 in out | hide pic file out | reveal pic out\n");
    return 2;
}

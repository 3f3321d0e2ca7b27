/* libmspack's own SZDD expansion, file by file: szdd_expand IN OUT [IN OUT ...].
   The yardstick for the installer's decoding. */
#include <mspack.h>
#include <stdio.h>

int main(int argc, char **argv)
{
    struct msszdd_decompressor *d = mspack_create_szdd_decompressor(NULL);
    if (!d)
        return 2;
    int status = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (d->decompress(d, argv[i], argv[i + 1]) != MSPACK_ERR_OK) {
            fprintf(stderr, "szdd_expand: %s failed\n", argv[i]);
            status = 1;
        }
    }
    mspack_destroy_szdd_decompressor(d);
    return status;
}

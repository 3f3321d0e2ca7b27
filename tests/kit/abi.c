/* The library from outside: a plain C program calling the exports through the C ABI.
 * Run by abi.sh inside a private world whose program directory holds copies of this
 * program and of libvellkit.so; abi.sh then checks the log of the boxes.
 * "kit_abi rnd" prints one _Rnd() value (another process sharing the seed);
 * "kit_abi updaterl" rebuilds recip.lst; "kit_abi expand <text>" prints the text
 * after _ExpandID. */
#include "vellkit.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* Failed checks are counted rather than ending the run, so one run reports them together. The
   count becomes exit code 1, while 2 means the setup itself failed. */
static int failures = 0;

#define CHECK(cond)                                                                     \
    do {                                                                                \
        if (!(cond)) {                                                                  \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);    \
            ++failures;                                                                 \
        }                                                                               \
    } while (0)

/* A failing comparison evaluates both arguments a second time for the message, so a call passed
   here must give the same string when repeated. */
#define CHECK_STR(a, b)                                                                 \
    do {                                                                                \
        if (strcmp((a), (b)) != 0) {                                                    \
            fprintf(stderr, "%s:%d: \"%s\" != \"%s\"\n", __FILE__, __LINE__, (a), (b)); \
            ++failures;                                                                 \
        }                                                                               \
    } while (0)

/* Borrowed from the environment. main sets it before the helpers below are used, since they join
   it with paths relative to the private world. */
static const char *root;

static void put(const char *relative, const char *text)
{
    char path[512];
    snprintf(path, sizeof path, "%s/%s", root, relative);
    FILE *f = fopen(path, "wb");
    if (!f) {
        perror(path);
        exit(2);
    }
    /* Binary mode keeps the CR LF pairs as they stand, so the sizes checked later can be counted
       from the literals. */
    fputs(text, f);
    fclose(f);
}

static long size_of(const char *relative)
{
    char path[512];
    struct stat st;
    snprintf(path, sizeof path, "%s/%s", root, relative);
    /* The checks for size_of(...) < 0 rely on -1 to show that a file is gone; an empty file gives
       0. */
    return stat(path, &st) == 0 ? (long)st.st_size : -1;
}

static int read_byte(const char *relative, long offset)
{
    char path[512];
    snprintf(path, sizeof path, "%s/%s", root, relative);
    FILE *f = fopen(path, "rb");
    if (!f)
        return -1;
    /* Past the end fgetc gives EOF, which is negative, so neither a missing nor a short file
       passes for a byte of 0. */
    fseek(f, offset, SEEK_SET);
    int c = fgetc(f);
    fclose(f);
    return c;
}

int main(int argc, char **argv)
{
    char buf[256];
    if (argc > 1 && strcmp(argv[1], "rnd") == 0) {
        printf("%ld\n", (long)_Rnd());
        return 0;
    }
    if (argc > 1 && strcmp(argv[1], "updaterl") == 0) {
        _UpdateRL(0);
        return 0;
    }
    if (argc > 2 && strcmp(argv[1], "expand") == 0) {
        snprintf(buf, sizeof buf, "%s", argv[2]);
        _ExpandID(buf, 0);
        printf("%s\n", buf);
        return 0;
    }
    root = getenv("KIT_ROOT");
    if (!root)
        return 2;

    /* Random numbers: unseeded in a fresh process, then the minimal standard. */
    CHECK(_Rnd() == 2147483647);
    CHECK(_Rnd() == 2147483647);
    _SetRndSeed(0);
    CHECK(_Rnd() == 16807);
    CHECK(_Rnd() == 282475249);

    /* The program directory is the library's own. */
    CHECK(_GoHome() == 0);
    char cwd[512], expect[512];
    snprintf(expect, sizeof expect, "%s/c/prog", root);
    CHECK(getcwd(cwd, sizeof cwd) && strcmp(cwd, expect) == 0);

    /* PGP parameters. */
    CHECK_STR(_GetPGPIniName(buf), "config.txt");
    put("c/pgp/config.txt", "MyName = \"Key Holder\"\r\nArmorlines=500\r\n");
    CHECK(_GetPGPParam("MyName", buf, 0) == 0);
    CHECK_STR(buf, "Key Holder");
    CHECK(_GetPGPParam("SecRing", buf, 1) == 0);
    CHECK_STR(buf, "\"c:\\pgp\\secring.pgp\" [Default setting]");
    strcpy(buf, "\"2\"");
    CHECK(_SetPGPParam("Verbose", buf, 0) == 0);
    CHECK_STR(buf, "2");
    CHECK(size_of("c/pgp/config.bak") == 39);
    CHECK(_GetPGPParam("Verbose", buf, 0) == 0);
    CHECK_STR(buf, "2");

    /* The PIF and its close-on-exit byte. */
    CHECK(_GetWinClose() == 1);
    CHECK(_SetWinClose(0) == 0);
    CHECK(_GetWinClose() == 0);
    CHECK(read_byte("c/prog/pgp.pif", 99) == 0);
    CHECK(_SetWinClose(1) == 1);
    CHECK(read_byte("c/prog/pgp.pif", 99) == 0x10);
    _MovePif(0);
    CHECK(size_of("c/prog/pgp.pif") < 0 && size_of("c/pgp/pgp.pif") == 545);
    CHECK(_GetWinClose() == 0);
    _RemovePif(1);
    CHECK(size_of("c/pgp/pgp.pif") == 545);
    _RemovePif(0);
    CHECK(size_of("c/prog/pgp.pif") == 545 && size_of("c/pgp/pgp.pif") < 0);

    /* List entries and paths. */
    put("c/prog/letter.txt", "0123456789");
    strcpy(buf, "c:\\prog\\letter.txt");
    CHECK(_NameToEntry(buf) == 1);
    CHECK(strlen(buf) == 71 && strcmp(buf + 64, "c:\\prog") == 0);
    CHECK(_EntryToName(buf) == 0);
    CHECK_STR(buf, "c:\\prog\\letter.txt");
    strcpy(buf, "c:\\a\\b\\c\\d\\file.txt");
    CHECK(_Condense(buf, 12) == 15);
    CHECK_STR(buf, "c:\\...\\file.txt");
    CHECK(_Match("*.doc;*.txt", "B.TXT") == 1 && _Match("*.doc;*.txt", "a.docx") == 0);
    CHECK(_LoadStatus(buf, "Encryption", "clipboard", 41) == 0);
    CHECK_STR(buf, "Encryption of clipboard in progress...");

    /* File operations. */
    CHECK(_Copy("c:\\prog\\letter.txt", "d:\\copy.txt", 0) == 0 && size_of("d/copy.txt") == 10);
    CHECK(_Append("d:\\copy.txt", "c:\\prog\\letter.txt") == 0 && size_of("d/copy.txt") == 20);
    CHECK(_Split("d:\\copy.txt", 1) == 0 && size_of("d/copy.000") == 20);
    CHECK(_Move("d:\\copy.000", "c:\\moved.txt", 1) == 0 && size_of("c/moved.txt") == 20);
    CHECK(_Copy("c:\\nothing", "d:\\x", 1) == 1);
    CHECK(_WipeOut("c:\\moved.txt", 1) == 0 && size_of("c/moved.txt") < 0);
    CHECK(_WipeOut("c:\\moved.txt", 0) == 1);

    /* Dictionaries, with their boxes answered by the script. */
    put("c/prog/misc.dct", "secret\r\nzebra\r\n");
    {
        const int16_t enabled[2] = {1, 1};
        const char *const files[2] = {"misc.dct", "gone.dct"};
        CHECK(_CheckPassword(enabled, files, "SECRET", 2) == 2);  /* box No */
        CHECK(_CheckPassword(enabled, files, "harmless", 2) == 1); /* box Yes */
    }
    strcpy(buf, "ZEBRA");
    CHECK(_SearchWord(buf, "misc.dct") == 1);
    CHECK_STR(buf, "zebra");
    _DeleteWord("zebra", "misc.dct"); /* box Yes, box OK */
    CHECK(size_of("c/prog/misc.dct") == 8);

    /* Destinations and drives. */
    {
        char source[256] = "c:\\prog\\letter.txt", target[256] = "letter.txt";
        CHECK(_Synchronize(source, target, 1, "Copy File(s)") == 3); /* box OK */
        strcpy(target, "d:\\");
        CHECK(_Synchronize(source, target, 1, "Copy File(s)") == 0);
        CHECK_STR(target, "d:\\letter.txt");
    }
    char drives[27];
    CHECK(_FindDrives(drives, 0) >= 0);
    CHECK_STR(drives, "CD");
    CHECK(_GetLabel('D', buf) == 1);
    CHECK_STR(buf, "[DATA]");

    /* Feedback without a Qt application: nothing happens, nothing blocks. */
    _WaitCursor();
    _PlayClick();
    _PlayWind();
    CHECK(WEP(0) == 1);

    return failures == 0 ? 0 : 1;
}

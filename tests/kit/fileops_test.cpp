#include "fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstring>

namespace {

using FileOps = KitTest;

// Fills the test files with lowercase letters, so no original byte can be mistaken for the 0x00 or
// 0xF6 a wipe leaves. Index 13 gives (91 + 1) % 26 = 14, the letter o. The sequence repeats every
// 169 bytes, which divides neither 1024 nor 32768, so a lost, doubled or swapped block shows up in
// a comparison.
std::string pattern(std::size_t size)
{
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>('a' + (i * 7 + i / 13) % 26);
    return s;
}

// A deleted file cannot be read back, so a hard link made beforehand keeps its data reachable and
// shows what the final pass wrote.
TEST_F(FileOps, WipeLeavesTheLastPassUnderASecondLink)
{
    struct Case {
        int method;
        std::size_t size;
        char last;
    };
    // The sizes cover a single byte, exactly one 32768-byte block, and lengths that end partway
    // through a later block. Only method 1 ends on 0xF6; the others listed end on zeros.
    const Case cases[] = {
        {0, 40000, '\x00'},
        {1, 40000, '\xF6'},
        {1, 32768, '\xF6'},
        {0, 1, '\x00'},
        {7, 70000, '\x00'}, // an unknown method still wipes
        {-1, 100, '\x00'},
    };
    for (const Case &c : cases) {
        write("c/secret.txt", pattern(c.size));
        fs::create_hard_link(at("c/secret.txt"), at("c/observer"));
        EXPECT_EQ(_WipeOut("c:\\secret.txt", static_cast<int16_t>(c.method)), 0);
        EXPECT_FALSE(exists("c/secret.txt"));
        EXPECT_TRUE(read("c/observer") == std::string(c.size, c.last)) << "method " << c.method;
        // The name is needed again: create_hard_link throws if the observer from the previous case
        // still exists.
        fs::remove(at("c/observer"));
    }
}

// Result 0 means wiped and deleted, 1 that the file could not be opened for overwriting, and 3
// that it was overwritten but could not be deleted.
TEST_F(FileOps, WipeResults)
{
    // With no bytes to overwrite, the wipe still has to go on to the deletion.
    write("c/empty", "");
    EXPECT_EQ(_WipeOut("c:\\empty", 1), 0);
    EXPECT_FALSE(exists("c/empty"));

    write("c/readonly.txt", "keep me");
    ::chmod(at("c/readonly.txt").c_str(), 0444);
    EXPECT_EQ(_WipeOut("c:\\readonly.txt", 0), 1);
    EXPECT_EQ(read("c/readonly.txt"), "keep me");

    // A missing file and a drive letter absent from the map give the same result.
    EXPECT_EQ(_WipeOut("c:\\missing.txt", 0), 1);
    EXPECT_EQ(_WipeOut("q:\\unmapped.txt", 0), 1);

    // A directory that refuses the deletion: overwritten, then result 3.
    if (::geteuid() != 0) {
        write("c/locked/file.txt", "secret");
        ::chmod(at("c/locked").c_str(), 0555);
        EXPECT_EQ(_WipeOut("c:\\locked\\file.txt", 0), 3);
        ::chmod(at("c/locked").c_str(), 0755);
        EXPECT_EQ(read("c/locked/file.txt"), std::string(6, '\0'));
    }
}

// Short writes, made real by a file size limit in a child process.
int inChildWithSizeLimit(rlim_t limit, int (*body)())
{
    // The limit must live in a child: lowering the hard limit cannot be undone by an ordinary
    // process, and it would cut off later tests. SIGXFSZ is ignored because its default action
    // kills the process, whereas the tests need write to fail with an error. _exit ends the child
    // without running the exit handlers and buffers copied from the parent.
    pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit r{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &r);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The body's result travels as an exit status, which holds only 0 to 255, so a negative result
    // arrives changed (-1 as 255). A child killed by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(FileOps, ShortWritesAreReported)
{
    write("c/big", pattern(100000));
    EXPECT_EQ(inChildWithSizeLimit(50000, [] { return int(_WipeOut("c:\\big", 1)); }), 2);
    EXPECT_TRUE(exists("c/big")) << "a failed wipe must not delete";
    // Block by block: all seven passes over the first block before the second is
    // touched, whose first pass then stopped at the limit.
    const std::string left = read("c/big");
    EXPECT_TRUE(left.substr(0, 32768) == std::string(32768, '\xF6'));
    EXPECT_TRUE(left.substr(32768, 50000 - 32768) == std::string(50000 - 32768, '\0'));
    EXPECT_TRUE(left.substr(50000) == pattern(100000).substr(50000));

    // The other writers leave nothing of a failed write (more on a full disk elsewhere).
    write("c/src", pattern(100000));
    EXPECT_EQ(inChildWithSizeLimit(50000, [] { return int(_Copy("c:\\src", "c:\\dst", 1)); }), 3);
    EXPECT_FALSE(exists("c/dst"));
    write("c/tail", pattern(10));
    EXPECT_EQ(inChildWithSizeLimit(50000, [] { return int(_Append("c:\\src", "c:\\tail")); }), 3);
    EXPECT_TRUE(read("c/src") == pattern(100000));
    write("c/part.bin", pattern(5000));
    EXPECT_EQ(inChildWithSizeLimit(2000, [] { return int(_Split("c:\\part.bin", 3)); }), 3);
    EXPECT_FALSE(exists("c/part.000"));
    EXPECT_FALSE(exists("c/part.001"));
}

TEST_F(FileOps, CopyAndItsResults)
{
    const std::string data = pattern(100000);
    write("c/in.bin", data);
    EXPECT_EQ(_Copy("c:\\in.bin", "d:\\out\\copy.bin", 0), 0);
    EXPECT_TRUE(read("d/out/copy.bin") == data);
    // The destination is truncated, not merged.
    write("d/out/short.bin", std::string(200000, 'x'));
    EXPECT_EQ(_Copy("c:\\in.bin", "d:\\out\\short.bin", 1), 0);
    EXPECT_TRUE(read("d/out/short.bin") == data);

    // The source has to be opened before the destination is created, or a failed copy would leave
    // an empty file behind.
    EXPECT_EQ(_Copy("c:\\missing", "d:\\out\\x", 0), 1);
    EXPECT_FALSE(exists("d/out/x"));
    // A directory has no bytes to copy, append or split.
    EXPECT_EQ(_Copy("d:\\out", "c:\\x", 0), 1);
    EXPECT_FALSE(exists("c/x"));
    write("c/t", "t");
    EXPECT_NE(_Append("c:\\t", "d:\\out"), 0);
    EXPECT_EQ(read("c/t"), "t");
    EXPECT_NE(_Split("d:\\out", 1), 0);
    EXPECT_FALSE(exists("d/o000"));
    EXPECT_EQ(_Copy("c:\\in.bin", "d:\\nodir\\x", 0), 1);
    write("d/out/ro", "old");
    ::chmod(at("d/out/ro").c_str(), 0444);
    EXPECT_EQ(_Copy("c:\\in.bin", "d:\\out\\ro", 0), 1);
    EXPECT_EQ(read("d/out/ro"), "old");
}

// Truncating the destination before noticing that it is also the source would lose the data. The
// pairs give the same text, a different letter case and a detour through .., so comparing the path
// strings alone would not catch them.
TEST_F(FileOps, TwoNamesOfOneFileAreNeverDestroyed)
{
    const std::string data = pattern(5000);
    write("c/docs/Letter.txt", data);
    const char *same[][2] = {
        {"c:\\docs\\Letter.txt", "c:\\docs\\Letter.txt"},
        {"c:\\docs\\Letter.txt", "C:\\DOCS\\LETTER.TXT"},
        {"c:\\docs\\Letter.txt", "c:\\docs\\..\\docs\\Letter.txt"},
    };
    for (auto &pair : same) {
        EXPECT_EQ(_Copy(pair[0], pair[1], 1), 0) << pair[1];
        EXPECT_TRUE(read("c/docs/Letter.txt") == data) << pair[1];
        EXPECT_EQ(_Move(pair[0], pair[1], 1), 0) << pair[1];
        EXPECT_TRUE(read("c/docs/Letter.txt") == data) << pair[1];
        EXPECT_EQ(_Append(pair[0], pair[1]), 0) << pair[1];
        EXPECT_TRUE(read("c/docs/Letter.txt") == data) << pair[1];
    }
    // A hard link under another drive letter.
    fs::create_hard_link(at("c/docs/Letter.txt"), at("d/link.txt"));
    // Neither name may disappear here, although a move normally removes its source.
    EXPECT_EQ(_Move("c:\\docs\\Letter.txt", "d:\\link.txt", 1), 0);
    EXPECT_TRUE(read("c/docs/Letter.txt") == data);
    EXPECT_TRUE(read("d/link.txt") == data);
}

TEST_F(FileOps, MoveRenamesOnTheSameFirstCharacterOtherwiseCopies)
{
    struct Case {
        const char *from, *to, *nativeFrom, *nativeTo;
        bool renamed; // a rename keeps the inode
    };
    // The choice depends on the first characters as typed, not on the drive. In the last row C and
    // c name one drive but differ as characters, so the file is copied and then deleted.
    const Case cases[] = {
        {"c:\\x\\a.txt", "c:\\y\\a.txt", "c/x/a.txt", "c/y/a.txt", true},
        {"C:\\x\\a.txt", "D:\\a.txt", "c/x/a.txt", "d/a.txt", false},
        {"C:\\x\\a.txt", "c:\\b.txt", "c/x/a.txt", "c/b.txt", false},
    };
    for (const Case &c : cases) {
        write(c.nativeFrom, "contents");
        fs::create_directories(at("c/y"));
        struct stat before{}, after{};
        ::stat(at(c.nativeFrom).c_str(), &before);
        EXPECT_EQ(_Move(c.from, c.to, 1), 0) << c.from << " -> " << c.to;
        EXPECT_FALSE(exists(c.nativeFrom));
        EXPECT_EQ(read(c.nativeTo), "contents");
        ::stat(at(c.nativeTo).c_str(), &after);
        // A copy exists beside its source before the source is deleted, so the two cannot share an
        // inode number.
        EXPECT_EQ(before.st_ino == after.st_ino, c.renamed) << c.from << " -> " << c.to;
    }
    // The two failures differ by path taken: equal first characters try a rename, which gives -1,
    // and different ones try a copy, which gives its own result 1.
    EXPECT_EQ(_Move("c:\\nothing", "c:\\else", 1), -1);
    EXPECT_EQ(_Move("c:\\nothing", "d:\\else", 1), 1);
}

TEST_F(FileOps, AppendAndItsFailures)
{
    write("c/a", "head-");
    write("c/b", pattern(70000));
    EXPECT_EQ(_Append("c:\\a", "c:\\b"), 0);
    EXPECT_TRUE(read("c/a") == "head-" + pattern(70000));
    EXPECT_EQ(_Append("c:\\a", "c:\\a"), 0);
    EXPECT_TRUE(read("c/a") == "head-" + pattern(70000));
    // A missing target is not created; a missing source changes nothing.
    EXPECT_NE(_Append("c:\\nope", "c:\\b"), 0);
    EXPECT_FALSE(exists("c/nope"));
    EXPECT_NE(_Append("c:\\a", "c:\\nope"), 0);
    // 5 bytes of head- plus 70000 appended earlier.
    EXPECT_EQ(read("c/a").size(), 70005u);
    // Another name of the same file, as the same text, changes nothing.
    write("c/self", "abc");
    EXPECT_EQ(_Append("c:\\self", "C:\\SELF"), 0);
    EXPECT_EQ(read("c/self"), "abc");
}

TEST_F(FileOps, LargeFilesCrossEveryChunk)
{
    // Past the 8 MB of a kernel copy call and the 1 MB of a read: onto an empty file
    // and a page-aligned end the kernel copies, onto any other end reads and writes do.
    const std::string data = pattern((8 << 20) + 4097);
    write("c/big.bin", data);
    EXPECT_EQ(_Copy("c:\\big.bin", "d:\\out\\big.bin", 1), 0);
    EXPECT_TRUE(read("d/out/big.bin") == data);
    for (const std::string &head : {std::string("head-"), std::string(4096, 'h')}) {
        write("c/target", head);
        EXPECT_EQ(_Append("c:\\target", "c:\\big.bin"), 0);
        EXPECT_TRUE(read("c/target") == head + data) << head.size();
    }
}

// Part sizes are in KB: 3500 bytes at 1 KB give three parts of 1024 and a rest of 428. An exact
// multiple gets no empty last part, yet an empty source still produces one empty part.
TEST_F(FileOps, SplitPartNamesAndLengths)
{
    struct Case {
        std::size_t size;
        int partSize;
        std::vector<std::size_t> parts;
    };
    const Case cases[] = {
        {3500, 1, {1024, 1024, 1024, 428}},
        {3500, 2, {2048, 1452}},
        {2048, 1, {1024, 1024}},
        {0, 1, {0}},
        {1, 5, {1}},
        {100, 0, {100}}, // taken as 1 KB
    };
    for (const Case &c : cases) {
        // Parts from the previous case must go, or an old report.002 would make the check for a
        // surplus part fail.
        for (auto &e : fs::directory_iterator(at("c")))
            if (e.is_regular_file())
                fs::remove(e.path());
        const std::string data = pattern(c.size);
        write("c/report.doc", data);
        EXPECT_EQ(_Split("c:\\report.doc", static_cast<int16_t>(c.partSize)), 0);
        std::string joined;
        for (std::size_t i = 0; i < c.parts.size(); ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "c/report.%03zu", i);
            EXPECT_EQ(read(name).size(), c.parts[i]) << name;
            joined += read(name);
        }
        char next[32];
        std::snprintf(next, sizeof next, "c/report.%03zu", c.parts.size());
        EXPECT_FALSE(exists(next)) << c.size << "/" << c.partSize;
        EXPECT_TRUE(joined == data);
        EXPECT_TRUE(read("c/report.doc") == data);
    }
}

TEST_F(FileOps, SplitEdgeNames)
{
    // The part number takes the place of the last three characters, whether or not they are an
    // extension: notes becomes no000, as report.doc becomes report.000.
    write("c/data/notes", pattern(10));
    EXPECT_EQ(_Split("c:\\data\\notes", 1), 0);
    EXPECT_EQ(read("c/data/no000"), pattern(10));

    // From part 1000 on the number has four digits.
    write("c/big.bin", pattern(1001 * 1024 + 5));
    EXPECT_EQ(_Split("c:\\big.bin", 1), 0);
    EXPECT_EQ(read("c/big.999").size(), 1024u);
    EXPECT_EQ(read("c/big.1000").size(), 1024u);
    EXPECT_EQ(read("c/big.1001").size(), 5u);

    // A source whose name is one of its own parts is never overwritten.
    write("c/take.000", pattern(3000));
    EXPECT_NE(_Split("c:\\take.000", 1), 0);
    EXPECT_TRUE(read("c/take.000") == pattern(3000));
    // At 1 KB, 3000 bytes need parts 000 to 002, so the clash comes only with the third part.
    // Checking the first name alone would miss it.
    write("c/late.002", pattern(3000));
    EXPECT_NE(_Split("c:\\late.002", 1), 0);
    EXPECT_TRUE(read("c/late.002") == pattern(3000));

    EXPECT_NE(_Split("c:\\missing.doc", 1), 0);
    EXPECT_FALSE(exists("c/missing.000"));
    write("c/ok.doc", "x");
    ::chmod(at("c/data").c_str(), 0555);
    if (::geteuid() != 0) {
        write("c/data/in.doc", "x");
        EXPECT_NE(_Split("c:\\data\\in.doc", 1), 0);
    }
    ::chmod(at("c/data").c_str(), 0755);
}

} // namespace

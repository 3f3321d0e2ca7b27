/*
 * Checks the day numbers against the calendar, and the backup and restore of the PGP keyrings
 * between c/pgp and a drive A: that is really a directory of the fixture. Each keyring test lays
 * out files, scripts the answers to the message boxes, calls the export, and then compares the
 * result code, the files and the log of boxes. The script has to be set before the call, since
 * each call here ends in a box. File contents begin with "new", "old" or "disk", which tells
 * afterwards which copy survived.
 */
#include "fixture.h"

#include <ctime>

namespace {

TEST(DayNumber, Dates)
{
    // Day 1 is 1 January 1996. That year is a leap year, so 1 March is 31 + 29 + 1 = 61 and the
    // next New Year is 366 + 1 = 367. The last case, 32768, no longer fits in 16 signed bits, so
    // the function must return a wider type.
    struct Case { int y, m, d; int32_t day; };
    const Case cases[] = {
        {1996, 1, 1, 1}, {1996, 3, 1, 61}, {1997, 1, 1, 367}, {2000, 3, 1, 1522},
        {2026, 12, 22, 11314}, {2085, 9, 16, 32767}, {2085, 9, 17, 32768},
    };
    for (const Case &c : cases)
        EXPECT_EQ(kit::dayNumber(c.y, c.m, c.d), c.day) << c.y << "-" << c.m << "-" << c.d;

    // Consecutive dates always differ by exactly one, over the whole 16-bit range.
    std::tm t{};
    t.tm_year = 96, t.tm_mon = 0, t.tm_mday = 1, t.tm_hour = 12;
    int32_t previous = 0;
    for (int i = 0; i < 32767; ++i) {
        std::tm n = t;
        // The day of the month runs far past 31, and timegm normalises it into a real date.
        // Starting from noon on 1 January 1996, the last round, i = 32766, reaches 16 September
        // 2085.
        n.tm_mday += i;
        ::timegm(&n);
        const int32_t day = kit::dayNumber(n.tm_year + 1900, n.tm_mon + 1, n.tm_mday);
        // Stops at the first gap, since each later day would be compared with a wrong predecessor.
        ASSERT_EQ(day, previous + 1) << n.tm_year + 1900 << "-" << n.tm_mon + 1 << "-" << n.tm_mday;
        previous = day;
    }
}

class Keyrings : public KitTest {
protected:
    void ring(const std::string &relative, const std::string &bytes) { write(relative, bytes); }
    // The permission bits without the file type. If stat fails, the zeroed structure gives 0,
    // which matches no expected mode.
    unsigned mode(const std::string &relative) const
    {
        struct stat st{};
        ::stat(at(relative).c_str(), &st);
        return st.st_mode & 07777;
    }
    // The files of a directory, except the script's own.
    std::vector<std::string> names(const std::string &relative) const
    {
        std::vector<std::string> out;
        for (const auto &e : fs::directory_iterator(at(relative)))
            out.push_back(e.path().filename().string());
        // A directory is listed in no fixed order, so the names are sorted, and expected lists
        // must be written in sorted order.
        std::sort(out.begin(), out.end());
        return out;
    }
    void pgpFiles(std::initializer_list<const char *> files)
    {
        for (const char *f : files)
            ring(std::string("c/pgp/") + f, std::string("new ") + f);
    }
};

TEST_F(Keyrings, BackupCopiesWhatIsThere)
{
    // Both rings are required, while the seed, the .bak files and pubring.trs are copied if
    // present. Without the secret ring nothing is copied at all.
    struct Case {
        std::vector<const char *> present;
        int16_t result;
        std::vector<std::string> onDisk;
    };
    const Case cases[] = {
        {{"secring.pgp", "pubring.pgp"}, 0, {"pubring.pgp", "secring.pgp"}},
        {{"secring.pgp", "pubring.pgp", "randseed.bin", "secring.bak", "pubring.bak", "pubring.trs"},
         0,
         {"pubring.bak", "pubring.pgp", "pubring.trs", "randseed.bin", "secring.bak", "secring.pgp"}},
        // The secret ring is copied, then the missing public ring stops the backup.
        {{"secring.pgp", "randseed.bin"}, 1, {"secring.pgp"}},
        {{"pubring.pgp"}, 1, {}},
    };
    for (const Case &c : cases) {
        // Both directories are emptied for each case, or files from the last one would show up in
        // the listing.
        fs::remove_all(at("a"));
        fs::remove_all(at("c/pgp"));
        fs::create_directories(at("a"));
        for (const char *f : c.present)
            ring(std::string("c/pgp/") + f, std::string("new ") + f);
        script({"box OK"});
        EXPECT_EQ(_BackupKR("A:"), c.result);
        EXPECT_EQ(names("a"), c.onDisk);
        for (const std::string &f : c.onDisk) {
            EXPECT_EQ(read("a/" + f), "new " + f);
            // Copies of the rings must be readable by their owner alone, whatever the mode of the
            // source.
            EXPECT_EQ(mode("a/" + f), 0600u) << f;
        }
        EXPECT_EQ(log(), std::vector<std::string>{c.result == 0
            ? "box Backup Keyrings|Backup complete with success.|information|OK -> OK"
            : "box Backup Keyrings|An error occured. Backup incomplete !|stop|OK -> OK"});
    }
}

TEST_F(Keyrings, DriveTextsThatNameNoDrive)
{
    pgpFiles({"secring.pgp", "pubring.pgp"});
    ::chdir(at("c").c_str());
    // Only a letter and a colon name a drive, and the drive must exist: "a" lacks the colon, "a:\"
    // and "a:x" have too much, "q:" is not mapped and "1:" is no letter. The working directory is
    // c, so a file written to a relative path by mistake would appear in the listing of c checked
    // below.
    for (const char *drive : {"", "a", "a:\\", "a:x", "q:", "1:"}) {
        // Two answers, one for the backup's box and one for the restore's.
        script({"box OK", "box OK"});
        EXPECT_EQ(_BackupKR(drive), 1) << drive;
        _RestoreKR(drive);
        EXPECT_EQ(log(), (std::vector<std::string>{
                             "box Backup Keyrings|An error occured. Backup incomplete !|stop|OK -> OK",
                             "box Restore Keyrings|An error occured. Restore incomplete !|stop|OK -> OK"}))
            << drive;
    }
    script({"box OK"});
    EXPECT_EQ(_BackupKR(nullptr), 1);
    EXPECT_TRUE(names("a").empty());
    EXPECT_EQ(names("c"), (std::vector<std::string>{"pgp", "prog"}));
    EXPECT_EQ(read("c/pgp/secring.pgp"), "new secring.pgp");
}

TEST_F(Keyrings, FailedBackupKeepsThePreviousOne)
{
    pgpFiles({"secring.pgp", "pubring.pgp"});
    ring("a/secring.pgp", "old secring");
    ring("a/pubring.pgp", "old pubring");
    // The old secret ring is made read-only, which has to make the backup fail. The public ring
    // could still be written, but it must stay old too, so the disk never holds a mixed pair.
    fs::permissions(at("a/secring.pgp"), fs::perms::owner_read);
    script({"box OK"});
    EXPECT_EQ(_BackupKR("a:"), 1);
    EXPECT_EQ(read("a/secring.pgp"), "old secring");
    EXPECT_EQ(read("a/pubring.pgp"), "old pubring");
    EXPECT_EQ(names("a"), (std::vector<std::string>{"pubring.pgp", "secring.pgp"})); // no temporary left
}

TEST_F(Keyrings, RestoreNeedsBothRings)
{
    pgpFiles({"secring.pgp", "pubring.pgp"});
    ring("a/secring.pgp", "disk secring");
    script({"box OK"});
    EXPECT_EQ(_RestoreKR("a:"), 1);
    // Unlike a backup, a restore copies nothing until both rings are found on the disk, so the
    // present secret ring is untouched.
    EXPECT_EQ(read("c/pgp/secring.pgp"), "new secring.pgp");
    EXPECT_EQ(log().back(), "box Restore Keyrings|An error occured. Restore incomplete !|stop|OK -> OK");

    ring("a/pubring.pgp", "disk pubring");
    ring("a/pubring.trs", "disk trust");
    // The ring to be replaced is opened to everyone first, to prove that the restore sets 0600
    // itself and does not keep the old mode.
    fs::permissions(at("c/pgp/secring.pgp"), fs::perms::all);
    script({"box OK"});
    EXPECT_EQ(_RestoreKR("A:"), 0);
    EXPECT_EQ(log().back(), "box Restore Keyrings|Restore complete with success.|information|OK -> OK");
    for (const char *f : {"secring.pgp", "pubring.pgp", "pubring.trs"}) {
        EXPECT_EQ(read(std::string("c/pgp/") + f), read(std::string("a/") + f));
        EXPECT_EQ(mode(std::string("c/pgp/") + f), 0600u) << f;
    }
}

} // namespace

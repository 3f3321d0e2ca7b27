// vellora.ini through loadSettings / saveSettings, and the pieces of the start
// that are pure functions.
#include "Program.h"
#include "Settings.h"
#include "StartChecks.h"
#include "TestEnvironment.h"

#include "platform/dosfs/dosfs.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// The environment and drive map are set up once for the suite, while the ini file is removed
// before each test. The settings in memory are not reset in between, so a test has to call
// loadSettings() before it relies on them.
class SettingsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testenv::isolate();
        platform::dosfs::reloadDriveMap();
    }
    void SetUp() override { testenv::writeIni(QByteArray()); }
};

// The file's lines without their line ends.
QStringList iniLines()
{
    // Splitting at "\n" drops blank lines that end in "\n" alone. A blank line ending in "\r\n"
    // still holds its "\r" at this point and stays in the list as an empty string.
    QStringList lines = QString::fromLatin1(testenv::readIni()).split('\n', Qt::SkipEmptyParts);
    for (QString &line : lines)
        line.remove('\r');
    return lines;
}

} // namespace

TEST_F(SettingsTest, MissingFileGivesTheDefaults)
{
    testenv::writeIni(QByteArray());
    settings() = Settings{};
    // Values are spoiled on purpose before loading. If loadSettings() merely skipped missing keys,
    // the 0 and the 77 would survive and the checks below would fail.
    settings().values.sound = 0;
    settings().lastBackup = 77;
    loadSettings();
    EXPECT_EQ(settings().values, SettingsValues{});
    EXPECT_EQ(settings().alwaysOnTop, 0);
    EXPECT_EQ(settings().lastBackup, 0);
    EXPECT_FALSE(settingsChanged());
    EXPECT_TRUE(testenv::readIni().isEmpty()); // reading writes nothing
}

// The pointer to member lets one loop check a different field per row, through
// settings().values.*c.member.
struct ReadCase {
    const char *line;
    int16_t SettingsValues::*member;
    int16_t expected;
};

// Hand-written values outside 0 and 1 become plain flags, so nothing downstream ever
// sees them (menu positions, one-digit writes).
TEST_F(SettingsTest, ValuesAreReadAsFlags)
{
    // An empty value is not a missing key: "WipeMethod=" gives 0, while a file without the key
    // gives 1. Text without a number gives 0, a leading blank is skipped, and reading stops after
    // the digits, so "0 ; off" is 0. 40000 is beyond the int16_t limit of 32767 and still has to
    // become 1.
    const ReadCase cases[] = {
        {"WipeMethod=0", &SettingsValues::wipeMethod, 0},
        {"WipeMethod=", &SettingsValues::wipeMethod, 0},
        {"ProcessMode=1", &SettingsValues::processMode, 1},
        {"ProcessMode=-1", &SettingsValues::processMode, 1},
        {"ActOn=7", &SettingsValues::actOn, 1},
        {"ActOn=40000", &SettingsValues::actOn, 1},
        {"Sound=abc", &SettingsValues::sound, 0},
        {"KeepList= 1", &SettingsValues::keepList, 1},
        {"keeplist=1", &SettingsValues::keepList, 1},
        {"DropPrompt=0 ; off", &SettingsValues::dropPrompt, 0},
    };
    for (const ReadCase &c : cases) {
        // The section name is in lower case here and capitalised further down, so both spellings
        // have to be found.
        testenv::writeIni(QByteArray("[settings]\r\n") + c.line + "\r\n");
        loadSettings();
        EXPECT_EQ(settings().values.*c.member, c.expected) << c.line;
        EXPECT_FALSE(settingsChanged()) << c.line;
    }

    // LastBackup is a number and keeps its value, whereas AlwaysOnTop=2 is reduced to 1. In the
    // array below, index 3 belongs to Names, the one dictionary switched off; Places=9 becomes 1.
    testenv::writeIni("[Settings]\r\nAlwaysOnTop=2\r\nLastBackup=4321\r\n"
                      "[Dictionaries]\r\nNames=0\r\nPlaces=9\r\n");
    loadSettings();
    EXPECT_EQ(settings().alwaysOnTop, 1);
    EXPECT_EQ(settings().lastBackup, 4321);
    const std::array<int16_t, 6> dictionaries = {1, 1, 1, 0, 1, 1};
    EXPECT_EQ(settings().values.dictionaries, dictionaries);
}

TEST_F(SettingsTest, SaveWritesOneDigitPerKeyAndKeepsTheOthers)
{
    testenv::writeIni("; kept\r\n[Settings]\r\nAlwaysOnTop=1\r\nLastBackup=4100\r\n"
                      "DisableTips=2\r\nDisablePathWarning=9\r\nSound=7\r\nPassword= \r\n"
                      "[Dictionaries]\r\nMisc=5\r\n[Where]\r\n#0=c:\\\r\n");
    loadSettings();
    settings().values.processMode = 1;
    settings().values.dictionaries[0] = 0;
    saveSettings();
    saveDictionarySettings();
    flushSettings();

    // Keys already present keep their place and get one digit, as Sound=7 becomes Sound=1; missing
    // keys are added at the end of their section. Index 0 of the dictionaries is Computer, hence
    // its 0. DisableTips=2, the blank after "Password=", the comment and the [Where] section come
    // through untouched.
    const QStringList expected = {
        "; kept", "[Settings]", "AlwaysOnTop=1", "LastBackup=4100", "DisableTips=2",
        "DisablePathWarning=9", "Sound=1", "Password= ", "WipeMethod=1", "ProcessMode=1",
        "ActOn=0", "WipePrompt=1", "RemovePrompt=1", "ClearPrompt=1", "DropPrompt=1",
        "CheckPassword=1", "KeepList=0", "[Dictionaries]", "Misc=1", "Computer=0",
        "Literature=1", "Names=1", "Personal=1", "Places=1", "[Where]", "#0=c:\\"};
    EXPECT_EQ(iniLines(), expected);
}

TEST_F(SettingsTest, ChangedComparesEveryValueWithTheSnapshot)
{
    loadSettings();
    settings().values.sound = 0;
    // Sound goes from 1 to 0 and KeepList from 0 to 1, so their sum is unchanged; a comparison by
    // total would miss it.
    settings().values.keepList = 1; // two flags in opposite directions
    EXPECT_TRUE(settingsChanged());
    takeSettingsSnapshot(); // the Settings dialog's Save
    EXPECT_FALSE(settingsChanged());

    settings().values.dictionaries[5] = 0;
    EXPECT_TRUE(settingsChanged());
    settings().values.dictionaries[5] = 1;
    EXPECT_FALSE(settingsChanged()); // changed and changed back

    // Written at once, and not part of the exit question.
    writeAlwaysOnTop(1);
    EXPECT_FALSE(settingsChanged());
    // The file holds this single key although Sound and KeepList were changed in memory: the
    // direct write does not carry other values along. The second write below replaces the line
    // instead of adding another.
    EXPECT_EQ(iniLines(), (QStringList{"[Settings]", "AlwaysOnTop=1"}));
    writeAlwaysOnTop(0);
    writeLastBackup(4200);
    EXPECT_EQ(iniLines(), (QStringList{"[Settings]", "AlwaysOnTop=0", "LastBackup=4200"}));
}

TEST(StartPieces, PgpExePath)
{
    testenv::isolate();
    platform::dosfs::reloadDriveMap();
    // This directory is mapped to drive C, so the native path home + "/pgp" in the table has to
    // come out as c:\pgp.
    const QString home = testenv::isolate() + "/home";
    struct Case {
        std::string pgpPath;
        std::optional<std::string> expected;
    } cases[] = {
        {"c:\\pgp", "c:\\pgp\\pgp.exe"},
        {"c:\\pgp\\", "c:\\pgp\\pgp.exe"},
        {"c:\\", "c:\\pgp.exe"},
        {"C:\\PGP 2\\", "C:\\PGP 2\\pgp.exe"},
        {home.toStdString() + "/pgp", "c:\\pgp\\pgp.exe"},
        {"c:\\" + std::string(244, 'd'), "c:\\" + std::string(244, 'd') + "\\pgp.exe"},
        {"c:\\" + std::string(245, 'd'), std::nullopt}, // 256 characters: no room
    };
    for (const Case &c : cases)
        EXPECT_EQ(formPgpExePath(c.pgpPath), c.expected) << c.pgpPath;

    // The length includes the file name: 3 + 15 + 8 = 26 is accepted, and a sixteenth "a" makes it
    // 27.
    EXPECT_FALSE(pgpPathTooLong("c:\\aaaaaaaaaaaaaaa\\pgp.exe")); // 26
    EXPECT_TRUE(pgpPathTooLong("c:\\aaaaaaaaaaaaaaaa\\pgp.exe")); // 27
}

TEST(StartPieces, StartupActionIsTheWholeArgumentString)
{
    // The match is exact: upper case, a blank on either side or a further word gives 0, the same
    // result as no argument at all.
    const std::pair<const char *, int> cases[] = {
        {"/ec", 1}, {"/dc", 2}, {"/sc", 3}, {"", 0}, {"/EC", 0}, {"/Sc", 0},
        {" /ec", 0}, {"/ec ", 0}, {"/ec x", 0}, {"ec", 0}, {"/km", 0}};
    for (const auto &[arguments, action] : cases)
        EXPECT_EQ(startupActionFor(arguments), action) << '"' << arguments << '"';
}

// The settings kept in vellora.ini: sections [Settings] and [Dictionaries].
// Every flag or choice is held as 0 or 1 and written as one digit.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

class QWidget;

inline constexpr std::string_view kIniFile = "vellora.ini";
inline constexpr std::string_view kSettingsSection = "Settings";
inline constexpr std::string_view kDictionariesSection = "Dictionaries";

// The keys of [Dictionaries], in the order of the dictionary files.
inline constexpr std::array<std::string_view, 6> kDictionaryKeys = {
    "Computer", "Literature", "Misc", "Names", "Personal", "Places"};

struct SettingsValues {
    int16_t wipeMethod = 1;   // 1 government wipe, 0 fast wipe
    int16_t processMode = 0;  // 0 Batch, 1 One by One
    int16_t actOn = 0;        // 0 files, 1 clipboard
    int16_t wipePrompt = 1;
    int16_t removePrompt = 1;
    int16_t clearPrompt = 1;
    int16_t dropPrompt = 1;
    int16_t checkPassword = 1;
    int16_t keepList = 0;
    int16_t sound = 1;
    std::array<int16_t, 6> dictionaries = {1, 1, 1, 1, 1, 1};

    bool operator==(const SettingsValues &) const = default;
};

struct Settings {
    SettingsValues values;
    int16_t alwaysOnTop = 0;
    int32_t lastBackup = 0;   // day number, 0 = no reminder
    SettingsValues snapshot;  // what the exit question compares against
};

// The program-wide settings of the main program.
Settings &settings();

// Reads the ten [Settings] keys from WipeMethod to AlwaysOnTop, LastBackup and the six
// [Dictionaries] keys, with their defaults; takes the snapshot.
void loadSettings();
// Every write of the file returns false when the file could not be written (it then
// holds what it held before: each write replaces it whole); a group stops there.
// Writes WipeMethod ... Sound, one digit each (not AlwaysOnTop). The caller flushes.
bool saveSettings();
// Writes the six [Dictionaries] keys, one digit each. The caller flushes.
bool saveDictionarySettings();
// The snapshot of every value, or of the part that one dialog saves: the Settings
// dialog's ten values or the Dictionary Manager's six flags, so that saving one
// never hides the other's unsaved changes from the exit question.
enum class SnapshotPart { General, Dictionaries };
void takeSettingsSnapshot();
void takeSettingsSnapshot(SnapshotPart part);
bool settingsChanged();
// Flushes the profile cache (WritePrivateProfileString with all three null).
bool flushSettings();

// Written at once when they change, then flushed. The value in memory changes even
// when the file could not be written.
bool writeAlwaysOnTop(int16_t value);
bool writeLastBackup(int32_t dayNumber);

// The stop box for a failed write: "The file "<vellora.ini>" could not be written !".
void showSettingsNotWritten(QWidget *owner);

// Keys read on demand, never written by the program.
bool disablePathWarning();
bool disableTips();

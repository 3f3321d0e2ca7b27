/*
 * Moves the program's flags between one shared Settings object and the ini file. A table pairs
 * keys with members and defaults, so loading and group saving walk the same list. loadSettings()
 * fills the values and then copies them to the snapshot, which settingsChanged() compares with the
 * values. Saving does not touch the snapshot: the caller retakes it, or the saved values still
 * count as changed. The group saves leave flushing to the caller, while the writers of a single
 * value flush by themselves.
 */
#include "Settings.h"

#include "platform/dialogs/dialogs.h"
#include "platform/dosfs/dosfs.h"
#include "platform/profile/profile.h"

#include <string>

namespace {

// A flag or choice read from the file: anything other than 0 counts as 1, so a
// hand-edited value never reaches a menu position or a digit it was not meant for.
int16_t readFlag(std::string_view section, std::string_view key, int16_t def)
{
    return platform::profile::getInt(section, key, def, kIniFile) != 0 ? 1 : 0;
}

bool writeDigit(std::string_view section, std::string_view key, int16_t value)
{
    // Folds the value as readFlag() does: 5 is written as "1". The view below has length 1, so the
    // NUL stays out of the file.
    const char digit[2] = {static_cast<char>('0' + (value != 0 ? 1 : 0)), '\0'};
    return platform::profile::write(section, key, std::string_view(digit, 1), kIniFile);
}

// The member pointer lets one loop reach a different field for each key, through `values.*member`.
struct FlagKey {
    std::string_view key;
    int16_t SettingsValues::*member;
    int16_t def;
};

// The order is the order saveSettings writes them.
constexpr FlagKey kSettingsKeys[] = {
    {"WipeMethod", &SettingsValues::wipeMethod, 1},
    {"ProcessMode", &SettingsValues::processMode, 0},
    {"ActOn", &SettingsValues::actOn, 0},
    {"WipePrompt", &SettingsValues::wipePrompt, 1},
    {"RemovePrompt", &SettingsValues::removePrompt, 1},
    {"ClearPrompt", &SettingsValues::clearPrompt, 1},
    {"DropPrompt", &SettingsValues::dropPrompt, 1},
    {"CheckPassword", &SettingsValues::checkPassword, 1},
    {"KeepList", &SettingsValues::keepList, 0},
    {"Sound", &SettingsValues::sound, 1},
};

} // namespace

Settings &settings()
{
    static Settings instance;
    return instance;
}

void loadSettings()
{
    Settings &s = settings();
    for (const FlagKey &k : kSettingsKeys)
        s.values.*k.member = readFlag(kSettingsSection, k.key, k.def);
    // Held outside SettingsValues, so a change of it never makes settingsChanged() true.
    s.alwaysOnTop = readFlag(kSettingsSection, "AlwaysOnTop", 0);
    const int day = platform::profile::getInt(kSettingsSection, "LastBackup", 0, kIniFile);
    // A negative day loads as 0, no reminder: -3 becomes 0.
    s.lastBackup = day < 0 ? 0 : day;
    for (std::size_t i = 0; i < kDictionaryKeys.size(); ++i)
        s.values.dictionaries[i] = readFlag(kDictionariesSection, kDictionaryKeys[i], 1);
    // Has to come last: taken before the dictionary loop, a flag stored as 0 would differ from the
    // snapshot's initial 1 and count as unsaved.
    takeSettingsSnapshot();
}

bool saveSettings()
{
    const Settings &s = settings();
    for (const FlagKey &k : kSettingsKeys)
        if (!writeDigit(kSettingsSection, k.key, s.values.*k.member))
            return false;
    return true;
}

bool saveDictionarySettings()
{
    const Settings &s = settings();
    for (std::size_t i = 0; i < kDictionaryKeys.size(); ++i)
        if (!writeDigit(kDictionariesSection, kDictionaryKeys[i], s.values.dictionaries[i]))
            return false;
    return true;
}

void takeSettingsSnapshot()
{
    settings().snapshot = settings().values;
}

void takeSettingsSnapshot(SnapshotPart part)
{
    Settings &s = settings();
    // Set aside because the General copy replaces the whole struct. With a dictionary flag at 0 in
    // the values and 1 in the snapshot, the 1 is put back and settingsChanged() stays true.
    const std::array<int16_t, 6> dictionaries = s.snapshot.dictionaries;
    if (part == SnapshotPart::General) {
        s.snapshot = s.values;
        s.snapshot.dictionaries = dictionaries;
    } else {
        s.snapshot.dictionaries = s.values.dictionaries;
    }
}

bool settingsChanged()
{
    return !(settings().values == settings().snapshot);
}

bool flushSettings()
{
    return platform::profile::write(std::nullopt, std::nullopt, std::nullopt, kIniFile);
}

bool writeAlwaysOnTop(int16_t value)
{
    settings().alwaysOnTop = value != 0 ? 1 : 0;
    const bool written = writeDigit(kSettingsSection, "AlwaysOnTop", settings().alwaysOnTop);
    // The flush stands first so that it runs even after a failed write; the other way round, &&
    // would skip it.
    return flushSettings() && written;
}

bool writeLastBackup(int32_t dayNumber)
{
    settings().lastBackup = dayNumber;
    const bool written =
        platform::profile::write(kSettingsSection, "LastBackup", std::to_string(dayNumber), kIniFile);
    return flushSettings() && written;
}

void showSettingsNotWritten(QWidget *owner)
{
    // Named as the user finds it: through the drive map where a drive covers it.
    const std::string native = platform::profile::profilePath(kIniFile);
    const std::string name = platform::dosfs::toDos(native).value_or(native);
    platform::dialogs::messageBox(owner, "The file \"" + name + "\" could not be written !",
                                  "Vellora", platform::dialogs::Icon::Stop,
                                  platform::dialogs::Buttons::OK);
}

bool disablePathWarning()
{
    return platform::profile::getInt(kSettingsSection, "DisablePathWarning", 0, kIniFile) != 0;
}

bool disableTips()
{
    return platform::profile::getInt(kSettingsSection, "DisableTips", 0, kIniFile) != 0;
}

// Program Manager on this desktop: its DDE command strings ("[CreateGroup(..)]",
// "[AddItem(..)]", "[DeleteGroup(..)]") carried out on the freedesktop menu.
// A group is a submenu: menus/applications-merged/<group>.menu in $XDG_CONFIG_HOME and
// desktop-directories/<group>.directory in $XDG_DATA_HOME; an item is one entry in
// $XDG_DATA_HOME/applications/<group>/, in the category X-<Group>.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::progman {

class Conversation {
public:
    // DdeConnect with service and topic "PROGMAN": nullopt when the menu's
    // directories cannot be made.
    static std::optional<Conversation> connect();

    // An execute transaction: every "[Command(args)]" of `commands` in order.
    // False when one is malformed or unknown, or its files cannot be written;
    // the commands before it stay done.
    bool execute(std::string_view commands);

    // Native paths of the files this conversation wrote, in order.
    const std::vector<std::string> &written() const { return written_; }

private:
    Conversation() = default;
    bool createGroup(const std::string &group);
    bool deleteGroup(const std::string &group);
    bool addItem(const std::vector<std::string> &args);
    bool write(const std::string &path, const std::string &text);

    std::string group_; // the group that AddItem adds to
    std::vector<std::string> written_;
};

// Where a group's files live (native paths).
struct GroupFiles {
    std::string menuFile;
    std::string directoryFile;
    std::string entryDirectory;
};
GroupFiles groupFiles(std::string_view group);

} // namespace platform::progman

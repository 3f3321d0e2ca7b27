// A history of ten texts: a combo box's list, oldest first, kept in a section of
// vellora.ini under the keys "#0" to "#9".
#pragma once

#include <string>
#include <string_view>
#include <vector>

class QComboBox;

namespace history {

inline constexpr std::size_t kSize = 10;

// The texts of the ten keys, position 0 first, empty ones left out.
std::vector<std::string> load(std::string_view section);
// Fills the combo box's list with the section's texts (the edit text is kept).
void fill(QComboBox &box, std::string_view section);
// Records `text` (compared exactly): a new one goes to the end, the oldest leaving
// when ten are held; then every text of the list is written to the section.
// False when the settings file could not be written.
bool record(QComboBox &box, std::string_view section, const std::string &text);

} // namespace history

// Message boxes that several tools show.
#pragma once

#include <string_view>

class QWidget;

namespace tools {

// "The file "<vellora.ini>" could not be written !" (stop).
void settingsNotWritten(QWidget *owner);
void warning(QWidget *owner, std::string_view text, std::string_view caption);
void information(QWidget *owner, std::string_view text, std::string_view caption);

} // namespace tools

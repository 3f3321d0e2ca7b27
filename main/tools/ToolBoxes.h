// What several tools share: their message boxes, and making the program directory
// current.
#pragma once

#include <string_view>

class QDialog;
class QWidget;

namespace tools {

void warning(QWidget *owner, std::string_view text, std::string_view caption);
void information(QWidget *owner, std::string_view text, std::string_view caption);

// _GoHome, also for this program's own view of the current drive and directory (the
// library keeps its own), so that relative names such as "vellora.bat" or the
// dictionaries name the program directory's files on both sides.
void goHome();

// A dialog as the templates make them: its size fixed, the dialog font throughout,
// and no button taking Enter unless made the default.
void finishDialog(QDialog &dialog);

} // namespace tools

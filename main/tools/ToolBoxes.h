// What several tools share: their message boxes and the finish of their dialogs.
#pragma once

#include <string_view>

class QDialog;
class QWidget;

namespace tools {

void warning(QWidget *owner, std::string_view text, std::string_view caption);
void information(QWidget *owner, std::string_view text, std::string_view caption);

// A dialog as the templates make them: its size fixed, the dialog font throughout,
// and no button taking Enter unless made the default.
void finishDialog(QDialog &dialog);

} // namespace tools

// MessageBox without a window system: the script's answer, the log line, and the
// default button where nobody can be asked. The windowed box (dialogs.h) and the
// kit's boxes both go through runBox, so every process scripts and logs alike.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

namespace platform::dialogs {

enum class Icon { None, Stop, Exclamation, Information, Question };
enum class Buttons { OK, OKCancel, YesNo, YesNoCancel };
// Windows' IDOK, IDCANCEL, IDYES, IDNO.
enum Answer : int { IdOk = 1, IdCancel = 2, IdYes = 6, IdNo = 7 };

// The answers of a box's buttons, in their order.
std::vector<Answer> answersOf(Buttons buttons);

// Asks a person: the answer of the button pressed, given the default one.
using AskBox = std::function<int(Answer byDefault)>;

// `defaultButton` 0 = the first button (or MB_DEFBUTTONn). Scripted: takes a "box ..."
// line; with no line left, the default button and "script ended". Otherwise `ask`
// when given, else the box is told on stderr and takes its default button.
// Always logs "box <caption>|<loggedText>|<icon>|<buttons> -> <answer>": a box that
// shows a secret logs and names in script errors another text than it shows.
int runBox(std::string_view text, std::string_view loggedText, std::string_view caption, Icon icon, Buttons buttons,
           int defaultButton, const AskBox &ask);

} // namespace platform::dialogs

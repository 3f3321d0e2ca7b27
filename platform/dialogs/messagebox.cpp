#include "platform/dialogs/dialogs.h"

#include "platform/script/script.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <cerrno>
#include <cstdio>
#include <strings.h>

namespace platform::dialogs {

namespace {

struct ButtonInfo { Answer answer; const char *name; QMessageBox::StandardButton qt; };
constexpr ButtonInfo okButton{IdOk, "OK", QMessageBox::Ok};
constexpr ButtonInfo cancelButton{IdCancel, "Cancel", QMessageBox::Cancel};
constexpr ButtonInfo yesButton{IdYes, "Yes", QMessageBox::Yes};
constexpr ButtonInfo noButton{IdNo, "No", QMessageBox::No};

std::vector<ButtonInfo> buttonsOf(Buttons buttons)
{
    switch (buttons) {
    case Buttons::OK: return {okButton};
    case Buttons::OKCancel: return {okButton, cancelButton};
    case Buttons::YesNo: return {yesButton, noButton};
    case Buttons::YesNoCancel: return {yesButton, noButton, cancelButton};
    }
    return {okButton};
}

const char *iconName(Icon icon)
{
    switch (icon) {
    case Icon::None: return "none";
    case Icon::Stop: return "stop";
    case Icon::Exclamation: return "exclamation";
    case Icon::Information: return "information";
    case Icon::Question: return "question";
    }
    return "none";
}

const char *buttonsName(Buttons buttons)
{
    switch (buttons) {
    case Buttons::OK: return "OK";
    case Buttons::OKCancel: return "OKCancel";
    case Buttons::YesNo: return "YesNo";
    case Buttons::YesNoCancel: return "YesNoCancel";
    }
    return "OK";
}

QMessageBox::Icon qtIcon(Icon icon)
{
    switch (icon) {
    case Icon::None: return QMessageBox::NoIcon;
    case Icon::Stop: return QMessageBox::Critical;
    case Icon::Exclamation: return QMessageBox::Warning;
    case Icon::Information: return QMessageBox::Information;
    case Icon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

const char *answerName(int answer)
{
    switch (answer) {
    case IdOk: return "OK";
    case IdCancel: return "Cancel";
    case IdYes: return "Yes";
    case IdNo: return "No";
    }
    return "OK";
}

QString fromBytes(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The box's answer from the next script line.
int scriptedAnswer(const std::vector<ButtonInfo> &set, const ButtonInfo &byDefault, std::string_view caption,
                   std::string_view text)
{
    auto line = script::takeLine();
    if (!line) {
        script::logScriptEnded();
        return byDefault.answer;
    }
    std::vector<std::string> w = script::words(*line);
    auto where = [&] {
        return " (box \"" + std::string(caption) + "\": \"" + std::string(text) + "\")";
    };
    if (w.size() != 2 || w[0] != "box")
        script::fail("expected a box line, found \"" + *line + "\"" + where());
    for (const ButtonInfo &b : set)
        if (::strcasecmp(w[1].c_str(), b.name) == 0)
            return b.answer;
    std::string names;
    for (const ButtonInfo &b : set)
        names += std::string(names.empty() ? "" : "|") + b.name;
    script::fail("the answer \"" + w[1] + "\" is not one of the buttons " + names + where());
}

} // namespace

int messageBox(QWidget *owner, std::string_view text, std::string_view caption, Icon icon, Buttons buttons,
               int defaultButton)
{
    return secretMessageBox(owner, text, text, caption, icon, buttons, defaultButton);
}

int secretMessageBox(QWidget *owner, std::string_view text, std::string_view loggedText, std::string_view caption,
                     Icon icon, Buttons buttons, int defaultButton)
{
    const std::vector<ButtonInfo> set = buttonsOf(buttons);
    // Either the index (0, 1, 2) or the MB_DEFBUTTONn value (0, 0x100, 0x200).
    size_t index = static_cast<size_t>(defaultButton >= 0x100 ? defaultButton >> 8 : std::max(defaultButton, 0));
    const ButtonInfo &byDefault = set[index < set.size() ? index : 0];

    int answer = byDefault.answer;
    if (script::scripted()) {
        answer = scriptedAnswer(set, byDefault, caption, loggedText);
    } else if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QMessageBox box(qtIcon(icon), fromBytes(caption), fromBytes(text), QMessageBox::NoButton, owner);
        for (const ButtonInfo &b : set)
            box.addButton(b.qt);
        box.setDefaultButton(byDefault.qt);
        // Escape closes the box only where a Cancel (or the single OK) exists, as on Windows.
        if (buttons == Buttons::OK)
            box.setEscapeButton(QMessageBox::Ok);
        else if (buttons != Buttons::YesNo)
            box.setEscapeButton(QMessageBox::Cancel);
        box.exec();
        QAbstractButton *clicked = box.clickedButton();
        for (const ButtonInfo &b : set)
            if (clicked && box.standardButton(clicked) == b.qt)
                answer = b.answer;
    } else {
        // No window system and no script (the kit in a plain process): nobody can
        // answer, so the box is told on stderr and takes its default button.
        std::fprintf(stderr, "%s: %.*s: %.*s\n", program_invocation_short_name, static_cast<int>(caption.size()),
                     caption.data(), static_cast<int>(text.size()), text.data());
    }

    script::log("box " + std::string(caption) + "|" + std::string(loggedText) + "|" + iconName(icon) + "|"
                + buttonsName(buttons) + " -> " + answerName(answer));
    return answer;
}

void messageBeep()
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::beep();
}

} // namespace platform::dialogs

/*
 * Decides the answer of a message box without any window code and logs it. runBox pairs the box's
 * answers with their names, picks the default, then takes the answer from the script, from the
 * caller's ask function, or from the default after a note on stderr, in that order. Each path that
 * yields an answer ends in the same log line.
 */
#include "platform/dialogs/box.h"

#include "platform/script/script.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <strings.h>
#include <vector>

namespace platform::dialogs {

namespace {

struct ButtonInfo { Answer answer; const char *name; };

const char *answerName(int answer)
{
    switch (answer) {
    case IdOk: return "OK";
    case IdCancel: return "Cancel";
    case IdYes: return "Yes";
    case IdNo: return "No";
    }
    // An ask function returns a plain int, so a value outside the four answers can get here; it is
    // logged as OK.
    return "OK";
}

std::vector<ButtonInfo> buttonsOf(Buttons buttons)
{
    std::vector<ButtonInfo> set;
    for (Answer a : answersOf(buttons))
        set.push_back({a, answerName(a)});
    return set;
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
    // The code below reads w[1], so it relies on fail not returning.
    if (w.size() != 2 || w[0] != "box")
        script::fail("expected a box line, found \"" + *line + "\"" + where());
    // Only this box's buttons count, in either case: "box yes" answers a YesNo box with IdYes,
    // while "box cancel" fails there because Cancel is not in the set.
    for (const ButtonInfo &b : set)
        if (::strcasecmp(w[1].c_str(), b.name) == 0)
            return b.answer;
    std::string names;
    for (const ButtonInfo &b : set)
        names += std::string(names.empty() ? "" : "|") + b.name;
    script::fail("the answer \"" + w[1] + "\" is not one of the buttons " + names + where());
}

} // namespace

std::vector<Answer> answersOf(Buttons buttons)
{
    switch (buttons) {
    case Buttons::OK: return {IdOk};
    case Buttons::OKCancel: return {IdOk, IdCancel};
    case Buttons::YesNo: return {IdYes, IdNo};
    case Buttons::YesNoCancel: return {IdYes, IdNo, IdCancel};
    }
    return {IdOk};
}

int runBox(std::string_view text, std::string_view loggedText, std::string_view caption, Icon icon, Buttons buttons,
           int defaultButton, const AskBox &ask)
{
    const std::vector<ButtonInfo> set = buttonsOf(buttons);
    // Either the index (0, 1, 2) or the MB_DEFBUTTONn value (0, 0x100, 0x200).
    size_t index = static_cast<size_t>(defaultButton >= 0x100 ? defaultButton >> 8 : std::max(defaultButton, 0));
    // With YesNoCancel, 0x200 shifts down to 2 and picks Cancel; with YesNo the same value lies
    // past the two buttons and falls back to Yes. Negative values were raised to 0 above.
    const ButtonInfo &byDefault = set[index < set.size() ? index : 0];

    int answer = byDefault.answer;
    if (script::scripted()) {
        answer = scriptedAnswer(set, byDefault, caption, loggedText);
    } else if (ask) {
        answer = ask(byDefault.answer);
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

} // namespace platform::dialogs

#include "platform/dialogs/dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace platform::dialogs {

namespace {

struct QtButton { Answer answer; QMessageBox::StandardButton qt; };

std::vector<QtButton> qtButtons(Buttons buttons)
{
    constexpr QtButton ok{IdOk, QMessageBox::Ok}, cancel{IdCancel, QMessageBox::Cancel},
        yes{IdYes, QMessageBox::Yes}, no{IdNo, QMessageBox::No};
    switch (buttons) {
    case Buttons::OK: return {ok};
    case Buttons::OKCancel: return {ok, cancel};
    case Buttons::YesNo: return {yes, no};
    case Buttons::YesNoCancel: return {yes, no, cancel};
    }
    return {ok};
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

QString fromBytes(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

} // namespace

bool canAsk() { return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr; }

int askBox(QWidget *owner, std::string_view text, std::string_view caption, Icon icon, Buttons buttons,
           Answer byDefault)
{
    const std::vector<QtButton> set = qtButtons(buttons);
    QMessageBox box(qtIcon(icon), fromBytes(caption), fromBytes(text), QMessageBox::NoButton, owner);
    for (const QtButton &b : set) {
        box.addButton(b.qt);
        if (b.answer == byDefault)
            box.setDefaultButton(b.qt);
    }
    // Escape closes the box only where a Cancel (or the single OK) exists, as on Windows.
    if (buttons == Buttons::OK)
        box.setEscapeButton(QMessageBox::Ok);
    else if (buttons != Buttons::YesNo)
        box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    int answer = byDefault;
    QAbstractButton *clicked = box.clickedButton();
    for (const QtButton &b : set)
        if (clicked && box.standardButton(clicked) == b.qt)
            answer = b.answer;
    return answer;
}

int messageBox(QWidget *owner, std::string_view text, std::string_view caption, Icon icon, Buttons buttons,
               int defaultButton)
{
    AskBox ask;
    if (canAsk())
        ask = [&](Answer byDefault) { return askBox(owner, text, caption, icon, buttons, byDefault); };
    return runBox(text, caption, icon, buttons, defaultButton, ask);
}

void messageBeep()
{
    if (canAsk())
        QApplication::beep();
}

} // namespace platform::dialogs

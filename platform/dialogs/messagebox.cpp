/*
 * Puts message boxes on screen with Qt and leaves the flow of the decision to runBox. messageBox
 * is secretMessageBox with the shown text as the logged one; that function gives runBox an ask
 * callback when a QApplication exists and an empty one otherwise. The callback, askBox, maps the
 * answers to Qt's standard buttons, runs the box modally and maps the pressed button back.
 */
#include "platform/dialogs/dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace platform::dialogs {

namespace {

QMessageBox::StandardButton qtButton(Answer answer)
{
    switch (answer) {
    case IdOk: return QMessageBox::Ok;
    case IdCancel: return QMessageBox::Cancel;
    case IdYes: return QMessageBox::Yes;
    case IdNo: return QMessageBox::No;
    }
    return QMessageBox::Ok;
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

// QMessageBox is a widget, so a QCoreApplication or QGuiApplication is not enough. The cast also
// gives null when there is no application object at all.
bool canAsk() { return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr; }

int askBox(QWidget *owner, std::string_view text, std::string_view caption, Icon icon, Buttons buttons,
           Answer byDefault)
{
    const std::vector<Answer> set = answersOf(buttons);
    QMessageBox box(qtIcon(icon), fromBytes(caption), fromBytes(text), QMessageBox::NoButton, owner);
    for (Answer a : set) {
        box.addButton(qtButton(a));
        if (a == byDefault)
            box.setDefaultButton(qtButton(a));
    }
    // Escape closes the box only where a Cancel (or the single OK) exists, as on Windows.
    if (buttons == Buttons::OK)
        box.setEscapeButton(QMessageBox::Ok);
    else if (buttons != Buttons::YesNo)
        box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    // Stays the result when no button was clicked or the clicked one matches none of the set.
    int answer = byDefault;
    QAbstractButton *clicked = box.clickedButton();
    for (Answer a : set)
        if (clicked && box.standardButton(clicked) == qtButton(a))
            answer = a;
    return answer;
}

int messageBox(QWidget *owner, std::string_view text, std::string_view caption, Icon icon, Buttons buttons,
               int defaultButton)
{
    return secretMessageBox(owner, text, text, caption, icon, buttons, defaultButton);
}

int secretMessageBox(QWidget *owner, std::string_view text, std::string_view loggedText, std::string_view caption,
                     Icon icon, Buttons buttons, int defaultButton)
{
    // Left empty, it tells runBox that nobody can be asked. runBox calls it before returning, so
    // the lambda may capture the parameters by reference.
    AskBox ask;
    if (canAsk())
        ask = [&](Answer byDefault) { return askBox(owner, text, caption, icon, buttons, byDefault); };
    return runBox(text, loggedText, caption, icon, buttons, defaultButton, ask);
}

void messageBeep()
{
    if (canAsk())
        QApplication::beep();
}

} // namespace platform::dialogs

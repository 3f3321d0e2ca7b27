/*
 * Runs a modal dialog, either for a person or driven by script lines. In a scripted run a helper
 * object is queued on the event loop before exec() starts, so its steps run inside the dialog's
 * own loop. A step takes one line, fills the named controls, presses a button and lets the
 * dialog's handlers decide whether it closes; if it stays open, another step is queued. Controls
 * are found through their numeric id property. Handlers may close or destroy the dialog during a
 * step, which is why guarded pointers are checked after such calls.
 */
#include "platform/dialogs/dialogs.h"

#include "platform/script/script.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimer>

#include <charconv>

namespace platform::dialogs {

namespace {

QString fromBytes(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The whole word must be a number that fits an int: "-3" passes, while "12x", "+5" and an empty
// word stop the script with the line quoted.
int toInt(const std::string &word, const std::string &line)
{
    int value = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (word.empty() || ec != std::errc() || end != word.data() + word.size())
        script::fail("not a number: \"" + word + "\" in the line \"" + line + "\"");
    return value;
}

std::string caption(const QDialog &dialog) { return dialog.windowTitle().toStdString(); }

void logPress(std::string_view templateName, const QDialog &dialog, int id)
{
    script::log("dialog " + std::string(templateName) + " \"" + caption(dialog) + "\" -> press "
                + std::to_string(id));
}

// Sets one control as a person would, so that the dialog's own handlers see it.
void fill(QDialog &dialog, int id, const std::string &value, const std::string &line)
{
    QWidget *w = control(&dialog, id);
    auto refuse = [&](const std::string &why) {
        script::fail("control " + std::to_string(id) + " " + why + " in the line \"" + line + "\"");
    };
    // These checks rely on script::fail not returning; otherwise the next one would use a null
    // pointer.
    if (!w)
        refuse("does not exist");
    if (!w->isEnabled())
        refuse("is disabled");
    const QString text = fromBytes(value);

    // A plain push button is not checkable, so it falls through to the last branch and is refused.
    if (auto *button = qobject_cast<QAbstractButton *>(w); button && button->isCheckable()) {
        if (value != "0" && value != "1")
            refuse("takes 1 or 0");
        bool on = value == "1";
        // Clicking a check box that already has the wanted state would switch it the wrong way.
        if (button->isChecked() == on)
            return;
        if (on || qobject_cast<QCheckBox *>(button) || !button->autoExclusive()) {
            button->click();
        } else { // a radio button of a group cannot be clicked off
            // Qt keeps one button of an exclusive group checked, so exclusivity is lifted for the
            // change. setChecked emits toggled but not clicked.
            button->setAutoExclusive(false);
            button->setChecked(false);
            button->setAutoExclusive(true);
        }
    } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        edit->setText(text);
    } else if (auto *textEdit = qobject_cast<QTextEdit *>(w)) {
        textEdit->setPlainText(text);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(w)) {
        plain->setPlainText(text);
    } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
        int index = combo->findText(text, Qt::MatchExactly);
        if (index < 0 && !combo->isEditable())
            refuse("has no item \"" + value + "\"");
        if (index >= 0) {
            combo->setCurrentIndex(index);
            // setCurrentIndex doesn't emit the signals Qt keeps for a user's choice, so they are
            // sent by hand for handlers connected to them.
            emit combo->activated(index);
            emit combo->textActivated(combo->itemText(index));
        }
        // An editable combo box also takes text that is not in its list.
        if (combo->isEditable())
            combo->setEditText(text);
    } else if (auto *list = qobject_cast<QListWidget *>(w)) {
        auto items = list->findItems(text, Qt::MatchExactly);
        if (items.isEmpty())
            refuse("has no item \"" + value + "\"");
        list->setCurrentItem(items.front(), QItemSelectionModel::ClearAndSelect);
        // Selecting from code emits no itemClicked either.
        emit list->itemClicked(items.front());
    } else if (auto *spin = qobject_cast<QSpinBox *>(w)) {
        // Qt limits the number to the control's range, here and for sliders: 150 in a range of 0
        // to 100 becomes 100.
        spin->setValue(toInt(value, line));
    } else if (auto *slider = qobject_cast<QAbstractSlider *>(w)) {
        slider->setValue(toInt(value, line));
    } else {
        refuse(std::string("(") + w->metaObject()->className() + ") cannot take a value");
    }
}

// Takes the dialog's script lines while it stays open.
class DialogScript : public QObject {
public:
    // Being a child of the dialog, the driver is destroyed with it, and its pending timers then no
    // longer fire.
    DialogScript(QDialog &dialog, std::string_view templateName)
        : QObject(&dialog), dialog_(&dialog), template_(templateName)
    {
    }

    // A zero timer fires once exec() is running its event loop; by then the dialog is visible, as
    // step() requires.
    void schedule() { QTimer::singleShot(0, this, &DialogScript::step); }

private:
    void step()
    {
        // Returning before a line is taken leaves it for whatever opens next.
        if (!dialog_ || !dialog_->isVisible())
            return;
        // A box or dialog that this one opened answers first.
        if (QApplication::activeModalWidget() && QApplication::activeModalWidget() != dialog_) {
            // Looks again every 5 ms, without taking a line, until the inner window is gone.
            QTimer::singleShot(5, this, &DialogScript::step);
            return;
        }
        auto line = script::takeLine();
        if (!line) {
            // Nobody is there to answer: the dialog ends as with Escape.
            script::logScriptEnded();
            // The click may destroy the dialog and this object with it, so only the local pointer
            // is used afterwards.
            QPointer<QDialog> dialog = dialog_;
            // Quiet, because a dialog may have no usable Cancel button; done() then ends it.
            press(IdCancel, true);
            if (dialog && dialog->isVisible())
                dialog->done(IdCancel);
            return;
        }
        std::vector<std::string> w = script::words(*line);
        if (w.empty() || w[0] != template_)
            script::fail("the dialog " + template_ + " \"" + caption(*dialog_) + "\" opened, but the line is \""
                         + *line + "\"");
        int pressed = 0;
        bool hasPress = false;
        // For "SETUP 101=Ann 102=1 press 1" the loop fills controls 101 and 102 in that order,
        // then finds "press" at index 3 of 5 words and keeps 1 as the button.
        for (size_t i = 1; i < w.size(); ++i) {
            if (w[i] == "press") {
                if (i + 2 != w.size())
                    script::fail("\"press <id>\" must end the line \"" + *line + "\"");
                pressed = toInt(w[i + 1], *line);
                hasPress = true;
                break;
            }
            // Only the first equals sign splits, so "105=a=b" sets the text "a=b" and "105="
            // clears it.
            size_t eq = w[i].find('=');
            if (eq == std::string::npos)
                script::fail("expected <id>=<text>, found \"" + w[i] + "\" in the line \"" + *line + "\"");
            fill(*dialog_, toInt(w[i].substr(0, eq), *line), w[i].substr(eq + 1), *line);
            if (!dialog_ || !dialog_->isVisible())
                return;
        }
        if (!hasPress)
            script::fail("the line \"" + *line + "\" presses no button");
        // The click can delete this object along with the dialog; self has to be tested before any
        // member is read.
        QPointer<DialogScript> self(this);
        press(pressed, false);
        // Still open (the dialog refused, e.g. after a box): the next line is for it again.
        if (self && dialog_ && dialog_->isVisible())
            schedule();
    }

    void press(int id, bool quiet)
    {
        auto *button = qobject_cast<QAbstractButton *>(control(dialog_, id));
        if (!button || !button->isEnabled() || !button->isVisible()) {
            if (quiet)
                return;
            script::fail("the dialog " + template_ + " has no " + (button ? "enabled " : "") + "button "
                         + std::to_string(id) + " to press");
        }
        // Logged before the click, so that boxes opened by the button's handler appear after it in
        // the log, and while the dialog surely still exists.
        logPress(template_, *dialog_, id);
        button->click();
    }

    QPointer<QDialog> dialog_;
    std::string template_;
};

} // namespace

QWidget *control(QWidget *parent, int id)
{
    if (!parent)
        return nullptr;
    // Searches nested children too and returns the first match. A widget without the property
    // fails the conversion, so it isn't mistaken for id 0.
    for (QWidget *w : parent->findChildren<QWidget *>()) {
        bool ok = false;
        int value = w->property("ctlId").toInt(&ok);
        if (ok && value == id)
            return w;
    }
    return nullptr;
}

int execDialog(QDialog &dialog, std::string_view templateName)
{
    // Closing the window (Escape, the close box) ends a dialog with IDCANCEL, as on Windows.
    auto resultOf = [](int result) { return result == QDialog::Rejected ? int(IdCancel) : result; };
    if (script::scripted()) {
        QPointer<DialogScript> driver = new DialogScript(dialog, templateName);
        driver->schedule();
        int result = resultOf(dialog.exec());
        // Removes the driver so that a later run of the same dialog starts with a single one. The
        // guarded pointer is null if it has already gone.
        delete driver.data();
        return result;
    }
    int result = resultOf(dialog.exec());
    // Only this path logs here; in a scripted run press() has already written the line.
    logPress(templateName, dialog, result);
    return result;
}

} // namespace platform::dialogs

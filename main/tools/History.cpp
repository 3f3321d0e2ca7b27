/*
 * Carries texts between a settings section and a combo box. The box is the working copy: record
 * adds to its list and rewrites the section from it, so the box must have been filled from that
 * section first, or stored texts would be overwritten from position 0.
 */
#include "History.h"

#include "Settings.h"

#include "platform/profile/profile.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace history {

namespace {

std::string key(std::size_t position) { return "#" + std::to_string(position); }

} // namespace

std::vector<std::string> load(std::string_view section)
{
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < kSize; ++i) {
        std::string text = platform::profile::getString(section, key(i), "", kIniFile);
        if (!text.empty())
            texts.push_back(std::move(text));
    }
    return texts;
}

void fill(QComboBox &box, std::string_view section)
{
    const QSignalBlocker blocker(box);
    for (const std::string &text : load(section))
        box.addItem(QString::fromStdString(text));
    // Qt makes the first item added to an empty box current; this undoes that.
    box.setCurrentIndex(-1);
    if (box.isEditable())
        box.setEditText(QString());
}

bool record(QComboBox &box, std::string_view section, const std::string &text)
{
    const QString item = QString::fromStdString(text);
    // A text already listed keeps its place, and nothing is written.
    for (int i = 0; i < box.count(); ++i)
        if (box.itemText(i) == item)
            return true;
    {
        // The edit text is what the user typed: keep it while the list changes.
        const QString edit = box.currentText();
        const QSignalBlocker blocker(box);
        if (static_cast<std::size_t>(box.count()) >= kSize)
            box.removeItem(0);
        box.addItem(item);
        if (box.isEditable())
            box.setEditText(edit);
    }
    bool ok = true;
    // The write stands before "&& ok" so that one failure doesn't keep the later texts from being
    // written.
    for (int i = 0; i < box.count(); ++i)
        ok = platform::profile::write(section, key(static_cast<std::size_t>(i)),
                                      box.itemText(i).toStdString(), kIniFile) && ok;
    return ok;
}

} // namespace history

// Shows boxes, file dialogs and a template dialog as the command line asks, and
// prints what each returned, one line each, so that tests can drive it as a real
// process through VELLORA_SCRIPT / VELLORA_LOG.
#include "platform/dialogs/dialogs.h"
#include "platform/feedback/feedback.h"
#include "platform/script/idle.h"
#include "platform/script/script.h"
#include "platform/shell/shell.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace platform;

namespace {

// The flush matters when stdout is a pipe: the C library would otherwise hold the lines in its
// buffer, and a test waiting for one would not see it until the process ended.
void out(const std::string &line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// An unknown name gives None without an error, so a misspelt argument shows up only as a box
// without an icon.
dialogs::Icon iconOf(const std::string &name)
{
    if (name == "stop") return dialogs::Icon::Stop;
    if (name == "exclamation") return dialogs::Icon::Exclamation;
    if (name == "information") return dialogs::Icon::Information;
    if (name == "question") return dialogs::Icon::Question;
    return dialogs::Icon::None;
}

// "OK" has no test of its own: it and any unknown name end at the last return.
dialogs::Buttons buttonsOf(const std::string &name)
{
    if (name == "OKCancel") return dialogs::Buttons::OKCancel;
    if (name == "YesNo") return dialogs::Buttons::YesNo;
    if (name == "YesNoCancel") return dialogs::Buttons::YesNoCancel;
    return dialogs::Buttons::OK;
}

// A value outside the four known answers is printed with its number, as in "?99", so that a test
// fails with something readable.
std::string answerName(int answer)
{
    switch (answer) {
    case dialogs::IdOk: return "OK";
    case dialogs::IdCancel: return "Cancel";
    case dialogs::IdYes: return "Yes";
    case dialogs::IdNo: return "No";
    }
    return "?" + std::to_string(answer);
}

// Tags the widget with its number in the "ctlId" property and returns it with its own type, so the
// constructor can create, number, place and store a control in one statement.
template <class W> W *add(QLayout *layout, int id, W *widget)
{
    widget->setProperty("ctlId", id);
    layout->addWidget(widget);
    return widget;
}

// A dialog with one control of each kind. Button 3 refuses with a box and stays open;
// its showEvent writes into the edit, as dialogs set themselves up when shown.
class ProbeDialog : public QDialog {
public:
    ProbeDialog()
    {
        setWindowTitle("Probe Options");
        // Installing the layout on the dialog makes it the parent of the widgets added below, so
        // they are deleted with it and the plain pointers need no clean-up.
        auto *layout = new QVBoxLayout(this);
        edit = add(layout, 101, new QLineEdit);
        check = add(layout, 102, new QCheckBox("Check"));
        combo = add(layout, 103, new QComboBox);
        combo->addItems({"alpha", "beta", "gamma"});
        editable = add(layout, 104, new QComboBox);
        editable->setEditable(true);
        editable->addItems({"one", "two"});
        list = add(layout, 105, new QListWidget);
        list->addItems({"first", "second", "third"});
        radioA = add(layout, 106, new QRadioButton("A"));
        radioB = add(layout, 107, new QRadioButton("B"));
        // Radio buttons with the same parent exclude each other in Qt, so from here on one of the
        // two is checked and values() prints a single letter.
        radioA->setChecked(true);
        auto *ok = add(layout, 1, new QPushButton("OK"));
        auto *cancel = add(layout, 2, new QPushButton("Cancel"));
        auto *refuse = add(layout, 3, new QPushButton("Refuse"));
        auto *disabled = add(layout, 4, new QPushButton("Off"));
        disabled->setEnabled(false);
        // done() makes the button's own number the dialog result. For Cancel, reject() would give
        // 0 and not 2.
        connect(ok, &QPushButton::clicked, this, [this] { done(1); });
        connect(cancel, &QPushButton::clicked, this, [this] { done(2); });
        connect(refuse, &QPushButton::clicked, this, [this] {
            dialogs::messageBox(this, "Not yet.", "Probe", dialogs::Icon::Exclamation, dialogs::Buttons::OK);
        });
        // Qt emits clicked for a user's click or a call to click(), but not for setChecked(). The
        // count therefore tells a real click from a state that was merely set.
        connect(check, &QCheckBox::clicked, this, [this] { ++checkClicks; });
    }

    // Called after the dialog has closed, which works because the callers keep the dialog on their
    // stack and its widgets live as long as it does. Left untouched, the line starts "edit=shown
    // check=0 clicks=0 combo=alpha editable=one". A list without a current row prints "-".
    std::string values() const
    {
        std::string selected = list->currentItem() ? list->currentItem()->text().toStdString() : "-";
        return "edit=" + edit->text().toStdString() + " check=" + (check->isChecked() ? "1" : "0")
               + " clicks=" + std::to_string(checkClicks) + " combo=" + combo->currentText().toStdString()
               + " editable=" + editable->currentText().toStdString() + " list=" + selected
               + " radio=" + (radioA->isChecked() ? "A" : "") + (radioB->isChecked() ? "B" : "");
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QDialog::showEvent(event);
        // Only an empty edit is filled, so text that is already there when the dialog is shown, or
        // shown again, is kept.
        if (edit->text().isEmpty())
            edit->setText("shown");
    }

private:
    QLineEdit *edit;
    QCheckBox *check;
    QComboBox *combo, *editable;
    QListWidget *list;
    QRadioButton *radioA, *radioB;
    int checkClicks = 0;
};

// Turns each call from the idle driver into printed lines, so a test can compare their order and
// arguments. Commands 7 and 9 also open a modal window from inside the call, and their second line
// appears only once that window has closed.
class ProbeHandler : public script::IdleHandler {
public:
    explicit ProbeHandler(QWidget *window) : window_(window) {}
    void scriptCommand(int id) override
    {
        // Printed before any dialog opens, so the command line comes ahead of the result even if
        // the dialog never returns.
        out("command " + std::to_string(id));
        if (id == 7) { // a command that opens a dialog
            ProbeDialog dialog;
            int result = dialogs::execDialog(dialog, "PROBE_DIALOG");
            out("result=" + std::to_string(result) + " " + dialog.values());
        }
        if (id == 9) // a command that asks something
            out(answerName(dialogs::messageBox(window_, "Sure?", "Confirmation", dialogs::Icon::Question,
                                               dialogs::Buttons::YesNo)));
    }
    // Indexes {0, 2} give "select 0 2", and an empty selection gives "select" alone.
    void scriptSelect(const std::vector<int> &indexes) override
    {
        std::string line = "select";
        for (int i : indexes)
            line += " " + std::to_string(i);
        out(line);
    }
    // The brackets keep paths with blanks apart, as in "drop [/a b] [/c]".
    void scriptDrop(const std::vector<std::string> &paths) override
    {
        std::string line = "drop";
        for (const auto &p : paths)
            line += " [" + p + "]";
        out(line);
    }
    void scriptClick(int x, int y) override { out("click " + std::to_string(x) + " " + std::to_string(y)); }
    // The two lists are matched by position: a.txt goes with false and b.txt with true.
    void scriptList() override { script::logList({"a.txt", "b.txt"}, {false, true}); }
    void scriptQuit() override
    {
        out("quit");
        QApplication::quit();
    }

private:
    // Not owned. In main the window is declared before the handler and so outlives it.
    QWidget *window_;
};

// Writes to stderr so that stdout carries results only. The returned 2 becomes the exit status.
int usage()
{
    std::fprintf(stderr, "usage: probe box <icon> <buttons> <default> <caption> <text> [box ...]\n"
                         "       probe open|save <flags> <title> [count] | dialog <template> | idle\n"
                         "       probe filters <list> | sound | cursor | shell <dos path> | drop <native>...\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    // QApplication takes the options it knows out of argc and argv, so the arguments are copied
    // only after it has been built.
    QApplication app(argc, argv);
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return usage();
    const std::string &mode = args[0];

    if (mode == "box") {
        // Arguments come in groups of six, each starting with the word "box", so i runs 0, 6, 12.
        // With 11 arguments the second group is one short: 6 + 5 is not below 11, and usage() is
        // returned, though the first box has already been shown and answered.
        for (size_t i = 0; i < args.size(); i += 6) {
            if (args[i] != "box" || i + 5 >= args.size())
                return usage();
            // The text is last on the command line but comes before the caption in the call. Base
            // 0 lets the default be given in decimal or, with 0x, in hexadecimal.
            int answer = dialogs::messageBox(nullptr, args[i + 5], args[i + 4], iconOf(args[i + 1]),
                                             buttonsOf(args[i + 2]), std::stoi(args[i + 3], nullptr, 0));
            out(answerName(answer));
        }
        return 0;
    }
    if ((mode == "open" || mode == "save") && args.size() >= 3) {
        dialogs::FileDialog request;
        // Read in base 16 with or without a 0x prefix, so "10" means 16.
        request.flags = static_cast<unsigned>(std::stoul(args[1], nullptr, 16));
        request.title = args[2];
        request.filters = dialogs::parseFilterList("All files (*.*)|*.*|");
        // The same request is used for every repetition, so anything a call changes in it is seen
        // by the next. A default extension can be given only after an explicit count.
        int count = args.size() > 3 ? std::stoi(args[3]) : 1;
        if (args.size() > 4)
            request.defaultExt = args[4];
        for (int i = 0; i < count; ++i) {
            if (mode == "open") {
                auto paths = dialogs::getOpenFileName(nullptr, request);
                // Starts empty when files were chosen, and the loop then joins them with single
                // blanks. A cancelled dialog leaves the word "cancel".
                std::string line = paths ? "" : "cancel";
                if (paths)
                    for (const auto &p : *paths)
                        line += (line.empty() ? "" : " ") + p;
                out(line);
            } else {
                auto path = dialogs::getSaveFileName(nullptr, request);
                out(path ? *path : "cancel");
            }
        }
        return 0;
    }
    if (mode == "dialog" && args.size() == 2) {
        ProbeDialog dialog;
        int result = dialogs::execDialog(dialog, args[1]);
        out("result=" + std::to_string(result) + " " + dialog.values());
        return 0;
    }
    if (mode == "realbox") {
        // Reads the box as a person sees it, then answers No.
        QTimer poll;
        // messageBox() below blocks in an event loop of its own, so the timer has to be connected
        // and started first. Its ticks run inside that loop, and those that come before the box is
        // active return without doing anything.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            poll.stop();
            const char *icon = box->icon() == QMessageBox::Question ? "question" : "other";
            std::string names;
            // The & that marks a shortcut letter is removed, so "&Yes" compares as "Yes".
            for (QAbstractButton *b : box->buttons())
                names += std::string(names.empty() ? "" : ",") + b->text().remove('&').toStdString();
            // Qt orders the buttons by the platform's layout; compare them as a set.
            if (names == "No,Yes")
                names = "Yes,No";
            QPushButton *byDefault = box->defaultButton();
            out("title=" + box->windowTitle().toStdString() + " icon=" + icon + " buttons=" + names
                + " default=" + (byDefault ? byDefault->text().remove('&').toStdString() : "-"));
            // Closes the box, which lets the blocked messageBox() call return and its answer be
            // printed after this line.
            box->button(QMessageBox::No)->click();
        });
        poll.start(10);
        out(answerName(dialogs::messageBox(nullptr, "Overwrite it?", "Confirmation", dialogs::Icon::Question,
                                           dialogs::Buttons::YesNo, 1)));
        return 0;
    }
    if (mode == "realfile" && args.size() == 5) {
        // The real dialog: shows where it starts and what it filters, chooses args[4];
        // a box it raises is answered (Yes / OK), and when it comes back it is cancelled.
        dialogs::FileDialog request;
        request.title = "Choose";
        request.flags = static_cast<unsigned>(std::stoul(args[2], nullptr, 16));
        request.filters = dialogs::parseFilterList("Keys (*.asc)|*.asc|All files (*.*)|*.*|");
        request.initialDir = args[3];
        int shown = 0;
        bool armed = true; // a new showing of the dialog
        QTimer poll;
        // At the first sight of the dialog a tick disarms, prints, selects the file and queues
        // accept. If that raises a box, the box becomes the active modal widget, so the next tick
        // arms again and answers it. Should the dialog then come back, shown reaches 2 and it is
        // rejected, which keeps a refused name from looping for ever.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            if (!dialog || !dialog->isVisible()) {
                armed = true;
                if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                    // Only the first line of the box's text is printed.
                    out("box " + box->text().section('\n', 0, 0).toStdString());
                    if (QAbstractButton *yes = box->button(QMessageBox::Yes))
                        yes->click();
                    else
                        box->accept();
                }
                return;
            }
            // The dialog stays up for many ticks of 10 ms, and without this check the next one
            // would count as a second showing and cancel it.
            if (!armed)
                return;
            armed = false;
            if (++shown > 1) {
                dialog->reject();
                return;
            }
            out("dir=" + dialog->directory().absolutePath().toStdString() + " filters="
                + dialog->nameFilters().join(";").toStdString() + " selected="
                + dialog->selectedNameFilter().toStdString());
            dialog->selectFile(QString::fromStdString(args[4]));
            // Called by name because QFileDialog declares accept() as protected.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection); // after this tick: it may raise a box
        });
        poll.start(10);
        if (args[1] == "open") {
            auto paths = dialogs::getOpenFileName(nullptr, request);
            out(paths ? paths->front() : "cancel");
        } else {
            auto path = dialogs::getSaveFileName(nullptr, request);
            out(path ? *path : "cancel");
        }
        return 0;
    }
    if (mode == "filters" && args.size() == 2) {
        for (const auto &f : dialogs::parseFilterList(args[1]))
            out("[" + f.description + "] [" + f.patterns + "]");
        return 0;
    }
    if (mode == "idle") {
        QWidget window;
        window.setWindowTitle("Probe");
        window.show();
        // Declared after the window, so it is destroyed first and its pointer to the window stays
        // valid throughout.
        ProbeHandler handler(&window);
        script::installIdleDriver(&window, &handler);
        return app.exec();
    }
    if (mode == "sound") {
        // A short silent RIFF WAVE image: 8 kHz, 8 bit, mono, 800 samples.
        static std::vector<std::byte> wave;
        auto put = [](std::vector<std::byte> &v, const void *p, size_t n) {
            auto *b = static_cast<const std::byte *>(p);
            v.insert(v.end(), b, b + n);
        };
        // Copies the integer's bytes in the machine's own order, which is the order RIFF needs on
        // a little-endian machine.
        auto u32 = [&](uint32_t x) { put(wave, &x, 4); };
        auto u16 = [&](uint16_t x) { put(wave, &x, 2); };
        const uint32_t samples = 800;
        // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the fmt chunk, 8
        // for the data header and 800 samples make 836. A change to the samples must reach both
        // size fields.
        put(wave, "RIFF", 4); u32(36 + samples); put(wave, "WAVE", 4);
        // One channel of one-byte samples makes the byte rate equal to the sample rate, hence 8000
        // twice, and a block size of 1.
        put(wave, "fmt ", 4); u32(16); u16(1); u16(1); u32(8000); u32(8000); u16(1); u16(8);
        put(wave, "data", 4); u32(samples);
        // Samples of 8 bits are unsigned in a WAVE file, so silence is the midpoint 0x80 and not
        // 0. At 8000 a second, 800 of them last a tenth of a second.
        wave.insert(wave.end(), samples, std::byte{0x80});
        out(feedback::playWave(wave) ? "played" : "silent");
        // Plays again at once, without waiting for the first sound to end.
        out(feedback::playWave(wave) ? "played" : "silent");
        // These bytes have no RIFF header, so "refused" is the expected line.
        std::vector<std::byte> junk(64, std::byte{0});
        out(feedback::playWave(junk) ? "played" : "refused");
        for (int i = 0; i < 100; ++i)
            feedback::yield();
        return 0;
    }
    if (mode == "cursor") {
        // Qt keeps override cursors on a stack. If each call pushed one, the single restore below
        // would leave the other in place and "left" would be printed, so "restored" shows that
        // setting it twice counts once.
        feedback::setWaitCursor();
        feedback::setWaitCursor();
        bool wait = QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
        feedback::restoreCursor();
        out(std::string(wait ? "wait" : "none") + " " + (QGuiApplication::overrideCursor() ? "left" : "restored"));
        return 0;
    }
    if (mode == "shell" && args.size() == 2) {
        out(std::to_string(shell::shellExecute(args[1])));
        return 0;
    }
    if (mode == "drop") {
        QMimeData mime;
        QList<QUrl> urls;
        // An argument starting with a slash is a plain path and is converted to a file URL. Any
        // other is parsed as a URL as it stands, so a test can also pass ones that are not local
        // files.
        for (size_t i = 1; i < args.size(); ++i)
            urls << (args[i].front() == '/' ? QUrl::fromLocalFile(QString::fromStdString(args[i]))
                                             : QUrl(QString::fromStdString(args[i])));
        mime.setUrls(urls);
        for (const auto &p : shell::droppedFiles(&mime))
            out(p);
        return 0;
    }
    // Also reached by a known mode with the wrong number of arguments, because the count is part
    // of several conditions above.
    return usage();
}

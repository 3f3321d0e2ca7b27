/*
 * Provides the common behaviour of the tool windows: construction, closing, list input, painting
 * and scripted control. A derived window adds its controls in its constructor and overrides hooks
 * such as buttonCommand, toolList, listReleased, panes and paintTool, which the code here calls.
 * Closing by button, shortcut, system menu or script ends in postQuit, which emits the quit signal
 * once. Scripted actions go through the same button clicks, mouse events and hooks as a user's, so
 * both take one path. setupWindow has to run after construction and before the window is shown.
 */
#include "ToolWindow.h"

#include "Commands.h"
#include "StockFonts.h"
#include "SystemMenu.h"

#include "platform/dialogs/dialogs.h"
#include "platform/help/help.h"
#include "platform/profile/profile.h"
#include "platform/script/script.h"
#include "platform/windows/windows.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>

namespace {

const QColor kGrey(192, 192, 192);

QFont groupFont()
{
    // Arial, 14 pixels, bold.
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(14);
    font.setBold(true);
    return font;
}

} // namespace

ToolWindow::ToolWindow(const extension::ModeInfo &mode, QWidget *parent) : QWidget(parent)
{
    // CustomizeWindowHint drops the default title bar hints, so only those listed here apply and
    // no minimize or maximize button is requested.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setWindowTitle(QString::fromLatin1(mode.title));
    // The mode gives outer sizes, frame included, while Qt sizes the client area; the frame's
    // share is therefore taken off here but not when centring below.
    setFixedSize(mode.outerWidth - extension::kFrameWidth, mode.outerHeight - extension::kFrameHeight);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kGrey);
    // Base is the background of edit fields and lists, so these turn grey together with the
    // window.
    pal.setColor(QPalette::Base, kGrey);
    pal.setColor(QPalette::Button, kGrey);
    setPalette(pal);
    setAutoFillBackground(true);
    setFont(stockfonts::varFont());

    // Centred on the screen, integer division as the 1996 program did.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        move((s.width() - mode.outerWidth) / 2, (s.height() - mode.outerHeight) / 2);
    }

    systemMenu_ = new SystemMenu(this);
    systemMenu_->setUpTool();
    // Only the close command is acted on here; other ids from the menu pass without effect in this
    // handler.
    connect(systemMenu_, &SystemMenu::systemCommand, this, [this](int id) {
        if (id == cmd::ScClose)
            close();
    });
    auto *altSpace = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
    connect(altSpace, &QShortcut::activated, this, [this] { systemMenu_->popup(mapToGlobal(QPoint(0, 0))); });
    // Without a window manager nobody else turns Alt+F4 into the close command.
    auto *altF4 = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), this);
    connect(altF4, &QShortcut::activated, this, &QWidget::close);
}

ToolWindow::~ToolWindow() = default;

void ToolWindow::setupWindow()
{
    // Changing a window flag hides a widget that is already visible, which is why this belongs
    // before the first show.
    applyTopmost(platform::profile::getInt("Settings", "AlwaysOnTop", 0, "vellora.ini") != 0);
    platform::windows::registerWindow(this);
    platform::script::installIdleDriver(this, this);
}

void ToolWindow::applyTopmost(bool on)
{
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
}

QAbstractButton *ToolWindow::addButton(int id, const QString &text, const QRect &geometry)
{
    auto *button = new QPushButton(text, this);
    button->setGeometry(geometry);
    // Keeps the id on the widget as well as in the click handler, so that the control carries its
    // own number.
    button->setProperty("ctlId", id);
    button->setAutoDefault(false);
    // The call is virtual, so a click reaches the derived window's buttonCommand first. The id is
    // captured by value because the handler outlives this call.
    connect(button, &QPushButton::clicked, this, [this, id] { buttonCommand(id); });
    return button;
}

QGroupBox *ToolWindow::addGroupBox(const QString &title, const QRect &geometry)
{
    auto *box = new QGroupBox(title, this);
    box->setGeometry(geometry);
    box->setFont(groupFont());
    // The title sits on the etched frame line, as on the 1996 desktop.
    box->setStyleSheet(QStringLiteral(
        "QGroupBox { border: 2px groove #c0c0c0; margin-top: 8px; }"
        "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 8px; top: 0px; }"));
    // The box is only decoration: mouse events pass through it, and lowering it keeps it beneath
    // the controls it surrounds, whichever were created first.
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    box->lower();
    return box;
}

// Derived windows handle their own ids and hand the rest down to here, which is how 206 keeps
// working in each of them that does so.
void ToolWindow::buttonCommand(int id)
{
    if (id == 206)
        postQuit();
}

void ToolWindow::postQuit()
{
    // The Close button and a later close event can both arrive here; the flag lets only the first
    // emit the signal.
    if (quitPosted_)
        return;
    quitPosted_ = true;
    emit quitPosted(0);
}

void ToolWindow::watchListReleases(QListWidget *list)
{
    // A list box receives mouse events on its viewport but key events on itself, so the filter has
    // to sit on both.
    list->viewport()->installEventFilter(this);
    list->installEventFilter(this);
}

bool ToolWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Asked anew for each event. Without a tool list, everything goes straight on to the base
    // class.
    QListWidget *list = toolList();
    if (list && watched == list->viewport() && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // The release is not consumed, so the list still handles it afterwards. An ordinary click
        // has already moved the selection when the button was pressed.
        listReleased();
    } else if (list && watched == list && event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            listReleased();
        } else if (key == Qt::Key_F1) {
            platform::help::winHelp("VELLORA.HLP", platform::help::HelpIndex);
            // Consumes F1 so the list does not handle the key as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ToolWindow::paintSeparator(QPainter &painter, int x0, int x1, int y)
{
    painter.setPen(QColor(127, 127, 127));
    // Both end points are drawn, and the white line lies one pixel below y, so a separator
    // occupies rows y and y + 1.
    painter.drawLine(x0, y, x1, y);
    painter.setPen(Qt::white);
    painter.drawLine(x0, y + 1, x1, y + 1);
}

// Sets the shared font, black pen and transparent text background before handing over, so
// paintTool starts from the same state on each paint.
void ToolWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(stockfonts::varFont());
    painter.setPen(Qt::black);
    painter.setBackgroundMode(Qt::TransparentMode);
    paintTool(painter);
}

void ToolWindow::closeEvent(QCloseEvent *event)
{
    // The system menu's Close and the main program's close request end the program.
    postQuit();
    // Accepting only hides the window. main turns off quitting on the last closed window, so
    // ending the program depends on the signal from postQuit.
    event->accept();
}

// Only keys the focused control leaves unhandled arrive here, so a list still uses the arrows to
// move between its entries.
void ToolWindow::keyPressEvent(QKeyEvent *event)
{
    // Arrow keys move between the controls as in a dialog box.
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        focusNextPrevChild(false);
        return;
    case Qt::Key_Right:
    case Qt::Key_Down:
        focusNextPrevChild(true);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

bool ToolWindow::focusNextPrevChild(bool next)
{
    return QWidget::focusNextPrevChild(next);
}

void ToolWindow::scriptCommand(int id)
{
    QWidget *w = platform::dialogs::control(this, id);
    auto *button = qobject_cast<QAbstractButton *>(w);
    // An unknown id and an id of something other than a button both give null here. The lines
    // after use the pointer unchecked, so they count on fail not returning.
    if (!button)
        platform::script::fail("the window \"" + windowTitle().toStdString() + "\" has no button "
                               + std::to_string(id));
    // A disabled button is passed over silently, as it would be for a real click.
    if (button->isEnabled())
        button->click();
}

void ToolWindow::scriptSelect(const std::vector<int> &indexes)
{
    QListWidget *list = toolList();
    // Exactly one index is accepted, counted from 0: in a list of 18 entries, 17 is the last valid
    // one and 18 fails.
    if (!list || indexes.size() != 1 || indexes[0] < 0 || indexes[0] >= list->count())
        platform::script::fail("the window \"" + windowTitle().toStdString() + "\" has no list entry to select");
    list->setCurrentRow(indexes[0]);
    // Setting the row in code produces no mouse or key release, so the hook is called directly.
    listReleased();
}

void ToolWindow::scriptDrop(const std::vector<std::string> &)
{
    platform::script::fail("the window \"" + windowTitle().toStdString() + "\" takes no dropped files");
}

// Takes window coordinates and sends a press and a release to the child at that point, or to the
// window itself if there is none. Both are delivered before the call returns, event filters
// included.
void ToolWindow::scriptClick(int x, int y)
{
    const QPoint at(x, y);
    QWidget *target = childAt(at);
    if (!target)
        target = this;
    // Mouse events carry positions relative to their receiver, so the window point is converted
    // first.
    const QPoint local = target->mapFrom(this, at);
    QMouseEvent press(QEvent::MouseButtonPress, local, target->mapToGlobal(local), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, local, target->mapToGlobal(local), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

void ToolWindow::scriptList()
{
    std::vector<std::string> entries;
    std::vector<bool> selected;
    if (QListWidget *list = toolList()) {
        for (int i = 0; i < list->count(); ++i) {
            entries.push_back(list->item(i)->text().toStdString());
            selected.push_back(list->item(i)->isSelected());
        }
    }
    // The two vectors run in parallel, one flag for each entry. A window without a list passes
    // both empty and still logs its panes.
    std::vector<std::string> lines = platform::script::listLines(entries, selected);
    for (const std::string &pane : panes())
        lines.push_back("pane " + pane);
    platform::script::logLines(lines);
}

void ToolWindow::scriptQuit()
{
    // Goes through close() and not postQuit, so a derived closeEvent gets its turn too.
    close();
}

void ToolWindow::scriptSet(const std::vector<std::pair<int, std::string>> &values)
{
    // The control's type decides how the text is used. Radio buttons and check boxes are checked
    // by exactly "1" and unchecked by other text. A missing control matches no type and ends in
    // the failure branch.
    for (const auto &[id, text] : values) {
        QWidget *w = platform::dialogs::control(this, id);
        const QString value = QString::fromStdString(text);
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            edit->setText(value);
        else if (auto *radio = qobject_cast<QRadioButton *>(w))
            radio->setChecked(text == "1");
        else if (auto *check = qobject_cast<QCheckBox *>(w))
            check->setChecked(text == "1");
        else if (auto *combo = qobject_cast<QComboBox *>(w))
            combo->setCurrentText(value);
        else
            platform::script::fail("the window \"" + windowTitle().toStdString() + "\" has no control "
                                   + std::to_string(id) + " to set");
    }
}

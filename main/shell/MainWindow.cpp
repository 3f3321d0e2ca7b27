/*
 * Builds the main window and routes its commands. The constructor creates the client area,
 * buttons, List and menus; setupWindow() must follow it, since it uses those children while
 * applying the settings and running a start-up action. Menu and script commands enter command(),
 * which resolves aliases, turns a button's id into a click that comes back through
 * buttonCommand(), and offers the rest to the tool commands and then to the registered handlers.
 * Leaving goes through ending(), which may ask about changed settings, and postQuit(), which emits
 * the quit signal once.
 */
#include "MainWindow.h"

#include "BitmapButton.h"
#include "ClientArea.h"
#include "Commands.h"
#include "FaceHooks.h"
#include "FileDrivers.h"
#include "FileListBox.h"
#include "MainWindowFace.h"
#include "MenuEnabling.h"
#include "MenuHints.h"
#include "MenuTable.h"
#include "Program.h"
#include "Settings.h"
#include "StockFonts.h"
#include "SystemMenu.h"
#include "ToolCommands.h"

#include "vellkit.h"

#include "platform/dialogs/dialogs.h"
#include "platform/dosfs/dosfs.h"
#include "platform/exec/exec.h"
#include "platform/help/help.h"
#include "platform/images/images.h"
#include "platform/script/script.h"
#include "platform/shell/shell.h"
#include "platform/windows/windows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QWindow>

namespace {

constexpr const char *kTitle = "Vellora 1.4d";

// The grey field says whether the button has a third face for an empty List; the geometry is in
// client coordinates.
struct ButtonSpec {
    int id;
    const char *face;
    bool grey;
    QRect geometry;
};

// In creation order, which is also the order Tab walks them.
const ButtonSpec kUpperButtons[] = {
    {cmd::Encrypt, "ENCRYPT", true, {0, 0, 65, 50}},
    {cmd::Decrypt, "DECRYPT", true, {65, 0, 65, 50}},
    {cmd::SignCheck, "SIGN", true, {130, 0, 65, 50}},
    {cmd::KeyManager, "KEYMNGR", false, {195, 0, 65, 50}},
    {cmd::DictionaryManager, "DICT", false, {260, 0, 65, 50}},
    {cmd::SettingsButton, "SETTINGS", false, {325, 0, 65, 50}},
    {cmd::Help, "HELP", false, {390, 0, 65, 50}},
    {cmd::Exit, "EXIT", false, {455, 0, 65, 50}},
};
const ButtonSpec kLowerButtons[] = {
    {cmd::Add, "ADD", false, {0, 257, 130, 25}},
    {cmd::Find, "FIND", false, {130, 257, 130, 25}},
    {cmd::Remove, "REMOVE", true, {260, 257, 130, 25}},
    {cmd::Clear, "CLEAR", true, {390, 257, 130, 25}},
};
const QRect kListGeometry(7, 74, MainWindow::kOuterWidth - 15, 156);

// Menu commands that stand for another command.
int aliasOf(int id)
{
    // Zero means that the id stands for itself. No target is listed as a case here, so the second
    // call of command() made for an alias finds no further alias.
    switch (id) {
    case cmd::AddFiles: return cmd::Add;
    case cmd::FindFiles: return cmd::Find;
    case cmd::EncryptFiles: return cmd::Encrypt;
    case cmd::DecryptFiles: return cmd::Decrypt;
    case cmd::SignFiles: return cmd::SignCheck;
    case cmd::DictionaryMenu: return cmd::DictionaryManager;
    case cmd::SettingsMenu: return cmd::SettingsButton;
    case cmd::SysEncryptFiles: return cmd::Encrypt;
    case cmd::SysDecryptFiles: return cmd::Decrypt;
    case cmd::SysSignFiles: return cmd::SignCheck;
    case cmd::SysWipeFiles: return cmd::WipeFiles;
    case cmd::SysEncryptClipboard: return cmd::EncryptClipboard;
    case cmd::SysDecryptClipboard: return cmd::DecryptClipboard;
    case cmd::SysSignClipboard: return cmd::SignClipboard;
    default: return 0;
    }
}

} // namespace

// The window's icon lives in a static library's resources, which the linker drops
// unless they are registered by name (outside any namespace).
static void initWindowResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(vellora);
        return true;
    }();
    (void)done;
}

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    initWindowResources();
    setWindowTitle(QString::fromLatin1(kTitle));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // From a pixmap: a QIcon made from a file name loads every icon engine plugin first.
    setWindowIcon(QIcon(platform::images::loadPng(QStringLiteral(":/vellora/VELLORA_ICON.png"))));

    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(pal);
    setAutoFillBackground(true);

    // The client area has to exist before createChildren(), which makes the buttons and the List
    // its children.
    client_ = new ClientArea(this);
    client_->onPaint = [this](QPainter &painter, const QRect &rect) { paintClient(painter, rect); };
    client_->onMousePress = [this](QMouseEvent *event) { clientMousePressed(event); };
    // Zone tips and the current-user zone act on the left button's release.
    client_->onMouseRelease = [this](QMouseEvent *event) {
        if (event->button() == Qt::LeftButton)
            face::clickFace(this, event->position().toPoint());
    };
    setCentralWidget(client_);

    // What the face asks of the window: the List's state and the Sound setting.
    installDesktopFaceHooks();
    // The hook is global and can outlive the window. QPointer turns null when the window is
    // destroyed, and the query then reports an empty List instead of reading a dead object.
    BitmapButton::setListEmptyQuery([window = QPointer<MainWindow>(this)] {
        return !window || !window->list_ || window->list_->count() == 0;
    });
    BitmapButton::setSoundQuery([] { return settings().values.sound != 0; });

    createChildren();
    createMenus();

    // Not resizable: the window is exactly the client area and the menu bar.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // The size is taken after the menus are built, because the fixed size includes the height of
    // the menu bar.
    adjustSize();

    // The frame is centred by the 1996 formula on its fixed outer size.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        // The screen's own origin is added because a primary screen need not start at (0, 0) on a
        // desktop with several screens.
        move(s.x() + (s.width() - kOuterWidth) / 2, s.y() + (s.height() - kOuterHeight) / 2);
    }
}

MainWindow::~MainWindow()
{
    // The helper windows are closed only after an ordinary start; a run with a start-up action
    // leaves those the user already had open.
    if (program().startupAction == 0)
        closeExtensionWindows();
    // The shared pointer is cleared only if it still names this window, so another window
    // registered since then keeps its entry.
    if (program().mainWindow == this)
        program().mainWindow = nullptr;
}

void MainWindow::createChildren()
{
    auto makeButton = [this](const ButtonSpec &button) {
        auto *b = new BitmapButton(button.id, QString::fromLatin1(button.face), button.grey,
                                   button.geometry, client_);
        b->setFocusPolicy(Qt::StrongFocus);
        b->setFont(stockfonts::varFont());
        // The id is captured by value, since the lambda runs long after the ButtonSpec reference
        // of this call has gone.
        connect(b, &QAbstractButton::clicked, this, [this, id = button.id] { buttonCommand(id); });
        b->installEventFilter(this);
        buttons_.push_back(b);
    };
    for (const ButtonSpec &button : kUpperButtons)
        makeButton(button);

    // The List is created between the two button rows, which also places it between them in the
    // Tab order.
    list_ = new FileListBox(client_);
    list_->setGeometry(kListGeometry);
    // The fixed-pitch font lines the entries up under the column captions.
    list_->setFont(stockfonts::fixedFont());
    connect(list_, &FileListBox::contextCommand, this, &MainWindow::command);
    connect(list_, &FileListBox::openRequested, this, &MainWindow::openEntry);
    connect(list_, &FileListBox::helpRequested, this,
            [] { platform::help::winHelp("VELLORA.HLP", platform::help::HelpIndex); });

    for (const ButtonSpec &button : kLowerButtons)
        makeButton(button);
}

void MainWindow::createMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("VELLORA_MENU"));
    buildMenuBar(bar, vellMenuTable());
    // Actions without a command id yield 0 from toInt() and are ignored. The context menu is not
    // connected here: the List runs it and reports the choice through contextCommand.
    connect(bar, &QMenuBar::triggered, this, [this](QAction *action) {
        if (const int id = action->data().toInt())
            command(id);
    });
    bar->installEventFilter(this);

    listContextMenu_ = new QMenu(this);
    buildMenu(listContextMenu_, listContextMenuTable());
    list_->setContextMenu(listContextMenu_);

    systemMenu_ = new SystemMenu(this);
    connect(systemMenu_, &SystemMenu::systemCommand, this, &MainWindow::systemCommand);

    // findChildren() also returns nested submenus, but only those that exist by now, so the bar
    // must be filled first. A menu added later would open without menuAboutToShow() updating its
    // items.
    const QList<QMenu *> menus = bar->findChildren<QMenu *>() + QList<QMenu *>{listContextMenu_, systemMenu_};
    for (QMenu *menu : menus)
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { menuAboutToShow(menu); });
    // Hints in the status line, redrawn at once; "Ready." when the menu closes.
    const menuhints::ShowHint hint = [this](const QString &text) {
        // The text is cut to 99 characters, as in setStatusText(), but only the hint rectangle is
        // redrawn, which keeps moving through a menu cheap.
        statusText_ = text.left(99);
        platform::script::logStatus(statusText_.toStdString());
        client_->repaint(face::hintRect());
    };
    menuhints::attach(bar, hint);
    menuhints::attach(listContextMenu_, false, hint);
    menuhints::attach(systemMenu_, true, hint);

    auto *sysKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
    connect(sysKey, &QShortcut::activated, this,
            [this] { showSystemMenu(mapToGlobal(QPoint(0, 0))); });
    // Without a window manager nobody else turns Alt+F4 into the close command.
    auto *closeKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), this);
    connect(closeKey, &QShortcut::activated, this, [this] { systemCommand(cmd::ScClose); });
}

void MainWindow::setupWindow()
{
    // 1. The handle and the program directory.
    program().mainWindow = this;
    program().programDirectory = findProgramDirectory();

    // 2. Settings and the snapshot for the exit question.
    loadSettings();

    // 3. The status line.
    processModeText_ = settings().values.processMode ? QStringLiteral("One by One")
                                                     : QStringLiteral("Batch");
    statusText_ = QStringLiteral("Ready.");

    // 4. The Add button has the focus when the window first shows.
    if (BitmapButton *add = button(cmd::Add))
        add->setFocus();

    // 5. Files dragged from the file manager.
    setAcceptDrops(true);

    // 6. Always on top.
    applyTopmost(settings().alwaysOnTop != 0);

    // 7. The system menu.
    systemMenu_->setUp(settings().values.actOn != 0);

    // 8. The three-dimensional look of ctl3d.dll: there is no such library on this
    // desktop, so the look stays plain and nothing else changes.

    // 9. The start-up action, then the quit message; the remaining steps still run.
    if (program().startupAction >= 1 && program().startupAction <= 3) {
        // The three clipboard commands must have consecutive ids in this order: action 1 gives
        // EncryptClipboard itself, action 2 the id after it and action 3 the one after that.
        command(cmd::EncryptClipboard + program().startupAction - 1);
        postQuit();
    }

    // 10. A pgp.pif that an interrupted run left in the PGP directory comes home;
    // then the keyring backup reminder, also on a start with a switch.
    const std::string homePif = program().programDirectory + "pgp.pif";
    // Opening the file is only a test for its presence. Any handle from 0 up means that pgp.pif is
    // already at home, and _RemovePif() is called only when the open fails. The path is joined
    // without a separator, so programDirectory has to end in one.
    const int pif = platform::dosfs::lopen(homePif, platform::dosfs::OfRead);
    if (pif >= 0)
        platform::dosfs::lclose(pif);
    else
        _RemovePif(0);
    if (startupReminder)
        startupReminder();

    // 11. Visible to the other programs of the system, and to the script.
    platform::windows::registerWindow(this);
    platform::script::installIdleDriver(this, this);
}

// Returns null for an id that has no button; command() relies on this to tell button commands from
// the rest.
BitmapButton *MainWindow::button(int id) const
{
    for (BitmapButton *b : buttons_)
        if (b->id() == id)
            return b;
    return nullptr;
}

void MainWindow::setStatusText(const QString &text)
{
    statusText_ = text.left(99);
    platform::script::logStatus(statusText_.toStdString());
    // repaint() draws before it returns, so the new text is visible even if the caller goes on
    // with long work without returning to the event loop.
    client_->repaint();
}

void MainWindow::setProcessModeText(const QString &text)
{
    processModeText_ = text.left(10);
    client_->repaint();
}

void MainWindow::command(int id)
{
    // The order of the tests matters: system ids are taken out first, then aliases are resolved,
    // and only then is the id compared with the buttons.
    if (id >= cmd::ScSize) {
        systemCommand(id);
        return;
    }
    // This range test needs the system menu's own ids to be contiguous. systemCommand() sends an
    // alias back here under its plain id, which lies outside the range, so the two methods do not
    // call each other endlessly.
    if (id >= cmd::SysEncryptFiles && id <= cmd::SysAlwaysOnTop) {
        systemCommand(id);
        return;
    }
    if (const int target = aliasOf(id)) {
        command(target);
        return;
    }
    // A command equal to a push button's id is a click on that button.
    if (BitmapButton *b = button(id)) {
        // click() emits clicked(), which leads to buttonCommand(). A disabled button ignores
        // click(), so its menu command then does nothing either.
        b->click();
        return;
    }
    switch (id) {
    case cmd::LoadSet:
    case cmd::SaveSet:
    case cmd::SelectAll:
    case cmd::UnselectAll:
        listCommand(id);
        break;
    case cmd::PgpConfiguration:
        platform::exec::winExec("vellrx.exe /pc", platform::exec::SwShowNormal);
        break;
    case cmd::PasswordGenerator:
        platform::exec::winExec("vellrx.exe /pg", platform::exec::SwShowNormal);
        break;
    default:
        // The clipboard and file tools are wired in before any handler, so that a
        // start switch finds its command.
        if (!runToolCommand(*this, id))
            runHandler(id);
        break;
    }
}

// A later call for the same id replaces the earlier handler; storing an empty function has the
// same effect as having none.
void MainWindow::setCommandHandler(int id, std::function<void()> handler)
{
    handlers_[id] = std::move(handler);
}

bool MainWindow::runHandler(int id)
{
    // find() is used rather than operator[], which would add an empty entry for each unknown id.
    const auto it = handlers_.find(id);
    if (it == handlers_.end() || !it->second)
        return false;
    // A copy: the handler may replace itself while it runs.
    const std::function<void()> handler = it->second;
    handler();
    return true;
}

void MainWindow::buttonCommand(int id)
{
    switch (id) {
    case cmd::KeyManager:
        platform::exec::winExec("vellrx.exe /km", platform::exec::SwShowNormal);
        break;
    case cmd::SettingsButton:
        settingsCommand();
        break;
    case cmd::Help:
        platform::help::winHelp("VELLORA.HLP", platform::help::HelpIndex);
        break;
    case cmd::Exit:
        ending();
        break;
    case cmd::Add:
    case cmd::Remove:
    case cmd::Clear:
        listCommand(id);
        break;
    case cmd::Encrypt:
    case cmd::Decrypt:
    case cmd::SignCheck:
        runFileCommand(*this, id, false);
        break;
    // Find and the dictionary manager come this way, so their buttons do nothing until a handler
    // has been registered for them.
    default:
        runHandler(id);
        break;
    }
}

void MainWindow::systemCommand(int id)
{
    // The low four bits of a system command are reserved for the window system and must be masked
    // off before comparing: 0xF063 & 0xFFF0 gives 0xF060. The program's own menu ids below are
    // compared unmasked, because their low bits tell them apart.
    if ((id & 0xFFF0) == cmd::ScClose) {
        ending();
        return;
    }
    if (id == cmd::SysAlwaysOnTop) {
        toggleAlwaysOnTop();
        return;
    }
    if (const int target = aliasOf(id)) {
        command(target);
        return;
    }
    switch (id & 0xFFF0) {
    case cmd::ScRestore:
        showNormal();
        break;
    case cmd::ScMove:
        // windowHandle() is null until the native window has been created, and there is nothing to
        // move before that.
        if (QWindow *w = windowHandle())
            w->startSystemMove();
        break;
    case cmd::ScMinimize:
        showMinimized();
        break;
    default:
        break;
    }
}

void MainWindow::settingsCommand()
{
    // Both values are taken before the dialog runs, as it changes the shared settings in place and
    // the old state could not be recovered afterwards.
    const int16_t oldMode = settings().values.processMode;
    const bool oldClipboard = settings().values.actOn != 0;
    if (settingsDialog)
        settingsDialog();
    if (settings().values.processMode != oldMode) {
        processModeText_ = settings().values.processMode ? QStringLiteral("One by One")
                                                         : QStringLiteral("Batch");
        repaint();
        client_->repaint();
    }
    // Compared as what the menu shows, so the positions edited are always the ones built.
    const bool clipboard = settings().values.actOn != 0;
    // A change of actOn from 1 to 2 is true both times and leaves the menu alone; only a change
    // between zero and non-zero switches it.
    if (clipboard != oldClipboard)
        systemMenu_->switchActions(clipboard);
}

void MainWindow::toggleAlwaysOnTop()
{
    const bool on = settings().alwaysOnTop == 0;
    const bool written = writeAlwaysOnTop(on ? 1 : 0);
    // The window follows the new choice even when the value could not be written; the user is told
    // about the failed write afterwards.
    applyTopmost(on);
    if (!written)
        showSettingsNotWritten(this);
}

void MainWindow::applyTopmost(bool on)
{
    // Leaving early when the flag already matches avoids a needless hide and show of the window.
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on)
        return;
    // Changing a window flag hides a visible window in Qt, so visibility is read beforehand and
    // the window is shown again. A window that was hidden stays hidden, which matters during
    // setup.
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (visible)
        show();
}

// Returns false only when the user cancels the question; true means that the quit signal has been
// emitted, now or earlier. closeEvent() uses the result to accept or refuse the close.
bool MainWindow::ending()
{
    closing_ = true;
    if (settingsChanged()) {
        using namespace platform::dialogs;
        const int answer = messageBox(this, "Save settings before exiting ?", "Vellora",
                                      Icon::Question, Buttons::YesNoCancel);
        if (answer == IdCancel) {
            closing_ = false;
            return false;
        }
        // The three steps run in order and stop at the first that fails, so nothing is flushed
        // after a failed save. A failure is reported but does not hold up the exit, and No skips
        // all three.
        if (answer == IdYes && !(saveSettings() && saveDictionarySettings() && flushSettings()))
            showSettingsNotWritten(this);
    }
    postQuit();
    return true;
}

void MainWindow::postQuit()
{
    // The exit can be requested more than once, for example by a start-up action and then by a
    // close event; the flag keeps the signal to a single emission.
    if (quitPosted_)
        return;
    quitPosted_ = true;
    emit quitPosted(0);
}

void MainWindow::closeExtensionWindows()
{
    // The windows are found by their exact titles, so these strings must match what the helper
    // programs show. A title with no open window is skipped.
    for (const char *title : {"Key Manager", "Password Generator", "PGP Configuration"})
        if (const platform::windows::Hwnd hwnd = platform::windows::findWindow(title))
            platform::windows::postClose(hwnd);
}

void MainWindow::showSystemMenu(const QPoint &globalPos)
{
    systemMenu_->popup(globalPos);
}

void MainWindow::menuHovered(int id)
{
    statusText_ = menuhints::hint(id);
    platform::script::logStatus(statusText_.toStdString());
    client_->repaint(face::hintRect());
}

void MainWindow::menuAboutToShow(QMenu *menu)
{
    // The counts are taken as the menu opens, so the enabling follows the List as it is now and no
    // update is needed when the selection changes.
    const int selected = static_cast<int>(list_->selectedPositions().size());
    menuenabling::menuAboutToOpen({systemMenu_, listContextMenu_, menuBar()}, menu,
                                  {list_->count(), selected}, settings().alwaysOnTop != 0);
}

void MainWindow::paintEvent(QPaintEvent *event)
{
    QMainWindow::paintEvent(event);
}

void MainWindow::paintClient(QPainter &painter, const QRect &rect)
{
    // MyName is read afresh at each paint.
    face::paintFace(painter,
                    {list_->count(), statusText_, processModeText_, face::currentUserText()}, rect);
}

void MainWindow::clientMousePressed(QMouseEvent *event)
{
    Q_UNUSED(event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The close of the window manager or of another program: the Exit procedure first.
    if (quitPosted_ || ending())
        event->accept();
    else
        event->ignore();
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    QMainWindow::keyPressEvent(event);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // A context click on an empty part of the menu bar opens the system menu; over a menu title
    // actionAt() finds an action and the event takes its normal course.
    if (watched == menuBar() && event->type() == QEvent::ContextMenu) {
        auto *e = static_cast<QContextMenuEvent *>(event);
        if (!menuBar()->actionAt(e->pos())) {
            showSystemMenu(e->globalPos());
            return true;
        }
    }
    // Dialog-like keys on the picture buttons: arrows move the focus, Enter clicks.
    if (event->type() == QEvent::KeyPress) {
        if (auto *b = qobject_cast<BitmapButton *>(watched)) {
            const auto *e = static_cast<QKeyEvent *>(event);
            // Combinations with Alt or Ctrl are passed on, so that the window's shortcuts still
            // work while a button has the focus.
            if (e->modifiers() & (Qt::AltModifier | Qt::ControlModifier))
                return false;
            switch (e->key()) {
            case Qt::Key_Left:
            case Qt::Key_Up:
                // The arrows follow the Tab order rather than the layout, so Up acts like Left and
                // Down like Right. From the Exit button, Right leads to the List and not straight
                // to Add.
                focusNextPrevChild(false);
                return true;
            case Qt::Key_Right:
            case Qt::Key_Down:
                focusNextPrevChild(true);
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // Returning true keeps the key from QPushButton, so the press causes this one
                // click and no second reaction.
                b->click();
                return true;
            default:
                break;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    // Drags without URLs, such as plain text, are not accepted, so dropEvent() is not reached for
    // them.
    if (acceptDrops() && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    const std::vector<std::string> files = platform::shell::droppedFiles(event->mimeData());
    // The drop is accepted before the files are handled, so the reply to the source does not
    // depend on what dropFiles() does with them.
    event->acceptProposedAction();
    dropFiles(files);
}

void MainWindow::scriptCommand(int id)
{
    command(id);
}

void MainWindow::scriptSelect(const std::vector<int> &indexes)
{
    list_->selectExactly(indexes);
}

void MainWindow::scriptDrop(const std::vector<std::string> &dosPaths)
{
    dropFiles(dosPaths);
}

void MainWindow::scriptClick(int x, int y)
{
    const QPoint at(x, y);
    // childAt() returns the innermost child, which for the List is its viewport, or null where
    // only the bare client area lies under the point.
    QWidget *target = client_->childAt(at);
    if (!target)
        target = client_;
    // The target expects positions relative to itself: a click at (140, 260) falls on the Find
    // button at (130, 257) and arrives there as (10, 3).
    const QPoint local = target->mapFrom(client_, at);
    const QPoint global = target->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(local), QPointF(global), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    // The release reports no button as held, because the button being released no longer counts.
    // sendEvent() delivers at once, so both events may live on the stack.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(local), QPointF(global),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

void MainWindow::scriptList()
{
    std::vector<bool> selected;
    // The flags are collected in row order, so that each one matches the entry at the same index
    // in entries().
    for (int i = 0; i < list_->count(); ++i)
        selected.push_back(list_->isEntrySelected(i));
    platform::script::logList(list_->entries(), selected);
}

void MainWindow::scriptQuit()
{
    // Quitting as a click on Exit takes the script through ending(), so changed settings still
    // bring up the save question.
    command(cmd::Exit);
}

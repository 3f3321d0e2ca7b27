/*
 * Draws a text screen in a fixed-size widget and connects it to the program behind it. Keys go to
 * screen_, whose keyOutput signal feeds session_; changes to the screen come back through its
 * changed signal and lead to a delayed repaint. offset_, the number of lines scrolled back, is
 * shared by painting, keys, wheel and scroll bar, and zero means the live screen. run starts the
 * session; closing or destroying the window terminates it.
 */
#include "platform/doswindow/DosWindow.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace platform::doswindow {

// session_ takes the address of screen_, so screen_ has to stay declared first in the class: it is
// then built before the session and destroyed after it.
DosWindow::DosWindow(const QString &title, bool closeOnExit, QWidget *parent)
    : QWidget(parent), title_(title), closeOnExit_(closeOnExit), screen_(this), session_(&screen_, this)
{
    setWindowTitle(title_);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    font_ = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font_.setStyleHint(QFont::TypeWriter);
    font_.setFixedPitch(true);
    const QFontMetrics fm(font_);
    cellWidth_ = std::max(1, fm.horizontalAdvance(QLatin1Char('M')));
    cellHeight_ = std::max(1, fm.height());
    ascent_ = fm.ascent();

    bar_ = new QScrollBar(Qt::Vertical, this);
    bar_->setFocusPolicy(Qt::NoFocus);
    const int w = DosScreen::kColumns * cellWidth_, h = DosScreen::kRows * cellHeight_;
    bar_->setGeometry(w, 0, bar_->sizeHint().width(), h);
    setFixedSize(w + bar_->width(), h);
    syncScrollBar();
    // The bar counts from the oldest line and offset_ from the newest, hence the subtraction: with
    // a maximum of 100, a bar value of 70 means 30 lines back.
    connect(bar_, &QScrollBar::valueChanged, this, [this](int v) {
        offset_ = bar_->maximum() - v;
        update();
    });

    refresh_.setSingleShot(true);
    refresh_.setInterval(15);
    connect(&refresh_, &QTimer::timeout, this, [this] {
        syncScrollBar();
        update();
    });
    // A running timer is left alone. Restarting it on each change would put the repaint off for as
    // long as output kept arriving within 15 ms.
    connect(&screen_, &DosScreen::changed, this, [this] {
        if (!refresh_.isActive())
            refresh_.start();
    });
    connect(&screen_, &DosScreen::keyOutput, &session_, &DosSession::input);
    connect(&session_, &DosSession::finished, this, &DosWindow::onFinished);
}

DosWindow::~DosWindow()
{
    session_.terminate();
}

void DosWindow::run(const std::string &commandLine, std::optional<std::string> passPhrase,
                    std::optional<FirstProgram> first)
{
    session_.start(commandLine, std::move(passPhrase), std::move(first));
}

void DosWindow::onFinished()
{
    // close() leads to closeEvent, so terminate is called on a session that has already finished
    // and once more from the destructor. It has to bear repeated calls.
    if (closeOnExit_)
        close();
    else
        setWindowTitle(QStringLiteral("Inactive ") + title_);
}

void DosWindow::syncScrollBar()
{
    const int max = int(screen_.scrollBackSize());
    // Without the blocker, setRange and setValue could call the valueChanged lambda, which would
    // set offset_ from a bar that is only half updated.
    const QSignalBlocker block(bar_);
    bar_->setRange(0, max);
    bar_->setPageStep(DosScreen::kRows);
    offset_ = std::min(offset_, max);
    // With 200 lines of scroll-back and offset_ 12 the bar stands at 188; at offset_ 0 it rests at
    // the bottom.
    bar_->setValue(max - offset_);
}

void DosWindow::scrollBy(int lines)
{
    // Positive values go back in time. The clamp stops at the oldest stored line and at the live
    // screen.
    offset_ = std::clamp(offset_ + lines, 0, int(screen_.scrollBackSize()));
    syncScrollBar();
    update();
}

void DosWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), DosScreen::defaultBackground());
    p.setFont(font_);
    for (int r = 0; r < DosScreen::kRows; ++r) {
        const DosScreen::Row row = screen_.row(r, offset_);
        const int y = r * cellHeight_;
        // Runs of cells that look alike are drawn as one text.
        int c = 0;
        while (c < int(row.size())) {
            const auto &first = row[std::size_t(c)];
            QColor fg = first.reverse ? first.bg : first.fg, bg = first.reverse ? first.fg : first.bg;
            QString text;
            int start = c;
            while (c < int(row.size())) {
                const auto &cell = row[std::size_t(c)];
                // The stored colours are compared, not fg and bg, which may already be swapped for
                // reverse video.
                if (cell.fg != first.fg || cell.bg != first.bg || cell.bold != first.bold ||
                    cell.reverse != first.reverse)
                    break;
                // A cell with character 0 adds no text but still counts towards the width of the
                // run, so its background is painted.
                if (cell.ch)
                    text += QString::fromUcs4(&cell.ch, 1);
                ++c;
            }
            const QRect box(start * cellWidth_, y, (c - start) * cellWidth_, cellHeight_);
            if (bg != DosScreen::defaultBackground())
                p.fillRect(box, bg);
            QFont f = font_;
            f.setBold(first.bold);
            p.setFont(f);
            // Bold text in the default colour is brightened to white; bold text in another colour
            // keeps that colour.
            p.setPen(first.bold && fg == DosScreen::defaultForeground() ? QColor(255, 255, 255) : fg);
            p.drawText(start * cellWidth_, y + ascent_, text);
        }
    }
    // The cursor belongs to the live screen, so it is left out while scrolled back. It is a bar
    // two pixels high: in row 0 with cells 16 high it covers y 13 and 14.
    if (offset_ == 0 && screen_.cursorVisible() && session_.isProgramRunning()) {
        const QRect cursor(screen_.cursorColumn() * cellWidth_, (screen_.cursorRow() + 1) * cellHeight_ - 3,
                           cellWidth_, 2);
        p.fillRect(cursor, DosScreen::defaultForeground());
    }
}

void DosWindow::keyPressEvent(QKeyEvent *e)
{
    const auto mods = e->modifiers();
    const bool shift = mods & Qt::ShiftModifier, ctrl = mods & Qt::ControlModifier,
               alt = mods & Qt::AltModifier;
    // This test comes before the reset of offset_ below; the other way round, each page key would
    // first jump to the live screen. With 25 rows a step is 12 lines either way, since the
    // division truncates towards zero.
    if (shift && (e->key() == Qt::Key_PageUp || e->key() == Qt::Key_PageDown)) {
        scrollBy(e->key() == Qt::Key_PageUp ? DosScreen::kRows / 2 : -DosScreen::kRows / 2);
        return;
    }
    if (offset_ != 0) {
        offset_ = 0; // typing brings the live screen back
        syncScrollBar();
        update();
    }
    using K = DosScreen::Key;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: screen_.key(K::KeyEnter, 0, shift, ctrl, alt); return;
    case Qt::Key_Tab: screen_.key(K::KeyTab, 0, shift, ctrl, alt); return;
    // Qt reports Shift+Tab as a key of its own, so it is turned back into Tab with shift set.
    case Qt::Key_Backtab: screen_.key(K::KeyTab, 0, true, ctrl, alt); return;
    case Qt::Key_Backspace: screen_.key(K::KeyBackspace, 0, shift, ctrl, alt); return;
    case Qt::Key_Escape: screen_.key(K::KeyEscape, 0, shift, ctrl, alt); return;
    case Qt::Key_Up: screen_.key(K::KeyUp, 0, shift, ctrl, alt); return;
    case Qt::Key_Down: screen_.key(K::KeyDown, 0, shift, ctrl, alt); return;
    case Qt::Key_Left: screen_.key(K::KeyLeft, 0, shift, ctrl, alt); return;
    case Qt::Key_Right: screen_.key(K::KeyRight, 0, shift, ctrl, alt); return;
    case Qt::Key_Insert: screen_.key(K::KeyInsert, 0, shift, ctrl, alt); return;
    case Qt::Key_Delete: screen_.key(K::KeyDelete, 0, shift, ctrl, alt); return;
    case Qt::Key_Home: screen_.key(K::KeyHome, 0, shift, ctrl, alt); return;
    case Qt::Key_End: screen_.key(K::KeyEnd, 0, shift, ctrl, alt); return;
    case Qt::Key_PageUp: screen_.key(K::KeyPageUp, 0, shift, ctrl, alt); return;
    case Qt::Key_PageDown: screen_.key(K::KeyPageDown, 0, shift, ctrl, alt); return;
    default: break;
    }
    if (e->key() >= Qt::Key_F1 && e->key() <= Qt::Key_F12) {
        screen_.key(K::KeyFunction, e->key() - Qt::Key_F1 + 1, shift, ctrl, alt);
        return;
    }
    // Ctrl with a letter goes by key code, because text() would already hold a control character.
    // Ctrl+C is passed as 'c' with the ctrl flag.
    if (ctrl && e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z) {
        screen_.character(char32_t('a' + (e->key() - Qt::Key_A)), true, alt);
        return;
    }
    // What is left goes by its text, so the keyboard layout is respected. toUcs4 joins surrogate
    // pairs into one character, and keys without text send nothing.
    const QString text = e->text();
    for (const char32_t c : text.toUcs4())
        if (c >= 0x20 || c == 0x1b || c == '\r')
            screen_.character(c, false, alt);
        else if (c > 0)
            session_.input(QByteArray(1, char(c))); // other control characters as typed
}

void DosWindow::wheelEvent(QWheelEvent *e)
{
    // A usual wheel notch reports 120, which makes three lines; turning away from the user is
    // positive and scrolls back.
    scrollBy(e->angleDelta().y() / 40);
}

void DosWindow::closeEvent(QCloseEvent *e)
{
    session_.terminate(); // closing the window ends the program
    e->accept();
}

bool DosWindow::focusNextPrevChild(bool)
{
    return false; // Tab belongs to the program
}

} // namespace platform::doswindow

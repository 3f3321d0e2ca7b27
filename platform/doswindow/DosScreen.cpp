/*
 * Feeds program output into a libvterm terminal of 25 by 80 cells and turns its state into rows,
 * colours and text for a window to draw. Bytes given to write() change libvterm's screen, whose
 * callbacks emit changed() and move lines leaving the top into scrollBack_. Keys take the other
 * way: key() and character() have libvterm encode them, and onOutput() passes the result on as
 * keyOutput(). Readers such as row() and screenText() fetch cells from libvterm on demand, so no
 * second copy of the live screen is kept.
 */
#include "platform/doswindow/DosScreen.h"

#include <vterm.h>

namespace platform::doswindow {

DosScreen::DosScreen(QObject *parent) : QObject(parent)
{
    vt_ = vterm_new(kRows, kColumns);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, &DosScreen::onOutput, this);
    screen_ = vterm_obtain_screen(vt_);
    // The table is static because libvterm keeps the pointer and not a copy; a local one would
    // dangle after the constructor.
    static const VTermScreenCallbacks callbacks = [] {
        VTermScreenCallbacks cb{};
        cb.damage = &DosScreen::onDamage;
        cb.movecursor = &DosScreen::onMoveCursor;
        cb.settermprop = [](VTermProp prop, VTermValue *val, void *user) {
            return DosScreen::onSetTermProp(int(prop), val, user);
        };
        cb.sb_pushline = &DosScreen::onPushLine;
        return cb;
    }();
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    // Merged damage is held back until it is flushed, so write() has to end with a flush or the
    // last changes would not be announced.
    vterm_screen_set_damage_merge(screen_, VTERM_DAMAGE_SCROLL);
    // libvterm wants a reset before the screen is used. It comes after the callbacks are set, so
    // they can already run here.
    vterm_screen_reset(screen_, 1);
}

DosScreen::~DosScreen()
{
    // This frees screen_ as well, which belongs to vt_.
    vterm_free(vt_);
}

void DosScreen::write(std::string_view bytes)
{
    if (bytes.empty())
        return;
    vterm_input_write(vt_, bytes.data(), bytes.size());
    vterm_screen_flush_damage(screen_);
}

void DosScreen::writeLine(std::string_view text)
{
    write(text);
    write("\r\n");
}

void DosScreen::clear()
{
    write("\x1b[2J\x1b[H");
}

// Nothing is drawn here: libvterm picks the byte sequence for the key and the terminal's current
// modes and hands it to onOutput(). `function` counts only for KeyFunction, where 1 means F1.
void DosScreen::key(Key k, int function, bool shift, bool ctrl, bool alt)
{
    int mod = VTERM_MOD_NONE;
    if (shift) mod |= VTERM_MOD_SHIFT;
    if (ctrl) mod |= VTERM_MOD_CTRL;
    if (alt) mod |= VTERM_MOD_ALT;
    VTermKey vk = VTERM_KEY_NONE;
    switch (k) {
    case KeyEnter: vk = VTERM_KEY_ENTER; break;
    case KeyTab: vk = VTERM_KEY_TAB; break;
    case KeyBackspace: vk = VTERM_KEY_BACKSPACE; break;
    case KeyEscape: vk = VTERM_KEY_ESCAPE; break;
    case KeyUp: vk = VTERM_KEY_UP; break;
    case KeyDown: vk = VTERM_KEY_DOWN; break;
    case KeyLeft: vk = VTERM_KEY_LEFT; break;
    case KeyRight: vk = VTERM_KEY_RIGHT; break;
    case KeyInsert: vk = VTERM_KEY_INS; break;
    case KeyDelete: vk = VTERM_KEY_DEL; break;
    case KeyHome: vk = VTERM_KEY_HOME; break;
    case KeyEnd: vk = VTERM_KEY_END; break;
    case KeyPageUp: vk = VTERM_KEY_PAGEUP; break;
    case KeyPageDown: vk = VTERM_KEY_PAGEDOWN; break;
    case KeyFunction: vk = VTermKey(VTERM_KEY_FUNCTION(function)); break;
    }
    vterm_keyboard_key(vt_, vk, VTermModifier(mod));
}

// There is no shift argument because c is already the shifted character.
void DosScreen::character(char32_t c, bool ctrl, bool alt)
{
    int mod = VTERM_MOD_NONE;
    if (ctrl) mod |= VTERM_MOD_CTRL;
    if (alt) mod |= VTERM_MOD_ALT;
    vterm_keyboard_unichar(vt_, uint32_t(c), VTermModifier(mod));
}

DosScreen::Cell DosScreen::convert(const VTermScreenCell &c) const
{
    Cell cell;
    cell.ch = c.chars[0] ? char32_t(c.chars[0]) : U' ';
    if (c.chars[0] == uint32_t(-1))
        cell.ch = 0; // right half of a wide character
    // The colours are copied because the conversion below works in place. The default test must
    // come first, since converting to RGB loses the mark that says "default".
    VTermColor fg = c.fg, bg = c.bg;
    if (VTERM_COLOR_IS_DEFAULT_FG(&fg)) {
        cell.fg = defaultForeground();
    } else {
        vterm_screen_convert_color_to_rgb(screen_, &fg);
        cell.fg = QColor(fg.rgb.red, fg.rgb.green, fg.rgb.blue);
    }
    if (VTERM_COLOR_IS_DEFAULT_BG(&bg)) {
        cell.bg = defaultBackground();
    } else {
        vterm_screen_convert_color_to_rgb(screen_, &bg);
        cell.bg = QColor(bg.rgb.red, bg.rgb.green, bg.rgb.blue);
    }
    cell.bold = c.attrs.bold;
    cell.reverse = c.attrs.reverse;
    return cell;
}

DosScreen::Row DosScreen::row(int visibleRow, int offset) const
{
    // Row r of the view `offset` lines back: scroll-back lines above the live screen.
    const int back = int(scrollBack_.size());
    // With 5 lines kept and offset 3, visible row 0 gives index -3, which is scrollBack_[2], and
    // visible row 3 gives live row 0. An offset beyond the kept lines is cut to their number.
    const int index = visibleRow - std::min(offset, back);
    if (index < 0)
        return scrollBack_[std::size_t(back + index)];
    Row r(kColumns);
    for (int col = 0; col < kColumns; ++col) {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen_, VTermPos{index, col}, &c);
        r[std::size_t(col)] = convert(c);
    }
    return r;
}

int DosScreen::cursorRow() const
{
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.row;
}

int DosScreen::cursorColumn() const
{
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.col;
}

QString DosScreen::rowText(const Row &r) const
{
    QString text;
    for (const Cell &c : r) {
        // The right half of a wide character is left out, so the character appears once in the
        // text.
        if (c.ch == 0)
            continue;
        text += QString::fromUcs4(&c.ch, 1);
    }
    while (text.endsWith(u' '))
        text.chop(1);
    return text;
}

QString DosScreen::screenText() const
{
    QStringList lines;
    for (int r = 0; r < kRows; ++r)
        lines << rowText(row(r));
    // Only empty rows at the bottom go; empty rows between lines stay.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(u'\n');
}

QString DosScreen::allText() const
{
    QStringList lines;
    for (const Row &r : scrollBack_)
        lines << rowText(r);
    const QString screen = screenText();
    if (!screen.isEmpty())
        lines << screen;
    return lines.join(u'\n');
}

int DosScreen::onDamage(VTermRect, void *user)
{
    emit static_cast<DosScreen *>(user)->changed();
    return 1;
}

int DosScreen::onMoveCursor(VTermPos, VTermPos, int visible, void *user)
{
    auto *self = static_cast<DosScreen *>(user);
    self->cursorVisible_ = visible != 0;
    emit self->changed();
    return 1;
}

int DosScreen::onSetTermProp(int prop, void *value, void *user)
{
    auto *self = static_cast<DosScreen *>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) {
        self->cursorVisible_ = static_cast<VTermValue *>(value)->boolean != 0;
        emit self->changed();
    }
    return 1;
}

int DosScreen::onPushLine(int cols, const VTermScreenCell *cells, void *user)
{
    auto *self = static_cast<DosScreen *>(user);
    // The stored row has kColumns cells whatever `cols` is, with blanks filling a shorter line, so
    // row() returns the same width for old and live lines.
    Row r(kColumns);
    for (int i = 0; i < std::min(cols, kColumns); ++i)
        r[std::size_t(i)] = self->convert(cells[i]);
    self->scrollBack_.push_back(std::move(r));
    // The 1001st line pushes out the oldest one.
    if (self->scrollBack_.size() > kScrollBack)
        self->scrollBack_.pop_front();
    return 1;
}

void DosScreen::onOutput(const char *s, size_t len, void *user)
{
    // The bytes are copied into the QByteArray because the buffer is libvterm's. Besides keys,
    // they can be libvterm's replies to queries in the program's output.
    emit static_cast<DosScreen *>(user)->keyOutput(QByteArray(s, qsizetype(len)));
}

} // namespace platform::doswindow

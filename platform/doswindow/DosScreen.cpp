/*
 * Program output enters through write(), and libvterm parses it and calls the static callbacks
 * before write() returns; these store glyphs, erase, scroll and record the pen. Callbacks that
 * alter the picture set dirty_, which write() turns into one changed() signal. Readers then fetch
 * rows or text, and stored glyphs become Cells with the default colours filled in. Keys travel the
 * other way: libvterm encodes them and onOutput() emits the bytes.
 */
#include "platform/doswindow/DosScreen.h"

#include <algorithm>
#include <cstring>

namespace platform::doswindow {

// libvterm keeps a pointer to this table, not a copy, so the table has static lifetime. Members
// not set here stay null, and libvterm skips those events.
const VTermStateCallbacks DosScreen::kCallbacks = [] {
    VTermStateCallbacks cb{};
    cb.putglyph = &DosScreen::onPutGlyph;
    cb.movecursor = &DosScreen::onMoveCursor;
    cb.scrollrect = &DosScreen::onScrollRect;
    cb.erase = &DosScreen::onErase;
    cb.setpenattr = &DosScreen::onSetPenAttr;
    cb.settermprop = &DosScreen::onSetTermProp;
    cb.setlineinfo = &DosScreen::onSetLineInfo;
    return cb;
}();

DosScreen::DosScreen(QObject *parent) : QObject(parent)
{
    vt_ = vterm_new(kRows, kColumns);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, &DosScreen::onOutput, this);
    state_ = vterm_obtain_state(vt_);
    vterm_state_set_callbacks(state_, &kCallbacks, this);
    // The reset reports its erasing and pen setup through the callbacks, so they have to be
    // registered first. It leaves dirty_ set; clearing that afterwards keeps a first write that
    // changes nothing from emitting changed().
    vterm_state_reset(state_, 1);
    dirty_ = false;
}

DosScreen::~DosScreen()
{
    vterm_free(vt_);
}

void DosScreen::write(std::string_view bytes)
{
    if (bytes.empty())
        return;
    vterm_input_write(vt_, bytes.data(), bytes.size());
    if (dirty_) {
        // Cleared before the signal, so that a slot which writes again gets a changed() of its
        // own.
        dirty_ = false;
        emit changed();
    }
}

void DosScreen::writeLine(std::string_view text)
{
    write(text);
    write("\r\n");
}

void DosScreen::clear()
{
    // 2J erases but leaves the cursor where it is, so H sends it home. Erasing does not pass
    // through pushBack(), so the scroll-back stays.
    write("\x1b[2J\x1b[H");
}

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

void DosScreen::character(char32_t c, bool ctrl, bool alt)
{
    int mod = VTERM_MOD_NONE;
    if (ctrl) mod |= VTERM_MOD_CTRL;
    if (alt) mod |= VTERM_MOD_ALT;
    vterm_keyboard_unichar(vt_, uint32_t(c), VTermModifier(mod));
}

DosScreen::Cell DosScreen::cellOf(const Glyph &g, bool reverse)
{
    Cell cell;
    // rowText() skips a 0, so the right half of a wide character adds no text, while an erased
    // cell reads as a space.
    cell.ch = g.ch == kWideTail ? 0 : g.ch ? g.ch : U' ';
    const auto colour = [](std::uint32_t c, const QColor &byDefault) {
        // 0xAA5500 comes back as 170, 85, 0. The default marker is bit 24, above the colour bits,
        // so it cannot match a real colour.
        return c == kDefaultColour ? byDefault : QColor(int(c >> 16), int((c >> 8) & 0xff), int(c & 0xff));
    };
    cell.fg = colour(g.fg, defaultForeground());
    cell.bg = colour(g.bg, defaultBackground());
    cell.bold = g.attrs & kBold;
    cell.reverse = bool(g.attrs & kReverse) != reverse;
    return cell;
}

DosScreen::Row DosScreen::rowOf(const Line &l, bool reverse)
{
    Row r;
    r.reserve(kColumns);
    for (const Glyph &g : l)
        r.push_back(cellOf(g, reverse));
    return r;
}

DosScreen::Row DosScreen::row(int visibleRow, int offset) const
{
    // Row r of the view `offset` lines back: scroll-back lines above the live screen.
    const int back = int(backCount_);
    // With 100 lines kept and offset 5, visible row 3 gives -2, which is backLine(98), and row 5
    // gives 0, the top live row. An offset beyond the scroll-back stops at the oldest line.
    const int index = visibleRow - std::min(offset, back);
    if (index < 0)
        return rowOf(backLine(std::size_t(back + index)), false);
    return rowOf(line(index), reverseScreen_);
}

int DosScreen::cursorRow() const
{
    VTermPos pos{};
    vterm_state_get_cursorpos(state_, &pos);
    return pos.row;
}

int DosScreen::cursorColumn() const
{
    VTermPos pos{};
    vterm_state_get_cursorpos(state_, &pos);
    return pos.col;
}

QString DosScreen::rowText(const Row &r) const
{
    QString text;
    for (const Cell &c : r) {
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
    // Blank rows are cut from the bottom only; those above or between text stay, so the layout
    // holds. A blank screen gives an empty string.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(u'\n');
}

QString DosScreen::allText() const
{
    QStringList lines;
    for (std::size_t i = 0; i < backCount_; ++i)
        lines << rowText(rowOf(backLine(i), false));
    const QString screen = screenText();
    if (!screen.isEmpty())
        lines << screen;
    return lines.join(u'\n');
}

std::uint32_t DosScreen::packColour(VTermColor c, bool foreground) const
{
    // The default flag is tested first because the conversion drops it. c is a copy, so converting
    // it in place leaves the caller's value alone.
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c))
        return kDefaultColour;
    vterm_state_convert_color_to_rgb(state_, &c);
    return std::uint32_t(c.rgb.red) << 16 | std::uint32_t(c.rgb.green) << 8 | c.rgb.blue;
}

void DosScreen::pushBack(const Line &l)
{
    // Stored as shown then: a later reverse screen does not reach the scroll-back.
    Line shown = l;
    if (reverseScreen_)
        for (Glyph &g : shown)
            g.attrs ^= kReverse;
    if (back_.size() < kScrollBack) {
        back_.push_back(shown);
        ++backCount_;
        return;
    }
    back_[backStart_] = shown;
    backStart_ = (backStart_ + 1) % back_.size();
}

void DosScreen::erase(VTermRect rect, bool selective)
{
    // An erased cell takes the whole pen, as libvterm's screen does.
    Glyph blank = pen_;
    blank.ch = 0;
    blank.attrs &= std::uint8_t(~kProtected);
    const int first = std::max(rect.start_col, 0), end = std::min(rect.end_col, kColumns);
    for (int r = std::max(rect.start_row, 0); r < std::min(rect.end_row, kRows) && first < end; ++r) {
        const auto from = line(r).begin() + first, to = line(r).begin() + end;
        if (!selective)
            std::fill(from, to, blank);
        else
            std::replace_if(from, to, [](const Glyph &g) { return !(g.attrs & kProtected); }, blank);
    }
    dirty_ = true;
}

int DosScreen::onPutGlyph(VTermGlyphInfo *info, VTermPos pos, void *user)
{
    auto *self = static_cast<DosScreen *>(user);
    if (pos.row < 0 || pos.row >= kRows || pos.col < 0 || pos.col >= kColumns)
        return 0;
    Line &l = self->line(pos.row);
    Glyph &g = l[std::size_t(pos.col)];
    g = self->pen_;
    g.ch = info->chars[0];
    g.attrs = std::uint8_t((g.attrs & ~kProtected) | (info->protected_cell ? kProtected : 0));
    // A glyph of width 2 in column 5 marks column 6 as its tail. At the right edge the mark is
    // clipped.
    for (int c = pos.col + 1; c < std::min(pos.col + info->width, kColumns); ++c)
        l[std::size_t(c)].ch = kWideTail;
    self->dirty_ = true;
    return 1;
}

// The position is not stored, as cursorRow() and cursorColumn() ask libvterm for it. dirty_ lets a
// bare cursor move reach the view.
int DosScreen::onMoveCursor(VTermPos, VTermPos, int visible, void *user)
{
    auto *self = static_cast<DosScreen *>(user);
    self->cursorVisible_ = visible != 0;
    self->dirty_ = true;
    return 1;
}

int DosScreen::onScrollRect(VTermRect rect, int downward, int rightward, void *user)
{
    // vterm_scroll_rect() asks for the move first and for the erasing of the vacated strip after
    // it; onMoveRect() relies on that order.
    vterm_scroll_rect(rect, downward, rightward, &DosScreen::onMoveRect,
                      [](VTermRect r, int selective, void *u) {
                          static_cast<DosScreen *>(u)->erase(r, selective != 0);
                          return 1;
                      },
                      user);
    return 1;
}

int DosScreen::onMoveRect(VTermRect dest, VTermRect src, void *user)
{
    auto *self = static_cast<DosScreen *>(user);
    self->dirty_ = true;
    // Rows moved out at the top of a full-width area leave for the scroll-back.
    if (dest.start_row == 0 && dest.start_col == 0 && dest.end_col == kColumns)
        for (int r = 0; r < src.start_row; ++r)
            self->pushBack(self->line(r));
    const int downward = src.start_row - dest.start_row;
    const int cols = src.end_col - src.start_col;
    if (downward > 0 && cols == kColumns && dest.start_row == 0 && src.end_row == kRows) {
        // The whole screen up: the ring turns, and the rows now at the bottom
        // are erased next by the scroll.
        self->top_ = (self->top_ + downward) % kRows;
        return 1;
    }
    // Copying starts at the side the rows move towards, so that no source row is overwritten
    // before it is read. Moving rows 0 to 2 down by one gives destination rows 1 to 3: r runs 3,
    // 2, 1 and stops at 0.
    const int first = downward < 0 ? dest.end_row - 1 : dest.start_row;
    const int stop = downward < 0 ? dest.start_row - 1 : dest.end_row;
    const int step = downward < 0 ? -1 : 1;
    // memmove, since in a sideways scroll source and destination overlap within one row.
    for (int r = first; r != stop; r += step)
        std::memmove(&self->line(r)[std::size_t(dest.start_col)], &self->line(r + downward)[std::size_t(src.start_col)],
                     std::size_t(cols) * sizeof(Glyph));
    return 1;
}

int DosScreen::onErase(VTermRect rect, int selective, void *user)
{
    static_cast<DosScreen *>(user)->erase(rect, selective != 0);
    return 1;
}

int DosScreen::onSetPenAttr(VTermAttr attr, VTermValue *value, void *user)
{
    auto *self = static_cast<DosScreen *>(user);
    Glyph &pen = self->pen_;
    const auto flag = [&](std::uint8_t bit) {
        pen.attrs = std::uint8_t(value->boolean ? pen.attrs | bit : pen.attrs & ~bit);
    };
    switch (attr) {
    case VTERM_ATTR_BOLD: flag(kBold); return 1;
    case VTERM_ATTR_REVERSE: flag(kReverse); return 1;
    case VTERM_ATTR_FOREGROUND: pen.fg = self->packColour(value->color, true); return 1;
    case VTERM_ATTR_BACKGROUND: pen.bg = self->packColour(value->color, false); return 1;
    case VTERM_N_ATTRS: return 0;
    default: return 1; // not shown in the DOS window
    }
}

int DosScreen::onSetTermProp(VTermProp prop, VTermValue *value, void *user)
{
    auto *self = static_cast<DosScreen *>(user);
    switch (prop) {
    case VTERM_PROP_ALTSCREEN:
        // Returning 0 refuses the switch: libvterm does not record the mode, and the output goes
        // on to this screen.
        if (value->boolean)
            return 0; // one screen only
        break;
    // Applied when row() converts the glyphs, so no stored glyph changes; the whole picture still
    // does, hence dirty_ below.
    case VTERM_PROP_REVERSE: self->reverseScreen_ = value->boolean != 0; break;
    case VTERM_PROP_CURSORVISIBLE: self->cursorVisible_ = value->boolean != 0; break;
    default: break;
    }
    self->dirty_ = true;
    return 1;
}

int DosScreen::onSetLineInfo(int row, const VTermLineInfo *now, const VTermLineInfo *before, void *user)
{
    // A line made double width or height keeps its left half only.
    if (now->doublewidth && (now->doublewidth != before->doublewidth || now->doubleheight != before->doubleheight))
        static_cast<DosScreen *>(user)->erase(VTermRect{row, row + 1, kColumns / 2, kColumns}, false);
    return 1;
}

void DosScreen::onOutput(const char *s, size_t len, void *user)
{
    // The bytes are copied, as s is valid during the call only. Answers to queries, such as a
    // cursor position report, come this way too, from inside write().
    emit static_cast<DosScreen *>(user)->keyOutput(QByteArray(s, qsizetype(len)));
}

} // namespace platform::doswindow

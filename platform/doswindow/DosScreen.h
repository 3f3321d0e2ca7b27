// The DOS window's screen: libvterm's emulation of the terminal the program
// writes to, with the lines that scrolled off the top kept for scroll-back.
//
// libvterm parses and keeps the terminal's state (cursor, pen, modes, margins);
// the cells are kept here, as libvterm's own screen keeps them, but with the
// rows in a ring: a program listing thousands of lines scrolls by turning the
// ring, not by moving the whole screen up for every line, and a line leaving
// the top goes to the scroll-back as it is stored, converted only when shown.
#pragma once

#include "platform/doswindow/terminal.h"

#include <QColor>
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include <vterm.h>

namespace platform::doswindow {

class DosScreen : public QObject {
    Q_OBJECT
public:
    static constexpr int kRows = kTerminalRows;
    static constexpr int kColumns = kTerminalColumns;
    static constexpr std::size_t kScrollBack = 1000;

    struct Cell {
        char32_t ch = U' ';
        QColor fg, bg;
        bool bold = false, reverse = false;
    };
    using Row = std::vector<Cell>;

    explicit DosScreen(QObject *parent = nullptr);
    ~DosScreen() override;

    // Output of the program (or of the interpreter) to show.
    void write(std::string_view bytes);
    void writeLine(std::string_view text); // text and CR LF
    void clear();                          // cls

    // Keyboard: the bytes the terminal sends for a key go out through keyOutput.
    enum Key { KeyEnter, KeyTab, KeyBackspace, KeyEscape, KeyUp, KeyDown, KeyLeft, KeyRight,
               KeyInsert, KeyDelete, KeyHome, KeyEnd, KeyPageUp, KeyPageDown, KeyFunction };
    void key(Key k, int function = 0, bool shift = false, bool ctrl = false, bool alt = false);
    void character(char32_t c, bool ctrl = false, bool alt = false);

    // The visible screen `offset` lines back into the scroll-back (0 = live).
    Row row(int visibleRow, int offset = 0) const;
    std::size_t scrollBackSize() const { return backCount_; }
    int cursorRow() const;
    int cursorColumn() const;
    bool cursorVisible() const { return cursorVisible_; }

    // Text of the live screen (rows joined by '\n', trailing blanks cut) and
    // of the scroll-back and screen together.
    QString screenText() const;
    QString allText() const;

    static QColor defaultForeground() { return QColor(170, 170, 170); }
    static QColor defaultBackground() { return QColor(0, 0, 0); }

signals:
    // Once per write that changed what is shown.
    void changed();
    void keyOutput(QByteArray bytes);

private:
    // A cell as stored: colours as 0xRRGGBB or kDefaultColour.
    struct Glyph {
        char32_t ch = 0; // 0: erased, kWideTail: right half of a wide character
        std::uint32_t fg = kDefaultColour, bg = kDefaultColour;
        std::uint8_t attrs = 0;
    };
    using Line = std::array<Glyph, kColumns>;
    static constexpr std::uint32_t kDefaultColour = 1u << 24;
    static constexpr char32_t kWideTail = char32_t(-1);
    enum : std::uint8_t { kBold = 1, kReverse = 2, kProtected = 4 };

    static const VTermStateCallbacks kCallbacks;
    static int onPutGlyph(VTermGlyphInfo *info, VTermPos pos, void *user);
    static int onMoveCursor(VTermPos pos, VTermPos old, int visible, void *user);
    static int onScrollRect(VTermRect rect, int downward, int rightward, void *user);
    static int onMoveRect(VTermRect dest, VTermRect src, void *user);
    static int onErase(VTermRect rect, int selective, void *user);
    static int onSetPenAttr(VTermAttr attr, VTermValue *value, void *user);
    static int onSetTermProp(VTermProp prop, VTermValue *value, void *user);
    static int onSetLineInfo(int row, const VTermLineInfo *now, const VTermLineInfo *before, void *user);
    static void onOutput(const char *s, size_t len, void *user);

    Line &line(int r) { return screen_[std::size_t((top_ + r) % kRows)]; }
    const Line &line(int r) const { return screen_[std::size_t((top_ + r) % kRows)]; }
    const Line &backLine(std::size_t i) const { return back_[(backStart_ + i) % back_.size()]; }
    void pushBack(const Line &l);
    void erase(VTermRect rect, bool selective);
    std::uint32_t packColour(VTermColor c, bool foreground) const;
    static Cell cellOf(const Glyph &g, bool reverse);
    static Row rowOf(const Line &l, bool reverse);
    QString rowText(const Row &r) const;

    VTerm *vt_ = nullptr;
    VTermState *state_ = nullptr;
    std::array<Line, kRows> screen_{};
    int top_ = 0; // ring index of row 0
    // Scroll-back ring: the oldest line at backStart_.
    std::vector<Line> back_;
    std::size_t backStart_ = 0, backCount_ = 0;
    Glyph pen_;
    bool reverseScreen_ = false;
    bool cursorVisible_ = true;
    bool dirty_ = false;
};

} // namespace platform::doswindow

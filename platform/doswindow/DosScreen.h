// The DOS window's screen: libvterm's emulation of the terminal the program
// writes to, with the lines that scrolled off the top kept for scroll-back.
#pragma once

#include "platform/doswindow/terminal.h"

#include <QColor>
#include <QObject>
#include <QString>

#include <deque>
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
    std::size_t scrollBackSize() const { return scrollBack_.size(); }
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
    void changed();
    void keyOutput(QByteArray bytes);

private:
    static int onDamage(VTermRect rect, void *user);
    static int onMoveCursor(VTermPos pos, VTermPos old, int visible, void *user);
    static int onSetTermProp(int prop, void *value, void *user);
    static int onPushLine(int cols, const VTermScreenCell *cells, void *user);
    static void onOutput(const char *s, size_t len, void *user);
    Cell convert(const VTermScreenCell &c) const;
    QString rowText(const Row &r) const;

    VTerm *vt_ = nullptr;
    VTermScreen *screen_ = nullptr;
    std::deque<Row> scrollBack_;
    bool cursorVisible_ = true;
};

} // namespace platform::doswindow

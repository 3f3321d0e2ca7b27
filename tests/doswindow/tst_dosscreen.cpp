// The DOS window's screen against libvterm's own screen fed the same writes, down
// to one byte at a time: a long listing (more lines than the scroll-back holds) and a table of
// terminal sequences give the same live screen, scroll-back, cursor and texts,
// however the output is cut into writes.
#include "platform/doswindow/DosScreen.h"

#include <QSignalSpy>
#include <QtTest>

#include <deque>
#include <random>
#include <string>

using platform::doswindow::DosScreen;

namespace {

// The screen as libvterm keeps it, cells converted as the window shows them.
class Reference {
public:
    // The callbacks are installed before the reset because the reset already reports properties
    // such as the cursor's visibility, and these have to reach this object.
    Reference()
    {
        vt_ = vterm_new(DosScreen::kRows, DosScreen::kColumns);
        // Without UTF-8 mode libvterm would treat the bytes of a multi-byte character as separate
        // characters.
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        // libvterm keeps the pointer and does not copy the table, so the table has to outlive the
        // screen. It is static and shared by all instances; the object concerned arrives through
        // the user pointer.
        static const VTermScreenCallbacks callbacks = [] {
            VTermScreenCallbacks cb{};
            cb.movecursor = [](VTermPos, VTermPos, int visible, void *user) {
                static_cast<Reference *>(user)->cursorVisible = visible != 0;
                return 1;
            };
            cb.settermprop = [](VTermProp prop, VTermValue *val, void *user) {
                if (prop == VTERM_PROP_CURSORVISIBLE)
                    static_cast<Reference *>(user)->cursorVisible = val->boolean != 0;
                return 1;
            };
            // Called by libvterm when a line leaves the top of the screen. The line is converted
            // at once, since the cells belong to libvterm and are valid just for the call.
            cb.sb_pushline = [](int cols, const VTermScreenCell *cells, void *user) {
                auto *self = static_cast<Reference *>(user);
                DosScreen::Row r;
                for (int i = 0; i < cols; ++i)
                    r.push_back(self->convert(cells[i]));
                // Appended first and trimmed after, so the deque holds at most kScrollBack lines
                // and loses the oldest one first.
                self->back.push_back(std::move(r));
                if (self->back.size() > DosScreen::kScrollBack)
                    self->back.pop_front();
                return 1;
            };
            return cb;
        }();
        vterm_screen_set_callbacks(screen_, &callbacks, this);
        vterm_screen_reset(screen_, 1);
    }
    // Frees the screen together with the terminal, so screen_ needs no release of its own.
    ~Reference() { vterm_free(vt_); }
    // A copy would free the same terminal twice, and the callbacks would still point at the first
    // object.
    Reference(const Reference &) = delete;
    Reference &operator=(const Reference &) = delete;

    void feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

    DosScreen::Row live(int r) const
    {
        DosScreen::Row row;
        for (int c = 0; c < DosScreen::kColumns; ++c) {
            VTermScreenCell cell{};
            vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
            row.push_back(convert(cell));
        }
        return row;
    }

    // Asks the state layer for the position, while the visibility has to be collected from the
    // callbacks.
    VTermPos cursor() const
    {
        VTermPos pos{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
        return pos;
    }

    // Oldest line in front, newest at the end. compare() relies on this order when it turns an
    // index into a distance scrolled back.
    std::deque<DosScreen::Row> back;
    bool cursorVisible = true;

private:
    DosScreen::Cell convert(const VTermScreenCell &c) const
    {
        DosScreen::Cell cell;
        // libvterm marks the right half of a wide character with -1, which becomes 0 here, and an
        // empty cell with 0, which becomes a space. U+6F22 thus gives the cells 0x6F22 and 0. Just
        // the first code point is taken, so an "e" with a combining accent compares as "e".
        cell.ch = c.chars[0] == uint32_t(-1) ? 0 : c.chars[0] ? char32_t(c.chars[0]) : U' ';
        // Copies, because the conversion to RGB below changes the colour in place and the cell is
        // const.
        VTermColor fg = c.fg, bg = c.bg;
        // The default flag is tested before any conversion, so a default colour takes the window's
        // own value and not the one from libvterm's palette.
        if (VTERM_COLOR_IS_DEFAULT_FG(&fg)) {
            cell.fg = DosScreen::defaultForeground();
        } else {
            vterm_screen_convert_color_to_rgb(screen_, &fg);
            cell.fg = QColor(fg.rgb.red, fg.rgb.green, fg.rgb.blue);
        }
        if (VTERM_COLOR_IS_DEFAULT_BG(&bg)) {
            cell.bg = DosScreen::defaultBackground();
        } else {
            vterm_screen_convert_color_to_rgb(screen_, &bg);
            cell.bg = QColor(bg.rgb.red, bg.rgb.green, bg.rgb.blue);
        }
        cell.bold = c.attrs.bold;
        cell.reverse = c.attrs.reverse;
        return cell;
    }

    VTerm *vt_ = nullptr;
    VTermScreen *screen_ = nullptr;
};

// The cells where two rows differ.
QString differences(const DosScreen::Row &got, const DosScreen::Row &want)
{
    // One cell as code/foreground/background and its flags; a bold red A on black reads
    // "65/#ff0000/#000000 bold".
    const auto text = [](const DosScreen::Cell &c) {
        return QStringLiteral("%1/%2/%3%4%5").arg(uint(c.ch)).arg(c.fg.name(), c.bg.name(), c.bold ? " bold" : "",
                                                                c.reverse ? " reverse" : "");
    };
    QString s;
    // Runs to the end of the longer row and writes "-" for a missing cell, so rows of different
    // length show where one stops.
    for (std::size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
        const QString a = i < got.size() ? text(got[i]) : "-", b = i < want.size() ? text(want[i]) : "-";
        if (a != b)
            s += QStringLiteral("\n  column %1: %2, expected %3").arg(i).arg(a, b);
    }
    return s;
}

// Compares each of the five fields of a cell; rows of different length are unequal without a look
// at their cells.
bool sameRow(const DosScreen::Row &a, const DosScreen::Row &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].ch != b[i].ch || a[i].fg != b[i].fg || a[i].bg != b[i].bg || a[i].bold != b[i].bold ||
            a[i].reverse != b[i].reverse)
            return false;
    return true;
}

// Every scroll-back line, every live row, the cursor, and the two texts.
void compare(const DosScreen &screen, const Reference &ref)
{
    // Comes first because a mismatch returns here, and the loop below counts by the reference's
    // lines.
    QCOMPARE(screen.scrollBackSize(), ref.back.size());
    const int back = int(ref.back.size());
    for (int i = 0; i < back; ++i) {
        // The second argument is how far the view is scrolled back. With 1000 lines kept, i = 0
        // asks for row(0, 1000), the oldest line, and i = 999 for row(0, 1), the one just above
        // the screen.
        const DosScreen::Row got = screen.row(0, back - i);
        QVERIFY2(sameRow(got, ref.back[std::size_t(i)]),
                 qPrintable(QStringLiteral("scroll-back line %1:%2").arg(i).arg(differences(got, ref.back[std::size_t(i)]))));
    }
    for (int r = 0; r < DosScreen::kRows; ++r) {
        const DosScreen::Row got = screen.row(r);
        QVERIFY2(sameRow(got, ref.live(r)),
                 qPrintable(QStringLiteral("row %1:%2").arg(r).arg(differences(got, ref.live(r)))));
    }
    // A view partly back: scroll-back lines above, live rows below.
    if (back > 3) {
        // Scrolled back by 3, view rows 0 to 2 come from the scroll-back and row 3 is the first
        // live row, which the next check confirms.
        QVERIFY(sameRow(screen.row(0, 3), ref.back[std::size_t(back - 3)]));
        QVERIFY(sameRow(screen.row(3, 3), ref.live(0)));
    }
    // Further back than there is: the oldest screenful.
    if (back > 0)
        QVERIFY(sameRow(screen.row(0, back + 50), ref.back.front()));
    QCOMPARE(screen.cursorRow(), ref.cursor().row);
    QCOMPARE(screen.cursorColumn(), ref.cursor().col);
    QCOMPARE(screen.cursorVisible(), ref.cursorVisible);
}

// Gives two lines for each key plus the heading and the total, so listing(3000) has over 6000
// lines, far more than the scroll-back keeps.
std::string listing(int keys)
{
    // Lines as pgp.exe lists a ring, a cls in the middle, and a coloured line.
    std::string s = "\r\nKey ring: 'c:\\pgp\\pubring.pgp'\r\nType bits/keyID    Date       User ID\r\n";
    // The two lines of a key take 70 characters each with their line ends, 140 in all, plus the
    // final zero. Longer formats need a larger buffer, or snprintf cuts them.
    char line[160];
    for (int i = 0; i < keys; ++i) {
        std::snprintf(line, sizeof line,
                      "pub  1024/%08X 2027/01/04 Bench Key %04d <key%04d@bench.example>\r\n"
                      "sig!      %08X 2027/01/04 Bench Key %04d <key%04d@bench.example>\r\n",
                      0x16C79673u + unsigned(i) * 7919u, i, i, 0x16C79673u + unsigned(i) * 7919u, i, i);
        s += line;
        // For 3000 keys the screen is cleared after key 1500. The lines that follow start again at
        // the top left, with the earlier ones already in the scroll-back.
        if (i == keys / 2)
            s += "\x1b[2J\x1b[H";
        // Starts with key 0, which gives 31 coloured lines for 3000 keys.
        if (i % 97 == 0)
            s += "\x1b[1;33;44m*** KEY REVOKED ***\x1b[0m\r\n";
    }
    std::snprintf(line, sizeof line, "%d matching keys found.\r\n", keys);
    return s + line;
}

// Deterministic noise: text, line ends and sequences in any order.
std::string noise(unsigned seed, int tokens)
{
    // Some sequences are written as two literals because a hex escape takes in every hex digit
    // after it: "\x1b7" would be one character code, while "\x1b" "7" is an escape followed by a
    // 7.
    static const char *const pool[] = {
        "text ", "more words here ", "\r\n", "\n", "\r", "\t", "\b", "\x07", "\x1b[31m", "\x1b[1;7m",
        "\x1b[0m", "\x1b[44m", "\x1b[38;5;200m", "\x1b[48;2;10;20;30m", "\x1b[K", "\x1b[1K", "\x1b[2K", "\x1b[J",
        "\x1b[1J", "\x1b[3X", "\x1b[2@", "\x1b[3P", "\x1b[2L", "\x1b[M", "\x1b[5;20r", "\x1b[r", "\x1b[1;12r",
        "\x1bM", "\x1b[2S", "\x1b[T", "\x1b[H", "\x1b[24;70H", "\x1b[10;1H", "\x1b[A", "\x1b[3B", "\x1b[40C",
        "\x1b[?5h", "\x1b[?5l", "\x1b[?25l", "\x1b[?25h", "\x1b[?7l", "\x1b[?7h", "\x1b" "7", "\x1b" "8",
        "\xe6\xbc\xa2\xe5\xad\x97", "e\xcc\x81", "\x1b[1\"q", "\x1b[0\"q", "\x1b[?2K", "\x1b#6", "\x1b#5",
        "\x1b[4h", "\x1b[4l", "\x1b[?6h", "\x1b[?6l", "\x1b[?1049h", "\x1b[?1049l"};
    // A fixed seed gives the same tokens on each run with the same standard library, so a failing
    // row can be repeated.
    std::mt19937 gen(seed);
    // Both ends of the distribution are inclusive, hence the - 1.
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pool) - 1);
    std::string s;
    for (int i = 0; i < tokens; ++i)
        s += pool[pick(gen)];
    return s;
}

} // namespace

class DosScreenTest : public QObject {
    Q_OBJECT
private slots:
    void sameAsLibvterm_data()
    {
        QTest::addColumn<QByteArray>("output");
        const auto add = [](const char *name, const std::string &s) {
            QTest::newRow(name) << QByteArray(s.data(), qsizetype(s.size()));
        };
        // With no output the write loop does not run at all, so this row compares the two screens
        // as constructed.
        add("fresh screen", "");
        add("long listing", listing(3000));
        add("colours", "\x1b[31mred\x1b[42mon green\x1b[1;33;44mbold\x1b[90mbright\x1b[38;5;200mx"
                       "\x1b[48;2;10;20;30my\x1b[39;49mz\x1b[7mrev\x1b[27m\x1b[22mn\x1b[0m\r\n");
        // Erases while bold, reverse and colours are set, to compare what the cleared cells take
        // over from them.
        add("erase with the pen", "\x1b[1;7;31;44mAB\x1b[K\r\n\x1b[2;5H\x1b[1K\x1b[J\x1b[0m\x1b[3;3H\x1b[5X");
        add("insert and delete", "abcdefghij\r\nline2\r\nline3\x1b[1;3H\x1b[2@\x1b[3P\x1b[2;1H\x1b[2L\x1b[1M");
        std::string lines;
        for (int i = 0; i < 40; ++i)
            lines += "line " + std::to_string(i) + "\r\n";
        add("scroll region at the top", "\x1b[1;10r" + lines + "\x1b[r" + lines);
        add("scroll region inside", "\x1b[5;15r\x1b[15;1H" + lines + "\x1b[r");
        add("scrolling down", lines + "\x1b[H\x1bM\x1bM\x1b[3T\x1b[2S");
        // The last character is two columns wide and is written at column 80, where just one
        // column is left.
        add("wide and combining", "\xe6\xbc\xa2\xe5\xad\x97\r\ne\xcc\x81x\r\n\x1b[1;80H\xe6\xbc\xa2");
        // At 80 columns, 200 characters take two full rows and 40 cells of a third. Exactly 80
        // fill a row without yet wrapping, and 79 leave one cell free.
        add("wrap", std::string(200, 'w') + "\r\n" + std::string(80, 'x') + "\r\n" + std::string(79, 'y'));
        add("tabs and backspace", "a\tb\t\tc\bX\r\n");
        add("reverse screen", lines + "\x1b[?5h" + lines + "\x1b[?5lafter");
        // The reference does not enable libvterm's alternate screen, so the request to switch has
        // to leave the text on the normal screen in both.
        add("other screen asked for", "text\x1b[?1049hALT\x1b[?1049l\x1b[?47hB\x1b[?47l");
        add("alignment and double width", "\x1b#8\x1b[5;1H\x1b#6\x1b[6;1H\x1b#3\x1b[7;1H\x1b#4\x1b[8;1H\x1b#5");
        add("protected cells", "\x1b[1\"qPROT\x1b[0\"qfree\x1b[?2K\r\nPP\x1b[?2J");
        add("cursor hidden", lines + "\x1b[?25l");
        add("cls and reset", lines + "\x1b[2J\x1b[Hx\x1b" "cy");
        add("noise", noise(13, 20000));
        add("more noise", noise(7, 20000));
    }

    void sameAsLibvterm()
    {
        QFETCH(QByteArray, output);
        const std::string_view bytes(output.constData(), std::size_t(output.size()));
        // Whole, in the reads of a pseudo terminal, in small pieces that cut
        // sequences and characters, and a byte at a time; libvterm's screen gets
        // the same pieces (where a write ends matters to its decoder).
        for (const std::size_t piece : {std::size_t(1) << 20, std::size_t(4093), std::size_t(0), std::size_t(1)}) {
            DosScreen screen;
            Reference ref;
            std::size_t at = 0, n = 1;
            while (at < bytes.size()) {
                // substr shortens the last part to what is left. n runs 1, 2 up to 7 and then
                // starts again at 1, so no part is empty and the loop gets to its end.
                const std::string_view part = bytes.substr(at, piece ? piece : n);
                screen.write(part);
                ref.feed(part);
                at += part.size();
                n = n % 7 + 1;
            }
            compare(screen, ref);
            // A failed check inside compare() returns from that function alone, so the failure has
            // to be asked for here to stop before the next piece size.
            if (QTest::currentTestFailed()) {
                qWarning() << "in writes of" << piece << "bytes (0: 1 to 7)";
                return;
            }
        }
    }

    void textsAsShown()
    {
        DosScreen screen;
        std::string lines;
        for (int i = 0; i < 1100; ++i)
            lines += "line " + std::to_string(i) + "   \r\n";
        // "last" has no line end, so the cursor stays on that line and the text must end with it.
        screen.write(lines + "last");
        QCOMPARE(screen.scrollBackSize(), DosScreen::kScrollBack);
        const QString all = screen.allText();
        // The lines were written with three blanks at the end and are expected without them, so
        // the text drops trailing blanks.
        QVERIFY(all.startsWith("line 76\nline 77\n")); // 1100 + 1 - 25 lines left, the last 1000 kept
        QVERIFY(all.endsWith("line 1099\nlast"));
        // The whole text is the scroll-back followed by the 25 rows of the screen, so its last 25
        // lines must be the screen's text.
        QCOMPARE(screen.screenText(), all.section('\n', -25));
    }

    void oneSignalPerWrite()
    {
        DosScreen screen;
        QSignalSpy spy(&screen, &DosScreen::changed);
        screen.write(listing(500));
        // More than a thousand lines in one write still give a single signal.
        QCOMPARE(spy.count(), 1);
        screen.write("\x1b[31m"); // a pen alone shows nothing new
        QCOMPARE(spy.count(), 1);
        screen.writeLine("x");
        // The spy keeps counting, so the step from 1 to 3 means that writeLine() raises the signal
        // twice.
        QCOMPARE(spy.count(), 3);
    }
};

// Makes no application object, so the cases here must not depend on an event loop or on widgets.
QTEST_APPLESS_MAIN(DosScreenTest)
#include "tst_dosscreen.moc"

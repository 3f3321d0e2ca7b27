// The DOS window: an 80 x 25 text screen in a monospace font with scroll-back,
// the keyboard going to the program, and the title of the PIF ("Inactive " in
// front of it once the program has ended in a window that stays open).
#pragma once

#include "platform/doswindow/DosScreen.h"
#include "platform/doswindow/DosSession.h"

#include <QFont>
#include <QTimer>
#include <QWidget>

#include <optional>
#include <string>

class QScrollBar;

namespace platform::doswindow {

class DosWindow : public QWidget {
    Q_OBJECT
public:
    DosWindow(const QString &title, bool closeOnExit, QWidget *parent = nullptr);
    ~DosWindow() override;

    void run(const std::string &commandLine, std::optional<std::string> passPhrase = {},
             std::optional<FirstProgram> first = {});

    DosScreen &terminal() { return screen_; }
    DosSession &session() { return session_; }
    QString baseTitle() const { return title_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void onFinished();
    void scrollBy(int lines);
    void syncScrollBar();

    QString title_;
    bool closeOnExit_;
    DosScreen screen_;
    DosSession session_;
    QScrollBar *bar_ = nullptr;
    QFont font_;
    int cellWidth_ = 8, cellHeight_ = 16, ascent_ = 12;
    int offset_ = 0; // lines scrolled back
    // Output faster than the eye is drawn at most once a frame.
    QTimer refresh_;
};

} // namespace platform::doswindow

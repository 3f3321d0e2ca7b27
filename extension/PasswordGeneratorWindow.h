// "Password Generator": a length, an alphabet, mouse movements collected while a
// bomb burns down, and a password shown once in a box and kept nowhere.
#pragma once

#include "PasswordFunction.h"
#include "ToolWindow.h"

#include <QPixmap>
#include <vector>

class QLineEdit;
class QRadioButton;
class QScrollBar;

class PasswordGeneratorWindow : public ToolWindow {
    Q_OBJECT
public:
    explicit PasswordGeneratorWindow(QWidget *parent = nullptr);

    int passwordLength() const { return length_; }
    bool samplesReady() const { return samplesReady_; }
    bool collecting() const { return collecting_; }
    int frame() const { return frame_; }
    const MouseSamples &samples() const { return samples_; }

    // One cursor reading of the collection (screen coordinates).
    void cursorReading(const QPoint &position);

    void scriptMove(int x, int y) override;

protected:
    void buttonCommand(int id) override;
    std::vector<std::string> panes() const override;
    void paintTool(QPainter &painter) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool alphabetAccepted();
    void startCollection();
    void endCollection(bool complete);
    void generate();
    void stepLength(int delta);

    QScrollBar *spin_ = nullptr;
    QRadioButton *defaultRadio_ = nullptr;
    QRadioButton *otherRadio_ = nullptr;
    QLineEdit *alphabetEdit_ = nullptr;
    std::vector<QPixmap> frames_;
    MouseSamples samples_{};
    int length_ = 6;
    bool samplesReady_ = false;
    bool collecting_ = false;
    int frame_ = 43;     // the frame on show
    int readings_ = 0;   // readings taken for the current frame
    QPoint last_;
};

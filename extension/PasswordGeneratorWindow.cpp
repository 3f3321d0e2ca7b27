#include "PasswordGeneratorWindow.h"

#include "StockFonts.h"

#include "platform/dialogs/dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>

// The frames live in a static library: make sure its resources are registered.
static void initFrameResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(vellrx);
        return true;
    }();
    (void)done;
}

namespace {

constexpr const char *kCaption = "Password Generator";
const QPoint kFrameAt(300, 170);

struct PaintedText {
    int x, y;
    const char *text;
};
constexpr PaintedText kTexts[] = {
    {30, 30, "1. Select a length for your password. Long passwords offer better"},
    {42, 45, "security, but they are harder to remember."},
    {70, 70, "Length for your password : "},
    {30, 101, "2. Select the alphabet you want to use."},
    {30, 155, "3. To generate a truly random password, Vellora"},
    {43, 170, "needs some extern random data.  To generate"},
    {43, 185, "these data, just click on the Start button, move"},
    {43, 200, "your mouse randomly through your screen while"},
    {43, 215, "the animation progresses."},
    {30, 290, "4. Click here to generate the password :"},
};

// Dark grey along the top and left, white along the bottom and right.
void paintSunken(QPainter &painter, const QRect &r)
{
    painter.setPen(QColor(127, 127, 127));
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(Qt::white);
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
}

void box(QWidget *owner, const char *text, platform::dialogs::Icon icon)
{
    platform::dialogs::messageBox(owner, text, kCaption, icon, platform::dialogs::Buttons::OK);
}

} // namespace

PasswordGeneratorWindow::PasswordGeneratorWindow(QWidget *parent)
    : ToolWindow(*extension::modeInfo(extension::PasswordGenerator), parent)
{
    addGroupBox(QStringLiteral(" Parameters "), QRect(10, 10, 360, 255));
    addGroupBox(QStringLiteral(" Generation "), QRect(10, 270, 360, 50));

    // Only the spin's two arrows are used: the value always returns to the middle.
    spin_ = new QScrollBar(Qt::Vertical, this);
    spin_->setGeometry(230, 69, 14, 16);
    spin_->setRange(0, 2);
    spin_->setValue(1);
    spin_->setPageStep(0);
    spin_->setFocusPolicy(Qt::NoFocus);
    spin_->setProperty("ctlId", 200);
    connect(spin_, &QScrollBar::actionTriggered, this, [this](int action) {
        if (action == QAbstractSlider::SliderSingleStepSub)
            stepLength(+1);
        else if (action == QAbstractSlider::SliderSingleStepAdd)
            stepLength(-1);
        spin_->setSliderPosition(1);
    });

    defaultRadio_ = new QRadioButton(QStringLiteral("&Default"), this);
    defaultRadio_->setGeometry(40, 122, 60, 13);
    defaultRadio_->setProperty("ctlId", 201);
    otherRadio_ = new QRadioButton(QStringLiteral("&Other :"), this);
    otherRadio_->setGeometry(110, 122, 60, 13);
    otherRadio_->setProperty("ctlId", 202);
    defaultRadio_->setChecked(true);
    alphabetEdit_ = new QLineEdit(this);
    alphabetEdit_->setGeometry(170, 119, 174, 19);
    alphabetEdit_->setMaxLength(127);
    alphabetEdit_->setProperty("ctlId", 203);
    for (QWidget *w : {static_cast<QWidget *>(defaultRadio_), static_cast<QWidget *>(otherRadio_),
                       static_cast<QWidget *>(alphabetEdit_)})
        w->setFont(stockfonts::varFont());

    addButton(204, QStringLiteral("&Start"), QRect(278, 231, 80, 25));
    addButton(205, QStringLiteral("&Generate"), QRect(278, 285, 80, 25));
    addButton(206, QStringLiteral("&Close"), QRect(288, 340, 80, 25));

    initFrameResources();
    for (int n = 0; n <= 43; ++n)
        frames_.emplace_back(QStringLiteral(":/vellrx/BOMB%1.png").arg(n));
    defaultRadio_->setFocus();
}

void PasswordGeneratorWindow::stepLength(int delta)
{
    const int next = length_ + delta;
    if (next < 4 || next > 10)
        return;
    length_ = next;
    update(QRect(204, 66, 42, 21));
}

bool PasswordGeneratorWindow::alphabetAccepted()
{
    if (!otherRadio_->isChecked())
        return true;
    const QString text = alphabetEdit_->text().left(127);
    const char *refusal = nullptr;
    if (text.isEmpty())
        refusal = "You didn't fill in the alphabet in Step 2 !";
    else
        for (QChar c : text)
            if (c.unicode() < 33 || c.unicode() > 126)
                refusal = "Invalid characters in the alphabet !";
    if (!refusal)
        return true;
    box(this, refusal, platform::dialogs::Icon::Exclamation);
    alphabetEdit_->clear();
    return false;
}

void PasswordGeneratorWindow::buttonCommand(int id)
{
    if (collecting_ && id != 206)
        return;
    switch (id) {
    case 204: startCollection(); break;
    case 205: generate(); break;
    default: ToolWindow::buttonCommand(id);
    }
}

void PasswordGeneratorWindow::startCollection()
{
    if (!alphabetAccepted())
        return;
    collecting_ = true;
    frame_ = 0;
    readings_ = 0;
    last_ = QCursor::pos();
    // Every reported position is a reading, wherever the pointer goes on the screen.
    setMouseTracking(true);
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        grabMouse(Qt::WaitCursor);
    repaint(QRect(kFrameAt, QSize(32, 32)));
}

void PasswordGeneratorWindow::cursorReading(const QPoint &position)
{
    if (!collecting_)
        return;
    // Only a move that changes both coordinates counts.
    if (position.x() == last_.x() || position.y() == last_.y())
        return;
    last_ = position;
    if (++readings_ < 2)
        return;
    readings_ = 0;
    samples_[static_cast<size_t>(42 - frame_)] = static_cast<int16_t>(last_.x() + last_.y());
    if (++frame_ <= 42) {
        repaint(QRect(kFrameAt, QSize(32, 32)));
        return;
    }
    endCollection(true);
}

void PasswordGeneratorWindow::endCollection(bool complete)
{
    collecting_ = false;
    frame_ = 43;
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    setMouseTracking(false);
    repaint(QRect(kFrameAt, QSize(32, 32)));
    if (!complete)
        return;
    samplesReady_ = true;
    box(this, "Enough data, thank you.", platform::dialogs::Icon::Information);
}

void PasswordGeneratorWindow::scriptMove(int x, int y)
{
    ToolWindow::scriptMove(x, y);
    // The same reading twice changes nothing, so an echo of the real pointer is harmless.
    cursorReading(QPoint(x, y));
}

void PasswordGeneratorWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (collecting_)
        cursorReading(event->globalPosition().toPoint());
    ToolWindow::mouseMoveEvent(event);
}

void PasswordGeneratorWindow::mousePressEvent(QMouseEvent *event)
{
    // The grab takes every click; Close still ends the program, without samples.
    if (collecting_) {
        if (QWidget *close = platform::dialogs::control(this, 206);
            close && close->geometry().contains(event->position().toPoint())) {
            endCollection(false);
            postQuit();
        }
        return;
    }
    ToolWindow::mousePressEvent(event);
}

void PasswordGeneratorWindow::closeEvent(QCloseEvent *event)
{
    if (collecting_)
        endCollection(false);
    ToolWindow::closeEvent(event);
}

void PasswordGeneratorWindow::generate()
{
    if (!alphabetAccepted())
        return;
    const std::string alphabet = otherRadio_->isChecked() ? alphabetEdit_->text().left(127).toStdString()
                                                           : std::string(kDefaultAlphabet);
    if (!samplesReady_) {
        box(this, "Please, execute step 3.", platform::dialogs::Icon::Information);
        samplesReady_ = false;
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::string password = makePassword(samples_, tickCount(), length_, alphabet);
    QApplication::restoreOverrideCursor();
    // The log never holds the password: its characters are written as "*".
    const std::string text = "The password is   [  " + password + "  ]";
    const std::string logged = "The password is   [  " + std::string(password.size(), '*') + "  ]";
    platform::dialogs::secretMessageBox(this, text, logged, kCaption, platform::dialogs::Icon::Information,
                                        platform::dialogs::Buttons::OK);
    std::fill(password.begin(), password.end(), '\0');
    samplesReady_ = false;
}

std::vector<std::string> PasswordGeneratorWindow::panes() const
{
    return {std::to_string(length_)};
}

void PasswordGeneratorWindow::paintTool(QPainter &painter)
{
    const int ascent = painter.fontMetrics().ascent();
    for (const PaintedText &t : kTexts)
        painter.drawText(t.x, t.y + ascent, QString::fromLatin1(t.text));

    // The sunken white box of the length, and the sunken frame of the animation.
    paintSunken(painter, QRect(QPoint(204, 66), QPoint(245, 86)));
    painter.fillRect(QRect(QPoint(206, 69), QPoint(229, 84)), Qt::white);
    painter.setPen(Qt::black);
    painter.drawLine(205, 68, 229, 68);
    painter.drawLine(205, 68, 205, 85);
    painter.drawText(210, 70 + ascent, QString::number(length_));
    paintSunken(painter, QRect(QPoint(289, 159), QPoint(344, 214)));
    painter.setPen(Qt::black);
    painter.drawLine(290, 160, 343, 160);
    painter.drawLine(290, 160, 290, 213);

    paintSeparator(painter, 10, 369, 330);
    if (frame_ >= 0 && frame_ < static_cast<int>(frames_.size()))
        painter.drawPixmap(kFrameAt, frames_[static_cast<size_t>(frame_)]);
}

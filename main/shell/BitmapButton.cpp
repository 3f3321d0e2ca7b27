/*
 * Paints a push button from pixmaps and plays a click sound when it is pressed. The mouse handlers
 * keep pressed_, paintEvent() asks currentFace() for the matching pixmap, and an empty List
 * overrides both states on buttons with a grey face. The List and sound queries sit in the shared
 * faceHooks(), so setting one applies to every button at once.
 */
#include "BitmapButton.h"

#include "FaceHooks.h"
#include "MainWindowFace.h"

#include "platform/images/images.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

// The faces live in a static library: make sure its resources are registered.
// (Q_INIT_RESOURCE must be used outside any namespace.)
static void initFaceResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(vellora_faces);
        return true;
    }();
    (void)done;
}

namespace {

bool listEmpty()
{
    // With no hook installed the List counts as not empty, so buttons keep their up and down
    // faces.
    const FaceHooks &hooks = faceHooks();
    return hooks.listEmpty && hooks.listEmpty();
}

} // namespace

BitmapButton::BitmapButton(int id, const QString &faceBase, bool hasGrey, const QRect &geometry,
                           QWidget *parent)
    : QPushButton(parent), id_(id), hasGrey_(hasGrey), faceBase_(faceBase)
{
    setProperty("ctlId", id);
    setObjectName(faceBase);
    setGeometry(geometry);
}

const QPixmap &BitmapButton::face(int kind) const
{
    static constexpr char kSuffix[] = {'U', 'D', 'G'};
    // A separate flag marks the load as done, because a missing resource gives a null pixmap and
    // would otherwise be looked up again at each paint. For faceBase_ "SIGN", kind 1 loads
    // "SIGND".
    if (!loaded_[kind]) {
        faces_[kind] = loadFace(faceBase_ + QLatin1Char(kSuffix[kind]));
        loaded_[kind] = true;
    }
    return faces_[kind];
}

QPixmap BitmapButton::loadFace(const QString &name)
{
    initFaceResources();
    return platform::images::loadPng(QStringLiteral(":/faces/") + name + QStringLiteral(".png"));
}

const QPixmap &BitmapButton::currentFace() const
{
    // The grey face serves up and down; buttons without one never look grey.
    if (hasGrey_ && listEmpty())
        return face(2);
    return face(pressed_ ? 1 : 0);
}

void BitmapButton::setListEmptyQuery(std::function<bool()> query)
{
    faceHooks().listEmpty = std::move(query);
}

void BitmapButton::setSoundQuery(std::function<bool()> query)
{
    faceHooks().soundOn = std::move(query);
}

void BitmapButton::paintEvent(QPaintEvent *)
{
    hasFocus_ = hasFocus();
    QPainter painter(this);
    painter.fillRect(rect(), face::kLightGrey);
    painter.drawPixmap(0, 0, currentFace());
    if (hasFocus_) {
        // Every second pixel along the rectangle (1, 1) - (w-3, h-3).
        const int right = width() - 3;
        const int bottom = height() - 3;
        painter.setPen(QPen(face::kDarkGrey, 1));
        for (int x = 1; x <= right; ++x) {
            for (int y : {1, bottom}) {
                // Only points with an even x + y are drawn, so row 1 gets x = 1, 3, 5 and the dots
                // keep alternating round the corners. The vertical sides start at y = 2 because
                // row 1 is already done.
                if ((x + y) % 2 == 0)
                    painter.drawPoint(x, y);
            }
        }
        for (int y = 2; y < bottom; ++y) {
            for (int x : {1, right}) {
                if ((x + y) % 2 == 0)
                    painter.drawPoint(x, y);
            }
        }
    }
}

void BitmapButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        // A grey button still records the press but neither redraws nor clicks. Otherwise
        // repaint() draws at once, so the down face is visible before the sound starts.
        if (!hasGrey_ || !listEmpty()) {
            repaint();
            const FaceHooks &hooks = faceHooks();
            if (hooks.soundOn && hooks.soundOn() && hooks.playClick)
                hooks.playClick();
        }
    }
    // The ordinary behaviour: releasing over the button runs its command, grey or not.
    QPushButton::mousePressEvent(event);
}

void BitmapButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        pressed_ = false;
        // The up face is drawn before the base class emits clicked(), so the button does not look
        // pressed while its command runs.
        repaint();
    }
    QPushButton::mouseReleaseEvent(event);
}

void BitmapButton::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1 && !event->isAutoRepeat()) {
        if (faceHooks().helpContents)
            faceHooks().helpContents();
        return;
    }
    QPushButton::keyReleaseEvent(event);
}

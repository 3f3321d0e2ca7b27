#include "BitmapButton.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {
std::function<bool()> &listEmptyQuery()
{
    static std::function<bool()> query = [] { return false; };
    return query;
}
std::function<bool()> &soundQuery()
{
    static std::function<bool()> query = [] { return false; };
    return query;
}
} // namespace

BitmapButton::BitmapButton(int id, const QString &faceBase, bool hasGrey, const QRect &geometry,
                           QWidget *parent)
    : QPushButton(parent), id_(id), hasGrey_(hasGrey)
{
    setProperty("ctlId", id);
    setObjectName(faceBase);
    setGeometry(geometry);
}

void BitmapButton::setListEmptyQuery(std::function<bool()> query)
{
    listEmptyQuery() = std::move(query);
}

void BitmapButton::setSoundQuery(std::function<bool()> query)
{
    soundQuery() = std::move(query);
}

void BitmapButton::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
}

void BitmapButton::mousePressEvent(QMouseEvent *event)
{
    pressed_ = true;
    QPushButton::mousePressEvent(event);
}

void BitmapButton::mouseReleaseEvent(QMouseEvent *event)
{
    pressed_ = false;
    QPushButton::mouseReleaseEvent(event);
}

void BitmapButton::keyReleaseEvent(QKeyEvent *event)
{
    QPushButton::keyReleaseEvent(event);
}

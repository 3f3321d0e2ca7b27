/*
 * A widget of fixed size that hands painting, mouse presses and releases to its callbacks. Without
 * a callback only the background is painted, and mouse events get QWidget's ordinary handling.
 */
#include "ClientArea.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>

ClientArea::ClientArea(QWidget *parent) : QWidget(parent)
{
    setFixedSize(520, 306);
    setAutoFillBackground(true);
}

void ClientArea::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    if (onPaint)
        onPaint(painter, event->rect());
}

void ClientArea::mousePressEvent(QMouseEvent *event)
{
    if (onMousePress)
        onMousePress(event);
    else
        QWidget::mousePressEvent(event);
}

void ClientArea::mouseReleaseEvent(QMouseEvent *event)
{
    if (onMouseRelease)
        onMouseRelease(event);
    else
        QWidget::mouseReleaseEvent(event);
}

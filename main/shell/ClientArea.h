// The main window's client area: the fixed 520 x 306 surface that the picture
// buttons, the List and the status line sit on. Its painting and clicks are the
// main window's (coordinates are client coordinates).
#pragma once

#include <QWidget>
#include <functional>

class QPainter;

class ClientArea : public QWidget {
    Q_OBJECT
public:
    explicit ClientArea(QWidget *parent);

    std::function<void(QPainter &, const QRect &)> onPaint;
    std::function<void(QMouseEvent *)> onMousePress;
    std::function<void(QMouseEvent *)> onMouseRelease;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};

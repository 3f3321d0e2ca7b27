/*
 * Shows the progress of copying in a window that runs no event loop of its own. Each setter
 * changes a widget or the stored fraction and then has Qt process pending events, so the window
 * repaints while the caller goes on copying in the same thread. The bar is painted by hand from
 * progress_.
 */
#include "InstallingPage.h"

#include "ui_INSTALLING_PAGE.h"

#include "platform/script/script.h"
#include "platform/windows/stockfont.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace install {

InstallingPage::InstallingPage(QWidget *parent) : QDialog(parent), ui_(std::make_unique<Ui::INSTALLING_PAGE>())
{
    ui_->setupUi(this);
    setFixedSize(size());
    for (QWidget *w : findChildren<QWidget *>())
        w->setFont(platform::windows::ansiVarFont());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

// Defined here because the unique_ptr needs the complete Ui type to delete it, and the header only
// declares that type.
InstallingPage::~InstallingPage() = default;

void InstallingPage::showCentred()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    show();
    QCoreApplication::processEvents();
}

void InstallingPage::setStatus(const std::string &text)
{
    ui_->status->setText(QString::fromStdString(text));
    platform::script::logStatus(text);
    QCoreApplication::processEvents();
}

void InstallingPage::setTarget(const std::string &text, bool withLabel)
{
    ui_->toLabel->setVisible(withLabel);
    ui_->target->setText(QString::fromStdString(text));
    QCoreApplication::processEvents();
}

void InstallingPage::setProgress(double fraction)
{
    // Keeps progress_ within 0 to 1, which paintEvent relies on to stay inside the frame. update()
    // only queues the repaint; processEvents() delivers it.
    progress_ = std::clamp(fraction, 0.0, 1.0);
    update();
    QCoreApplication::processEvents();
}

void InstallingPage::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    QPainter p(this);
    // A white, sunken rectangle from (20, 75) to (230, 90), filled from the left in dark red.
    const QRect bar(20, 75, 210, 15);
    p.fillRect(bar, Qt::white);
    p.setPen(QColor(128, 128, 128));
    p.drawLine(bar.topLeft(), bar.topRight());
    p.drawLine(bar.topLeft(), bar.bottomLeft());
    p.setPen(Qt::white);
    p.drawLine(bar.bottomLeft(), bar.bottomRight());
    p.drawLine(bar.topRight(), bar.bottomRight());
    // The fill lies one pixel inside the frame. At 0.5, filled is 105 and the red part 103 wide;
    // at 1 it is 208 wide, from x 21 to 228.
    const int filled = static_cast<int>(210 * progress_);
    if (filled > 0)
        p.fillRect(QRect(bar.left() + 1, bar.top() + 1, std::max(0, filled - 2), bar.height() - 2), QColor(128, 0, 0));
}

} // namespace install

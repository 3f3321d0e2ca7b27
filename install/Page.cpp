#include "Page.h"

#include "platform/dialogs/dialogs.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

namespace install {

Page::Page(QWidget *parent, std::string templateName) : QDialog(parent), template_(std::move(templateName)) {}

QFont pageFont()
{
    // The 1996 ANSI variable font: 11 pixels, narrow, without smoothing.
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    font.setStretch(80);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

void Page::finishSetup()
{
    setFixedSize(size());
    setFont(pageFont());
    for (QWidget *w : findChildren<QWidget *>())
        w->setFont(pageFont());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    for (QPushButton *b : findChildren<QPushButton *>()) {
        const int id = b->property("ctlId").toInt();
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, id] {
            if (id == Next && !acceptNext())
                return;
            done(id);
        });
    }
}

void Page::centre()
{
    const QScreen *screen = parentWidget() && parentWidget()->screen() ? parentWidget()->screen()
                                                                        : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}

int Page::run()
{
    centre();
    return platform::dialogs::execDialog(*this, template_);
}

void Page::reject()
{
    done(Cancel);
}

} // namespace install

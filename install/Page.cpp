/*
 * Turns button clicks into the result of a modal page. A derived constructor builds its form and
 * calls finishSetup(), which connects the buttons; run() then centres the page and executes it
 * until a handler calls done() with the button's id.
 */
#include "Page.h"

#include "platform/dialogs/dialogs.h"
#include "platform/windows/stockfont.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

namespace install {

Page::Page(QWidget *parent, std::string templateName) : QDialog(parent), template_(std::move(templateName)) {}

void Page::finishSetup()
{
    setFixedSize(size());
    setFont(platform::windows::ansiVarFont());
    for (QWidget *w : findChildren<QWidget *>())
        w->setFont(platform::windows::ansiVarFont());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    for (QPushButton *b : findChildren<QPushButton *>()) {
        // A button without this property gives 0, which is none of the PageButton values.
        const int id = b->property("ctlId").toInt();
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, id] {
            // A refused Next leaves the page open. Finish has the same value as Next, so a Finish
            // button passes through acceptNext() too.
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

// QDialog's own reject() would end with 0, not with the Cancel id that run() promises.
void Page::reject()
{
    done(Cancel);
}

} // namespace install

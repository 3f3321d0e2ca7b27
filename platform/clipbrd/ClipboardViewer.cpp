/*
 * Shows the clipboard's text in a main window with two stacked pages, a read-only text view and a
 * centred label for when there is no text. The constructor builds both, subscribes to clipboard
 * changes and fills the window once; after that each change signal runs refresh, which picks the
 * page. The page on top is the record of whether text is shown, so both queries read it.
 */
#include "ClipboardViewer.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QStackedWidget>

ClipboardViewer::ClipboardViewer(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QString::fromLatin1(kTitle));
    pages_ = new QStackedWidget(this);
    text_ = new QPlainTextEdit(pages_);
    text_->setObjectName(QStringLiteral("clipboardText"));
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    none_ = new QLabel(QString::fromLatin1(kNoText), pages_);
    none_->setObjectName(QStringLiteral("noText"));
    none_->setAlignment(Qt::AlignCenter);
    pages_->addWidget(text_);
    pages_->addWidget(none_);
    setCentralWidget(pages_);
    resize(560, 380);
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &ClipboardViewer::refresh);
    // The signal reports later changes, so what the clipboard already holds is fetched here.
    refresh();
}

void ClipboardViewer::refresh()
{
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    const QString text = mime && mime->hasText() ? mime->text() : QString();
    if (text.isEmpty()) {
        text_->clear();
        pages_->setCurrentWidget(none_);
    } else {
        // Setting equal text again would reset the cursor and the scroll position.
        if (text != text_->toPlainText())
            text_->setPlainText(text);
        pages_->setCurrentWidget(text_);
    }
}

QString ClipboardViewer::shownText() const
{
    return showsText() ? text_->toPlainText() : QString();
}

bool ClipboardViewer::showsText() const
{
    return pages_->currentWidget() == text_;
}

/*
 * Shows a local HTML document in a text browser and keeps the window's title in step with the
 * document's own. open() checks the file, remembers its URL and anchor, and passes them to the
 * browser, whose loading goes through doSetSource(), where the resource type is settled.
 * showContents() reuses the remembered URL, so it does nothing until an open() has succeeded. The
 * anchor is held until the next show event, because scrolling depends on the layout.
 */
#include "HelpViewer.h"

#include <QAction>
#include <QFileInfo>
#include <QScrollBar>
#include <QShowEvent>
#include <QTextBlock>
#include <QTimer>
#include <QToolBar>

void HelpBrowser::doSetSource(const QUrl &name, QTextDocument::ResourceType type)
{
    // Only a load without a stated type is changed, such as a followed link; "GUIDE.HLP" gives the
    // suffix "hlp" and is read as HTML.
    if (type == QTextDocument::UnknownResource && name.isLocalFile()) {
        QString suffix = QFileInfo(name.toLocalFile()).suffix().toLower();
        if (suffix == "hlp" || suffix == "htm" || suffix == "html")
            type = QTextDocument::HtmlResource;
    }
    QTextBrowser::doSetSource(name, type);
}

HelpViewer::HelpViewer(QWidget *parent)
    : QMainWindow(parent), browser_(new HelpBrowser(this))
{
    setWindowTitle(defaultTitle);
    setObjectName("HelpViewer");
    browser_->setOpenExternalLinks(true);
    browser_->setOpenLinks(true);
    setCentralWidget(browser_);

    QToolBar *bar = addToolBar("Help");
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    contents_ = bar->addAction("&Contents", this, &HelpViewer::showContents);
    back_ = bar->addAction("&Back", browser_, &QTextBrowser::backward);
    contents_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_C));
    back_->setShortcuts({ QKeySequence(Qt::ALT | Qt::Key_B), QKeySequence::Back });
    back_->setEnabled(false);
    connect(browser_, &QTextBrowser::backwardAvailable, back_, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::sourceChanged, this, &HelpViewer::updateTitle);
    resize(640, 520);
}

bool HelpViewer::open(const QString &path, const QString &anchor)
{
    QFileInfo info(path);
    // Checked before anything is stored, so a failed open() leaves the current document and file_
    // as they were.
    if (!info.isFile() || !info.isReadable())
        return false;
    file_ = QUrl::fromLocalFile(info.absoluteFilePath());
    anchor_ = anchor;
    QUrl url = file_;
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    browser_->setSource(url, QTextDocument::HtmlResource);
    updateTitle();
    return true;
}

void HelpViewer::showContents()
{
    if (file_.isEmpty())
        return;
    QUrl url = file_;
    url.setFragment("contents");
    browser_->setSource(url, QTextDocument::HtmlResource);
}

QString HelpViewer::topLineText() const
{
    // The point is in viewport coordinates, just inside the corner. The whole paragraph found
    // there is returned, even when it wraps or began above the view.
    QTextCursor cursor = browser_->cursorForPosition(QPoint(4, 4));
    return cursor.block().text().trimmed();
}

void HelpViewer::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The first layout happens on showing: scroll again so the anchor ends on top.
    if (!anchor_.isEmpty()) {
        // Cleared first, so a later show does not pull the reader back to the anchor.
        QString anchor = anchor_;
        anchor_.clear();
        browser_->scrollToAnchor(anchor);
        // The second scroll runs once control is back in the event loop; with browser_ as context
        // it is dropped if the browser is gone.
        QTimer::singleShot(0, browser_, [b = browser_, anchor] { b->scrollToAnchor(anchor); });
    }
}

void HelpViewer::updateTitle()
{
    QString title = browser_->documentTitle().trimmed();
    setWindowTitle(title.isEmpty() ? QString(defaultTitle) : title);
}

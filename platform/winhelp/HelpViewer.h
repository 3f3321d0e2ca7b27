// The help viewer's window: an HTML help document in a browser with Contents and
// Back buttons, registered under its title in the window registry.
#pragma once

#include <QMainWindow>
#include <QTextBrowser>

class QAction;

class HelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    using QTextBrowser::QTextBrowser;

protected:
    // Help files are HTML whatever their extension (".HLP").
    void doSetSource(const QUrl &name, QTextDocument::ResourceType type) override;
};

class HelpViewer : public QMainWindow {
    Q_OBJECT
public:
    static constexpr const char *defaultTitle = "Vellora Help";

    explicit HelpViewer(QWidget *parent = nullptr);

    // Opens `path` (native) at `anchor` (without '#'; empty = the top). False when
    // the file cannot be read.
    bool open(const QString &path, const QString &anchor = {});

    HelpBrowser *browser() const { return browser_; }
    // The text of the first line shown at the top of the page.
    QString topLineText() const;

public slots:
    void showContents();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateTitle();

    HelpBrowser *browser_;
    QAction *back_;
    QAction *contents_;
    QString anchor_;
    QUrl file_;
};

// The "Clipboard Viewer": the clipboard's text, read-only, following every change;
// a line saying so when there is no text.
#pragma once

#include <QMainWindow>

class QPlainTextEdit;
class QLabel;
class QStackedWidget;

class ClipboardViewer : public QMainWindow {
    Q_OBJECT
public:
    static constexpr const char *kTitle = "Clipboard Viewer";
    static constexpr const char *kNoText = "The clipboard holds no text.";

    explicit ClipboardViewer(QWidget *parent = nullptr);

    // What is shown: the text, or empty when the clipboard holds none.
    QString shownText() const;
    bool showsText() const;

public slots:
    void refresh();

private:
    QStackedWidget *pages_ = nullptr;
    QPlainTextEdit *text_ = nullptr;
    QLabel *none_ = nullptr;
};

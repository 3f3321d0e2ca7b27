// What the extension's three tool windows share: the fixed frame and its own
// system menu, the grey face and fonts, always-on-top, the Close button 206,
// registration under the tool's title, and the script lines of a tool window.
#pragma once

#include "ExtensionModes.h"
#include "platform/script/idle.h"

#include <QWidget>
#include <string>
#include <vector>

class QAbstractButton;
class QGroupBox;
class QListWidget;
class QPainter;
class SystemMenu;

class ToolWindow : public QWidget, public platform::script::IdleHandler {
    Q_OBJECT
public:
    explicit ToolWindow(const extension::ModeInfo &mode, QWidget *parent = nullptr);
    ~ToolWindow() override;

    // The work done when the window has been created, before it is shown.
    void setupWindow();

    SystemMenu *systemMenu() const { return systemMenu_; }
    int clientWidth() const { return width(); }
    int clientHeight() const { return height(); }

    // IdleHandler
    void scriptCommand(int id) override;
    void scriptSelect(const std::vector<int> &indexes) override;
    void scriptDrop(const std::vector<std::string> &dosPaths) override;
    void scriptClick(int x, int y) override;
    void scriptList() override;
    void scriptQuit() override;
    void scriptSet(const std::vector<std::pair<int, std::string>> &values) override;

signals:
    // The quit message: the program's loop ends with this exit code.
    void quitPosted(int exitCode);

protected:
    // A push button with its id; clicking it runs buttonCommand(id).
    QAbstractButton *addButton(int id, const QString &text, const QRect &geometry);
    QGroupBox *addGroupBox(const QString &title, const QRect &geometry);
    virtual void buttonCommand(int id);
    // The tool's list box, if it has one (scripted `select` clicks it).
    virtual QListWidget *toolList() const { return nullptr; }
    // The left button or Enter released over the tool's list (also a scripted select):
    // the tool shows the selected entry. F1 released there opens the help's index.
    virtual void listReleased() {}
    // Watches `list` for those releases; call once its tool list exists.
    void watchListReleases(QListWidget *list);
    // The values the window paints, in painting order (logged at `list`).
    virtual std::vector<std::string> panes() const { return {}; }
    virtual void paintTool(QPainter &painter) = 0;
    // A separator as the 1996 windows painted it: dark grey, then white.
    static void paintSeparator(QPainter &painter, int x0, int x1, int y);

    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

    void postQuit();

private:
    void applyTopmost(bool on);

    SystemMenu *systemMenu_ = nullptr;
    bool quitPosted_ = false;
};

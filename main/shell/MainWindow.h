// The main window "Vellora 1.4d": picture buttons, the List, the status line,
// the menu bar VELLORA_MENU and the program's own system menu.
#pragma once

#include "platform/script/idle.h"

#include <QMainWindow>
#include <QString>
#include <functional>
#include <map>
#include <string>
#include <vector>

class BitmapButton;
class ClientArea;
class FileListBox;
class QMenu;
class QPainter;
class SystemMenu;

class MainWindow : public QMainWindow, public platform::script::IdleHandler {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 520;
    static constexpr int kClientHeight = 306;
    static constexpr int kOuterWidth = 522;
    static constexpr int kOuterHeight = 345;

    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // The work done when the window has been created, before it is shown.
    void setupWindow();

    FileListBox *list() const { return list_; }
    ClientArea *clientArea() const { return client_; }
    BitmapButton *button(int id) const;
    const std::vector<BitmapButton *> &buttons() const { return buttons_; }
    QMenu *listContextMenu() const { return listContextMenu_; }
    SystemMenu *systemMenu() const { return systemMenu_; }

    const QString &statusText() const { return statusText_; }
    const QString &processModeText() const { return processModeText_; }
    // Sets the text, logs it and repaints the status line.
    void setStatusText(const QString &text);
    void setProcessModeText(const QString &text);

    // Carries out a menu, button or system command.
    void command(int id);
    void systemCommand(int id);

    // The Exit procedure. False when the user chose to stay.
    bool ending();
    bool aboutToClose() const { return closing_; }

    // The Settings dialog (one of the tools); it may change the settings values.
    std::function<void()> settingsDialog;
    // The last set-up step: the keyring backup reminder.
    std::function<void()> startupReminder;
    // A command carried out by the unit that owns it (operations, tools).
    void setCommandHandler(int id, std::function<void()> handler);

    // IdleHandler
    void scriptCommand(int id) override;
    void scriptSelect(const std::vector<int> &indexes) override;
    void scriptDrop(const std::vector<std::string> &dosPaths) override;
    void scriptClick(int x, int y) override;
    void scriptList() override;
    void scriptQuit() override;

    // Files dropped from the file manager (DOS paths, in the drop's order).
    void dropFiles(const std::vector<std::string> &dosPaths);

signals:
    // The quit message: the program's loop ends with this exit code.
    void quitPosted(int exitCode);

public slots:
    void menuHovered(int id);
    void menuAboutToShow(QMenu *menu);

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createChildren();
    void createMenus();
    void paintClient(QPainter &painter, const QRect &rect);
    void clientMousePressed(QMouseEvent *event);
    void buttonCommand(int id);
    // The List's commands: Add, Remove, Clear, Load / Save a Set, (Un)select All.
    void listCommand(int id);
    void addFiles();
    void removeFiles();
    void clearList();
    void openEntry(int index);
    void loadSet();
    void saveSet();
    // A dropped file that passed the tests: the drop dialog or straight into the List.
    void takeDroppedFile(const std::string &path);
    void appendFile(const std::string &path);
    void settingsCommand();
    void toggleAlwaysOnTop();
    void applyTopmost(bool on);
    void showSystemMenu(const QPoint &globalPos);
    void postQuit();
    void closeExtensionWindows();

    ClientArea *client_ = nullptr;
    FileListBox *list_ = nullptr;
    std::vector<BitmapButton *> buttons_;
    QMenu *listContextMenu_ = nullptr;
    SystemMenu *systemMenu_ = nullptr;
    QString statusText_ = QStringLiteral("Ready.");
    QString processModeText_ = QStringLiteral("Batch");
    bool closing_ = false;
    bool quitPosted_ = false;
    std::map<int, std::function<void()>> handlers_;
    // Runs the handler of `id`; false when nobody handles it.
    bool runHandler(int id);
};

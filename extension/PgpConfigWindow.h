// "PGP Configuration": eighteen parameters of PGP's configuration file, each shown
// with its description and current setting, changed through the kit.
#pragma once

#include "ToolWindow.h"

class QListWidget;

class PgpConfigWindow : public ToolWindow {
    Q_OBJECT
public:
    explicit PgpConfigWindow(QWidget *parent = nullptr);

    struct Parameter {
        const char *name;
        const char *description;
        bool quoted;
    };
    static const Parameter kParameters[18];

    QListWidget *parameterList() const { return list_; }
    const QString &descriptionText() const { return description_; }
    const QString &settingText() const { return setting_; }

    // Shows the selected parameter (a click or Enter released over the list).
    void showSelected();

protected:
    void buttonCommand(int id) override;
    QListWidget *toolList() const override { return list_; }
    void listReleased() override;
    std::vector<std::string> panes() const override;
    void paintTool(QPainter &painter) override;

private:
    void modify();
    void manualEdition();

    QListWidget *list_ = nullptr;
    QString description_;
    QString setting_;
    std::string shownName_;
    bool shownQuoted_ = false;
};

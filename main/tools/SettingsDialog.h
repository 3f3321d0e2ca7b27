// The dialog of template SETTINGS_DIALOG: the ten general settings and whether
// PGP's DOS window closes when PGP ends.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class SETTINGS_DIALOG;
}

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit SettingsDialog(QWidget *parent);
    ~SettingsDialog() override;

    int run();

public slots:
    void reject() override;

private:
    void showValues();
    void showDefaults();
    // OK's first steps: the settings from the controls, the PIF flag at once.
    void applyControls();
    void ok();
    void save();
    void setModeText();

    std::unique_ptr<Ui::SETTINGS_DIALOG> ui_;
};

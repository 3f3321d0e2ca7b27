// "Panorama of Key Management commands...": one button per PGP key option.
#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class KEYMNG_DIALOG;
}

class KeyMngDialog : public QDialog {
    Q_OBJECT
public:
    explicit KeyMngDialog(QWidget *parent = nullptr);
    ~KeyMngDialog() override;

    // The id of the pressed command button, or 2 for Close.
    int run();

protected:
    void reject() override;

private:
    std::unique_ptr<Ui::KEYMNG_DIALOG> ui_;
};

// What the installer's pages share: a fixed-size page centred on the screen whose
// buttons end it with their ids, scripted and logged as a dialog of its template.
#pragma once

#include <QDialog>
#include <string>

namespace install {

enum PageButton : int { Next = 1, Finish = 1, Cancel = 2, Back = 3 };

class Page : public QDialog {
public:
    Page(QWidget *parent, std::string templateName);
    // Shows the page modally until a button ends it: the button's id (Cancel when
    // the window manager closes it).
    int run();

protected:
    // Wires the buttons and fixes the size; called after setupUi.
    void finishSetup();
    // Next was pressed: true ends the page with Next. The destination page checks here.
    virtual bool acceptNext() { return true; }
    void reject() override;

private:
    void centre();
    std::string template_;
};

} // namespace install

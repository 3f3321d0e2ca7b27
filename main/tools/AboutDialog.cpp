/*
 * Fills the about box from its generated form and formats the memory and resource lines. The
 * formatters are static and take plain numbers, so they work without a dialog.
 */
#include "AboutDialog.h"

#include "ToolBoxes.h"
#include "ui_ABOUT_DIALOG.h"

#include "platform/dialogs/dialogs.h"
#include "platform/system/system.h"

#include <QPixmap>
#include <QPushButton>

#include <cstdio>

AboutDialog::AboutDialog(QWidget *parent) : QDialog(parent), ui_(std::make_unique<Ui::ABOUT_DIALOG>())
{
    // Creates the widgets that the lines below use, so it comes first.
    ui_->setupUi(this);
    tools::finishDialog(*this);
    ui_->icon->setPixmap(QPixmap(QStringLiteral(":/vellora/VELLORA_ICON.png")));
    ui_->okButton->setDefault(true);
    connect(ui_->okButton, &QPushButton::clicked, this, [this] { done(1); });

    // Taken once, when the box opens.
    ui_->userName->setText(QString::fromStdString(platform::system::registeredUser()));
    ui_->organisation->setText(QString::fromStdString(platform::system::registeredOrganisation()));
    ui_->freeMemory->setText(QString::fromStdString(freeMemoryLine(platform::system::getFreeSpace())));
    ui_->freeResources->setText(
        QString::fromStdString(freeResourcesLine(platform::system::getFreeSystemResources())));
}

// Defined here because unique_ptr needs the complete Ui::ABOUT_DIALOG to delete it, and the header
// only declares that class.
AboutDialog::~AboutDialog() = default;

int AboutDialog::run()
{
    return platform::dialogs::execDialog(*this, "ABOUT_DIALOG");
}

std::string AboutDialog::freeMemoryLine(uint64_t freeBytes)
{
    char text[64];
    // Whole kilobytes, rounded down: 2047 bytes show as 1 KB. The cast makes the argument match
    // %llu whatever type uint64_t is.
    std::snprintf(text, sizeof text, "Free memory\t\t:  %llu KB",
                  static_cast<unsigned long long>(freeBytes / 1024));
    return text;
}

std::string AboutDialog::freeResourcesLine(unsigned percent)
{
    char text[64];
    std::snprintf(text, sizeof text, "Free resources\t\t:  %u %%", percent);
    return text;
}

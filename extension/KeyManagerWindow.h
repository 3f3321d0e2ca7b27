// "Key Manager": the keys of the public keyring as PGP lists them, the selected
// key's details and signers, and a column of buttons that run PGP's key commands.
#pragma once

#include "KeyListing.h"
#include "ToolWindow.h"

#include <array>
#include <string>
#include <sys/types.h>

class QListWidget;

class KeyManagerWindow : public ToolWindow {
    Q_OBJECT
public:
    KeyManagerWindow(std::string pgpExePath, QWidget *parent = nullptr);

    QListWidget *keyList() const { return keys_; }
    QListWidget *signatureList() const { return signatures_; }
    const KeyListing &listing() const { return listing_; }

    // The listing batch once started: whether it ran, its DOS window's process,
    // and whether pgp.pif was moved beside pgp.exe for it.
    struct ListingRun {
        bool ran = false;
        pid_t pid = 0;
        bool pifMoved = false;
    };
    // Starts the batch in which PGP lists the keyrings. Needs no window: the first
    // listing starts before the window is built, which it then overlaps.
    static ListingRun startListing(const std::string &pgpExePath, const std::string &programDirectory);
    // Waits for that batch's window to come and go and reads what PGP printed.
    void finishListing(const ListingRun &run);
    // Both.
    void listKeys() { finishListing(startListing(pgpExePath_, programDirectory_)); }
    // Shows the selected key (a click or Enter released over the key list).
    void showSelected();

protected:
    void buttonCommand(int id) override;
    QListWidget *toolList() const override { return keys_; }
    void listReleased() override;
    std::vector<std::string> panes() const override;
    void paintTool(QPainter &painter) override;

private:
    // Starts PGP in its DOS window; 0 when it could not start (the box is shown).
    pid_t startPgp(const std::string &commandLine, const char *caption);
    // Starts PGP, waits for its window to come and go, and lists the keys again when
    // the keyrings changed. True when they changed.
    bool runKeyCommand(const std::string &commandLine, bool refresh, const char *caption);
    // The selected key's name for a command line; empty (and the box shown) when
    // nothing is selected.
    std::string selectedName(const char *caption);
    void addFromClipboard();
    void extractToClipboard();
    void panorama();
    void writeRecipients(const KeyListing &listing);
    void clearDisplay();

    std::string pgpExePath_;
    std::string programDirectory_;
    QListWidget *keys_ = nullptr;
    QListWidget *signatures_ = nullptr;
    KeyListing listing_;
    std::array<std::string, 8> shown_; // bits, key ID, date, name, e-mail, fingerprint, trust, validity
    bool refreshRecipients_ = false;
};

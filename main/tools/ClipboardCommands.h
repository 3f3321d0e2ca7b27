// The clipboard commands of the "&Action" menu: Encrypt, Decrypt and Sign the
// clipboard's text through PGP, save it to a file, and view it.
#pragma once

class MainWindow;

void encryptClipboard(MainWindow &window);
void decryptClipboard(MainWindow &window);
void signClipboard(MainWindow &window);
void saveClipboardContents(MainWindow &window);
void viewClipboard();

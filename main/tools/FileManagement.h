// Move, Copy, Delete and Wipe of the highlighted files of the List, and the wipe
// of a file dropped from the file manager.
#pragma once

#include <string>

class MainWindow;

void moveFiles(MainWindow &window);
void copyFiles(MainWindow &window);
void deleteFiles(MainWindow &window);
void wipeFiles(MainWindow &window);
// The drop dialog's "&Wipe...": program().currentFile is the dropped file.
void wipeDroppedFile(MainWindow &window, const std::string &path);

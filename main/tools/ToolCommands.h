// The main window's hook for the clipboard commands and the file tools.
#pragma once


class MainWindow;

// Carries out command `id` when it is one of the tools'; false otherwise.
bool runToolCommand(MainWindow &window, int id);

// Connects the tools to the main window: their commands and buttons, the Settings
// dialog and the start-up reminder.
#pragma once

class MainWindow;

void installTools(MainWindow &window);

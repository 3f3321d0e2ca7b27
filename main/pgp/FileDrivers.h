// The drivers of the file operations: over the List, in Batch or One by One mode,
// and over the one file of the drop dialog.
#pragma once

#include <string>

class FileOperation;
class MainWindow;

void processListedFiles(MainWindow &window, FileOperation &operation);
// program().currentFile holds the dropped file's path.
void processDroppedFile(MainWindow &window, FileOperation &operation);

// The operation of button 110 (Encrypt), 111 (Decrypt) or 232 (Sign / Check), over
// the List or over the dropped file. False for any other id.
bool runFileCommand(MainWindow &window, int id, bool droppedFile);

// The tools of the "Ste&ganography" and "&Utilities" submenus: hide a file in a
// PCX picture and reveal it, UU encode and decode, split and glue.
#pragma once

class MainWindow;

void hideFiles(MainWindow &window);
void revealFiles(MainWindow &window);
void uuEncodeFiles(MainWindow &window);
void uuDecodeFiles(MainWindow &window);
void splitFiles(MainWindow &window);
void glueFiles(MainWindow &window);

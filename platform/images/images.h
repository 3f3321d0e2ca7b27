// LoadBitmap / LoadIcon / LoadCursor of the programs' own images (PNG resources).
#pragma once

#include <QPixmap>
#include <QString>

namespace platform::images {

// A PNG image (a resource path such as ":/faces/X.png"); null when it cannot be read.
// Read without guessing the format: a guess loads every image format plugin first,
// which costs each start of a program several milliseconds.
QPixmap loadPng(const QString &path);

} // namespace platform::images

namespace platform::images {

// Wraps the application's style so that the standard icons a window asks for as it is
// made (the menu bar's extension button) are read as PNG too. Call once, after the
// QApplication is made.
void useDirectStandardIcons();

} // namespace platform::images

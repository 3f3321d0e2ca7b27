// Gives a test process a desktop of its own: HOME, the XDG directories, a runtime
// directory of mode 0700 and a drive map, all in one temporary directory. Call before
// anything reads the environment (before QApplication).
#pragma once

#include <QString>
#include <QStringList>

namespace testenv {

// Creates the directories and sets the variables; returns the temporary root.
QString isolate();
// The native path of vellora.ini in the isolated Windows directory.
QString iniPath();
QByteArray readIni();
void writeIni(const QByteArray &text);

// Points VELLORA_SCRIPT at a new script of these lines and VELLORA_LOG at a new log.
void writeScript(const QStringList &lines);
// The lines of that log so far.
QStringList logLines();

} // namespace testenv

// What the window's face needs from the rest of the system: the List's state,
// the settings, sounds, help and boxes. The main window fills these in
// (installDesktopFaceHooks() wires the kit and the platform); tests put their own
// observers here. An empty hook means "nothing" / "off".
#pragma once

#include <QString>
#include <functional>

class QWidget;

struct FaceHooks {
    std::function<bool()> listEmpty;        // grey faces while the List is empty
    std::function<bool()> soundOn;          // setting Sound
    std::function<void()> playClick;        // button press
    std::function<void()> playWind;         // menu about to open
    std::function<void()> helpContents;     // F1: VELLORA.HLP at its contents
    std::function<int()> disableTips;       // setting DisableTips, read at each click
    std::function<QString()> myName;        // PGP's MyName, read at each paint
    // An "Information" box with an OK button, owned by `owner`.
    std::function<void(QWidget *owner, const QString &text)> information;
    // A click on the current-user zone.
    std::function<void(QWidget *owner)> currentUserDialog;
};

FaceHooks &faceHooks();

// Wires the hooks that are the same for every main window to the kit and the
// platform: sounds, help, DisableTips, MyName, the Information box. listEmpty and
// soundOn belong to the window's own state and are left to it.
void installDesktopFaceHooks();

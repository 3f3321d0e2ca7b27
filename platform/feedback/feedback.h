// Yield, cursors, beeps and sounds. Without a running Qt application every call
// here does nothing.
#pragma once

#include <cstddef>
#include <span>

class QCursor;

namespace platform::feedback {

// Processes pending events at most every few milliseconds: cheap to call per block.
void yield();

// The hourglass (SetCursor(LoadCursor(NULL, IDC_WAIT))) and the arrow.
void setWaitCursor();
void restoreCursor();
// Shows a cursor made by the caller (one frame of the kit's animation).
void setCursor(const QCursor &cursor);

// sndPlaySound(SND_ASYNC | SND_MEMORY): plays a complete RIFF WAVE image asynchronously.
// Silent and never blocking without an audio device. The image must outlive playback
// (the kit's images are static).
bool playWave(std::span<const std::byte> wave);

} // namespace platform::feedback

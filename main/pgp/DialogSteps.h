// The pass phrase and recipient steps of the file operations, over the dialogs
// and program-wide buffers that hold their results.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class QWidget;

enum class PassPhraseMode { None, Single, Twice };

// runState: 0 not accepted yet, 1 go, 2 cancelled, 3 stopped.
int16_t &runState();

// The pass phrase dialog again and again until it is accepted (runState 1, true) or
// cancelled (runState 2, false).
bool passPhraseStep(QWidget *owner, PassPhraseMode mode);
// The recipient dialog of a file encryption (variant 2 unsigned, 3 signed); true on OK.
bool recipientStep(QWidget *owner, int variant);

std::string_view passPhrase();
// Every character of the pass phrase becomes the byte 1 (the length stays).
void overwritePassPhrase();

std::string_view recipientText();
void setRecipientText(std::string_view text);
std::string_view userIdText();
// _ExpandID on recipientText, in place.
void expandRecipientText();

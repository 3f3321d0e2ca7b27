// What the options dialogs of the file operations hand back, program-wide.
#pragma once

#include <cstdint>

struct OperationState {
    // 1 to 4 for the operation's buttons, 0 Cancel, -1 Stop; 0 whenever a dialog opens.
    int16_t dialogChoice = 0;
    // Option flags (letters w, a, t, m of Encrypt and Sign; -p of Decrypt).
    bool wipe = false;
    bool armor = false;
    bool textMode = false;
    bool eyesOnly = false;
    bool recoverName = false;
};

OperationState &operationState();

inline constexpr int16_t kChoiceCancel = 0;
inline constexpr int16_t kChoiceStop = -1;

// The remembered pass phrase: keys RememberPassword and Password of [Settings].
// Password holds the pass phrase encrypted (AES-256-GCM) under a key that
// vellora.ini never holds: the key lives in the desktop's Secret Service when one
// runs, otherwise in a key file of mode 0600 in $XDG_DATA_HOME/vellora. The older
// form (each character code raised by kOldOffset) is still read.
#pragma once

#include "PgpBuffers.h"

#include <string>
#include <string_view>

namespace pgp {

inline constexpr int kOldOffset = 7;

// RememberPassword: non-zero when the pass phrase is to be remembered.
int rememberPassword();

// The remembered pass phrase into `out`; false when nothing is remembered or the
// stored value cannot be read back (its key is gone).
bool restoreRememberedPassword(SecretString &out);

// Writes RememberPassword = "1" and Password in the protected form. False when no
// key could be kept anywhere: then Password is left as it was.
bool storeRememberedPassword(std::string_view passPhrase);

// Writes RememberPassword = "0" and Password = " " (one blank).
void forgetRememberedPassword();

// Where the key is kept when there is no Secret Service.
std::string passwordKeyFile();

} // namespace pgp

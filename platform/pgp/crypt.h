// Helpers shared by the message commands.
#pragma once

#include "engine.h"

#include <string>
#include <string_view>

namespace pgp {

// Writes finished output: armoured text split into parts by Armorlines, each
// file through a temp file and a rename. `label` e.g. "Ciphertext file".
bool writeOutputText(Context &c, const std::string &path, std::string_view data, bool armored, const std::string &label);
// Binary data -> armoured text of the given kind ("message", "signature", "public key").
std::string enarmor(std::string_view data, const char *kind);

// A signature packet over the file: a canonical-text signature (0x01) in text
// mode, else binary (0x00). The signer must be unlocked already.
std::optional<std::string> makeSignature(Context &c, Keyring &ring, const Key &signer, const std::string &pass,
                                         const std::string &path, bool text);

// Finds the encryption keys of the recipients (enabled keys only).
bool findRecipients(Context &c, Keyring &ring, const std::vector<std::string> &ids, std::vector<Key> &out);

} // namespace pgp

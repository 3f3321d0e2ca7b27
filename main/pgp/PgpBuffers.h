// The program-wide buffers that the PGP operations and their dialogs share.
// The pass phrase lives in one locked buffer only: after every operation it is
// overwritten with bytes of value 1 (PassPhraseGuard), and the texts that carried
// it on the way (fields, QStrings, command lines) are wiped with wipe().
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class QString;

namespace pgp {

// Texts of the buffers: at most 254 characters.
inline constexpr std::size_t kBufferText = 254;
// The pass phrase dialog takes at most 128 characters.
inline constexpr std::size_t kPassPhraseMax = 128;

// `passPhrase`: 255 bytes and a NUL, kept out of swap and core dumps where the
// system allows it.
class PassPhraseBuffer {
public:
    PassPhraseBuffer();
    ~PassPhraseBuffer();
    PassPhraseBuffer(const PassPhraseBuffer &) = delete;
    PassPhraseBuffer &operator=(const PassPhraseBuffer &) = delete;

    // Copies at most kBufferText characters; the old content is wiped first.
    void set(std::string_view text);
    // Each character up to the NUL becomes the byte 1: the length stays.
    void overwrite();
    const char *c_str() const { return bytes_.data(); }
    std::string_view view() const;
    std::size_t size() const { return view().size(); }
    bool empty() const { return bytes_[0] == '\0'; }

private:
    std::array<char, 256> bytes_{};
};

struct PgpBuffers {
    PassPhraseBuffer passPhrase;
    std::string recipientText; // recipients, or the signer's user ID of a Sign
    std::string userIdText;    // the signer's user ID for -u
    // The clipboard operations' "[Save Original]" and "[Save Encrypted]" /
    // "[Save Signed]" paths (empty: no copy).
    std::string saveOriginalPath;
    std::string saveOutputPath;
    // 0 not accepted yet, 1 go, 2 cancelled, 3 stopped.
    int16_t runState = 0;
};

PgpBuffers &pgpBuffers();

// Overwrites passPhrase when the operation that holds it ends, whichever way.
class PassPhraseGuard {
public:
    PassPhraseGuard() = default;
    ~PassPhraseGuard() { pgpBuffers().passPhrase.overwrite(); }
    PassPhraseGuard(const PassPhraseGuard &) = delete;
    PassPhraseGuard &operator=(const PassPhraseGuard &) = delete;
};

// Wipes the characters of a text that held a secret, then empties it.
void wipe(std::string &text);
void wipe(QString &text);

// A std::string for texts that carry the pass phrase (a command line): room
// for `capacity` characters is taken at once, so it never moves its bytes, and
// they are wiped when it goes.
class SecretString {
public:
    explicit SecretString(std::size_t capacity = 512) { text_.reserve(capacity); }
    ~SecretString() { wipe(text_); }
    SecretString(const SecretString &) = delete;
    SecretString &operator=(const SecretString &) = delete;

    std::string &str() { return text_; }
    const std::string &str() const { return text_; }

private:
    std::string text_;
};

} // namespace pgp

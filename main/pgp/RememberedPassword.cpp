// libsecret's headers use "signals" as a name: they come before anything of Qt.
#include <libsecret/secret.h>

#include "RememberedPassword.h"

#include "platform/base/fd.h"
#include "platform/base/paths.h"
#include "platform/profile/profile.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <optional>
#include <vector>

namespace pgp {

namespace {

constexpr std::string_view kIni = "vellora.ini";
constexpr std::string_view kSection = "Settings";
// Marks a value made by seal(). restoreRememberedPassword() chooses the decoding by it, so a
// changed prefix would send existing values down the path of the older form.
constexpr std::string_view kPrefix = "$v1$";
// Not stored, but bound into the authentication tag: seal() and open() must pass the same text,
// and changing it makes existing values fail to open.
constexpr std::string_view kAad = "vellora remembered pass phrase";
// Sizes for AES-256-GCM. The decoded value is the nonce, then the ciphertext, then the tag; 12
// bytes is GCM's default nonce length, so no call has to set it.
constexpr std::size_t kKeySize = 32, kNonceSize = 12, kTagSize = 16;

// A key that wipes itself.
struct Key {
    std::array<unsigned char, kKeySize> bytes{};
    // explicit_bzero() is not optimised away, as a plain memset() before the end of an object's
    // life may be.
    ~Key() { ::explicit_bzero(bytes.data(), bytes.size()); }
};

const SecretSchema *schema()
{
    // Static, so the pointer handed out stays valid. The name and the attribute are both part of
    // the lookup: changing either hides the key already stored. The zeroed rest of the attributes
    // array ends the list.
    static const SecretSchema s = [] {
        SecretSchema schema{};
        schema.name = "org.vellora.RememberedPassword";
        schema.flags = SECRET_SCHEMA_NONE;
        schema.attributes[0] = {"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return schema;
    }();
    return &s;
}
constexpr const char *kPurpose = "remembered-password-key";

// Only a session bus that is there: no bus may be started on the way (autolaunch).
bool sessionBusPresent()
{
    if (!platform::getEnv("DBUS_SESSION_BUS_ADDRESS").empty())
        return true;
    // Without an address in the environment, the usual socket at $XDG_RUNTIME_DIR/bus counts. Only
    // its presence is checked; a bus that does not answer shows up later as an error of the
    // lookup.
    const std::string runtime = platform::getEnv("XDG_RUNTIME_DIR");
    struct stat st {};
    return !runtime.empty() && ::stat((runtime + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

bool fromHex(std::string_view hex, Key &key)
{
    // Takes exactly 64 lower-case digits, the form toHex() writes. On false, key may already hold
    // the bytes decoded so far, so callers must not use it.
    if (hex.size() != 2 * kKeySize)
        return false;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < kKeySize; ++i) {
        const int hi = nibble(hex[2 * i]), lo = nibble(hex[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        // The first digit is the high half: "a7" gives 10 << 4 | 7 = 167.
        key.bytes[i] = static_cast<unsigned char>(hi << 4 | lo);
    }
    return true;
}

void toHex(const Key &key, std::array<char, 2 * kKeySize + 1> &out)
{
    static const char digits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < kKeySize; ++i) {
        out[2 * i] = digits[key.bytes[i] >> 4];
        out[2 * i + 1] = digits[key.bytes[i] & 15];
    }
    // The NUL is for libsecret, which takes the secret as a C string; the key file gets the 64
    // digits without it.
    out[2 * kKeySize] = '\0';
}

// The Secret Service: nullopt when none answers; otherwise whether it holds a key.
std::optional<bool> serviceKey(Key &key)
{
    if (!sessionBusPresent())
        return std::nullopt;
    GError *error = nullptr;
    gchar *secret = secret_password_lookup_sync(schema(), nullptr, &error, "purpose", kPurpose, nullptr);
    // An error counts as no service, which is different from false: with nullopt keyForStoring()
    // goes straight to the key file, with false it first tries to put a new key into the service.
    if (error) {
        g_error_free(error);
        return std::nullopt;
    }
    // A secret that is not a valid key counts as none, so the next storing replaces it.
    const bool found = secret && fromHex(secret, key);
    if (secret)
        secret_password_free(secret);
    return found;
}

bool storeServiceKey(const Key &key)
{
    std::array<char, 2 * kKeySize + 1> hex{};
    toHex(key, hex);
    GError *error = nullptr;
    // An item with the same attributes is updated, so there is one key per purpose in the
    // collection.
    const gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT,
                                                   "Vellora: key of the remembered pass phrase", hex.data(),
                                                   nullptr, &error, "purpose", kPurpose, nullptr);
    ::explicit_bzero(hex.data(), hex.size());
    if (error)
        g_error_free(error);
    return ok && !error;
}

bool fileKey(Key &key)
{
    // O_NOFOLLOW makes the open fail when the key file's name is a symbolic link.
    platform::UniqueFd fd(::open(passwordKeyFile().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd)
        return false;
    std::array<char, 2 * kKeySize + 1> hex{};
    const ssize_t n = ::read(fd.get(), hex.data(), 2 * kKeySize);
    // A file shorter than 64 characters is refused; anything after them is not read.
    const bool ok = n == static_cast<ssize_t>(2 * kKeySize) && fromHex(std::string_view(hex.data(), 2 * kKeySize), key);
    ::explicit_bzero(hex.data(), hex.size());
    return ok;
}

bool storeFileKey(const Key &key)
{
    const std::string path = passwordKeyFile();
    // The key is written under a second name and renamed over the old one, so a failure on the way
    // leaves the earlier key file in place. A leftover from an interrupted run is removed first,
    // because O_EXCL refuses an existing file. Mode 0600 applies from creation on.
    const std::string temp = path + ".new";
    ::unlink(temp.c_str());
    platform::UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd)
        return false;
    std::array<char, 2 * kKeySize + 1> hex{};
    toHex(key, hex);
    // fsync() comes before the rename, so that after a crash the final name does not stand for a
    // file whose contents never reached the disk.
    const bool written = platform::writeAll(fd.get(), std::string_view(hex.data(), 2 * kKeySize)) &&
                         ::fsync(fd.get()) == 0;
    ::explicit_bzero(hex.data(), hex.size());
    fd.reset();
    if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

// The key a new value is encrypted under: the Secret Service's when one runs,
// otherwise the key file's; made when there is none yet.
bool keyForStoring(Key &key)
{
    if (auto held = serviceKey(key)) {
        if (*held)
            return true;
        // When the service cannot take the new key, it is given up and the key file is used, just
        // as without a service.
        if (RAND_bytes(key.bytes.data(), kKeySize) == 1 && storeServiceKey(key))
            return true;
    }
    // An existing file key is reused; a new one would make values sealed under it unreadable.
    if (fileKey(key))
        return true;
    return RAND_bytes(key.bytes.data(), kKeySize) == 1 && storeFileKey(key);
}

std::string base64(const std::vector<unsigned char> &bytes)
{
    // Four characters for every three bytes begun, and one for the NUL that EVP_EncodeBlock()
    // adds: 28 bytes need 4 * 10 + 1 = 41. The resize below drops the NUL.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(out.data()), bytes.data(),
                                  static_cast<int>(bytes.size()));
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return out;
}

std::optional<std::vector<unsigned char>> unbase64(std::string_view text)
{
    if (text.empty() || text.size() % 4 != 0)
        return std::nullopt;
    std::vector<unsigned char> out(text.size() / 4 * 3);
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char *>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0)
        return std::nullopt;
    std::size_t size = static_cast<std::size_t>(n);
    // 40 characters ending in "==" decode to 30 bytes, of which 28 are real. Left in, the extra
    // bytes would shift the place where open() looks for the tag.
    for (std::size_t i = text.size(); i > 0 && text[i - 1] == '='; --i)
        --size; // EVP_DecodeBlock counts the padding as bytes
    out.resize(size);
    return out;
}

// Frees the context on each way out; ctx is null when the allocation failed, which seal() and
// open() test first.
struct CipherContext {
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

std::optional<std::string> seal(const Key &key, std::string_view plain)
{
    // The output has its final size at once and each part is written in place. A pass phrase of 10
    // bytes makes 12 + 10 + 16 = 38 bytes, 52 characters in base64 and 56 with the prefix.
    std::vector<unsigned char> out(kNonceSize + plain.size() + kTagSize);
    // A fresh nonce for each value: GCM must not use one twice under the same key, and the key is
    // kept from one storing to the next.
    if (RAND_bytes(out.data(), kNonceSize) != 1)
        return std::nullopt;
    CipherContext c;
    int len = 0;
    const auto *aad = reinterpret_cast<const unsigned char *>(kAad.data());
    // The update with a null output feeds kAad into the tag without producing ciphertext. The tag
    // can be fetched only after the final step.
    const bool ok = c.ctx && EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, key.bytes.data(), out.data()) == 1 &&
                    EVP_EncryptUpdate(c.ctx, nullptr, &len, aad, static_cast<int>(kAad.size())) == 1 &&
                    EVP_EncryptUpdate(c.ctx, out.data() + kNonceSize, &len,
                                      reinterpret_cast<const unsigned char *>(plain.data()),
                                      static_cast<int>(plain.size())) == 1 &&
                    EVP_EncryptFinal_ex(c.ctx, out.data() + kNonceSize + len, &len) == 1 &&
                    EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize),
                                        out.data() + kNonceSize + plain.size()) == 1;
    if (!ok)
        return std::nullopt;
    return std::string(kPrefix) + base64(out);
}

bool open(const Key &key, std::string_view value, SecretString &out)
{
    // The caller has checked the prefix; only its length is skipped here.
    auto bytes = unbase64(value.substr(kPrefix.size()));
    // Shorter values cannot hold a nonce and a tag, and the subtraction below would wrap around.
    // Exactly 28 bytes is an empty pass phrase.
    if (!bytes || bytes->size() < kNonceSize + kTagSize)
        return false;
    const std::size_t size = bytes->size() - kNonceSize - kTagSize;
    // One byte more than needed, so that the buffer has an address even for an empty pass phrase.
    std::vector<unsigned char> plain(size + 1);
    CipherContext c;
    int len = 0;
    const auto *aad = reinterpret_cast<const unsigned char *>(kAad.data());
    unsigned char *tag = bytes->data() + kNonceSize + size;
    // The final step compares the tag, so a wrong key or a changed value fails only there, after
    // plain has been filled. Hence out is assigned only when the whole chain succeeded, and plain
    // is wiped either way.
    const bool ok = c.ctx && EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, key.bytes.data(), bytes->data()) == 1 &&
                    EVP_DecryptUpdate(c.ctx, nullptr, &len, aad, static_cast<int>(kAad.size())) == 1 &&
                    EVP_DecryptUpdate(c.ctx, plain.data(), &len, bytes->data() + kNonceSize, static_cast<int>(size)) == 1 &&
                    EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag) == 1 &&
                    EVP_DecryptFinal_ex(c.ctx, plain.data() + len, &len) == 1;
    if (ok)
        out.str().assign(reinterpret_cast<const char *>(plain.data()), size);
    ::explicit_bzero(plain.data(), plain.size());
    return ok;
}

bool write(std::string_view key, std::string_view value)
{
    return platform::profile::write(kSection, key, value, kIni);
}

} // namespace

std::string passwordKeyFile()
{
    return platform::dataDirectory() + "/password.key";
}

int rememberPassword()
{
    return platform::profile::getInt(kSection, "RememberPassword", 0, kIni);
}

bool restoreRememberedPassword(SecretString &out)
{
    // Emptied first, and open() writes to it only on success, so it stays empty when nothing is
    // restored.
    wipe(out.str());
    std::string value = platform::profile::getString(kSection, "Password", " ", kIni);
    bool restored = false;
    // Both keys are tried, as in keyForStoring() the service first. A value sealed under the file
    // key while no service ran still opens after a service with another key has appeared.
    if (value.starts_with(kPrefix)) {
        Key key;
        if (serviceKey(key).value_or(false) && open(key, value, out))
            restored = true;
        else if (fileKey(key) && open(key, value, out))
            restored = true;
    } else if (!value.empty() && value != " ") {
        // The older form: every character raised by the same small offset.
        for (std::size_t i = 0; i < value.size() && i < kBufferText; ++i)
            out.str() += static_cast<char>(static_cast<unsigned char>(value[i]) - kOldOffset);
        restored = true;
    }
    // In the older form the value is the pass phrase but for a fixed offset, so it is wiped like
    // the pass phrase itself.
    wipe(value);
    return restored;
}

bool storeRememberedPassword(std::string_view passPhrase)
{
    Key key;
    if (!keyForStoring(key))
        return false;
    // Sealed before anything is written, so a failure up to here leaves the earlier settings as
    // they were.
    auto value = seal(key, passPhrase);
    if (!value)
        return false;
    write("RememberPassword", "1");
    return write("Password", *value);
}

void forgetRememberedPassword()
{
    write("RememberPassword", "0");
    // The single blank is what restoreRememberedPassword() takes for no value. The key itself
    // stays, and the next storing uses it again.
    write("Password", " ");
}

} // namespace pgp

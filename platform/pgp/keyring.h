// The keyrings: pubring.pgp and secring.pgp as OpenPGP key files (GPG layout),
// loaded into one librnp context, saved atomically only when keys changed, and
// the trust file beside the public ring (trust and the disabled flag, which
// OpenPGP key files as librnp writes them do not keep).
#pragma once

#include <rnp/rnp.h>
#include <rnp/rnp_err.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pgp {

// Owner trust as PGP 2.x kept it.
enum class Trust : int { Undefined = 0, Unknown = 1, Untrusted = 2, Marginal = 5, Complete = 6, Ultimate = 7 };
const char *trustWord(Trust t);

// An rnp-allocated string.
class RnpString {
public:
    RnpString() = default;
    ~RnpString() { if (p_) rnp_buffer_destroy(p_); }
    RnpString(const RnpString &) = delete;
    RnpString &operator=(const RnpString &) = delete;
    char **out() { return &p_; }
    std::string str() const { return p_ ? std::string(p_) : std::string(); }
    const char *get() const { return p_; }
private:
    char *p_ = nullptr;
};

// An rnp handle that is freed with its owner.
template <class H, auto Destroy>
class RnpHandle {
public:
    RnpHandle() = default;
    explicit RnpHandle(H h) : h_(h) {}
    ~RnpHandle() { reset(); }
    RnpHandle(RnpHandle &&o) noexcept : h_(o.h_) { o.h_ = nullptr; }
    RnpHandle &operator=(RnpHandle &&o) noexcept { if (this != &o) { reset(); h_ = o.h_; o.h_ = nullptr; } return *this; }
    RnpHandle(const RnpHandle &) = delete;
    RnpHandle &operator=(const RnpHandle &) = delete;
    H get() const { return h_; }
    H *out() { reset(); return &h_; }
    explicit operator bool() const { return h_ != nullptr; }
    void reset() { if (h_) Destroy(h_); h_ = nullptr; }
private:
    H h_ = nullptr;
};

using KeyHandle = RnpHandle<rnp_key_handle_t, rnp_key_handle_destroy>;
using UidHandle = RnpHandle<rnp_uid_handle_t, rnp_uid_handle_destroy>;
using SignatureHandle = RnpHandle<rnp_signature_handle_t, rnp_signature_handle_destroy>;

struct Key {
    KeyHandle handle;
    std::string fpr;      // 40 hex digits, upper case
    std::string keyId;    // 16 hex digits
    std::string shortId;  // last 8
    uint32_t bits = 0;
    uint32_t created = 0;
    std::string alg;
    std::vector<std::string> uids;
    bool secret = false;
    bool publicPart = false;
    bool revoked = false;
};

// Calls visit(index, uid) for each user ID of the key that librnp hands out.
template <class Visit>
void forEachUid(rnp_key_handle_t key, Visit &&visit)
{
    size_t n = 0;
    rnp_key_get_uid_count(key, &n);
    for (size_t i = 0; i < n; ++i) {
        UidHandle uid;
        if (rnp_key_get_uid_handle_at(key, i, uid.out()) == RNP_SUCCESS)
            visit(i, uid.get());
    }
}

// Calls visit(sig) for each signature on a user ID, in order; the visitor may
// move the handle away to keep it, otherwise it is freed after the call.
template <class Visit>
void forEachSignature(rnp_uid_handle_t uid, Visit &&visit)
{
    size_t n = 0;
    rnp_uid_get_signature_count(uid, &n);
    for (size_t i = 0; i < n; ++i) {
        SignatureHandle sig;
        if (rnp_uid_get_signature_at(uid, i, sig.out()) == RNP_SUCCESS)
            visit(sig);
    }
}

// The signature packet as librnp holds it: header, then body.
std::string rawSignature(rnp_signature_handle_t h);

struct TrustEntry {
    Trust trust = Trust::Undefined;
    bool disabled = false;
};

class TrustFile {
public:
    void load(const std::string &path);
    bool save() const;
    TrustEntry get(const std::string &fpr) const;
    void set(const std::string &fpr, const TrustEntry &e);
    void erase(const std::string &fpr);
    const std::string &path() const { return path_; }
private:
    std::string path_;
    std::map<std::string, TrustEntry> entries_;
};

// Pass phrase provider for librnp: (key or null, context) -> pass phrase or nullopt.
using PassProvider = std::function<std::optional<std::string>(rnp_key_handle_t key, const std::string &context)>;

class Keyring {
public:
    Keyring();
    ~Keyring();
    Keyring(const Keyring &) = delete;
    Keyring &operator=(const Keyring &) = delete;

    // Loads the public ring and, when secPath is not empty, the secret ring.
    // A missing or empty file is an empty ring. Returns false with error() set on bad data.
    bool load(const std::string &pubPath, const std::string &secPath);
    bool savePublic();
    bool saveSecret();
    const std::string &error() const { return error_; }
    const std::string &pubPath() const { return pubPath_; }
    const std::string &secPath() const { return secPath_; }

    rnp_ffi_t ffi() const { return ffi_; }
    void setPassProvider(PassProvider p) { pass_ = std::move(p); }

    // Primary keys in keyring order: those of the public ring, or with
    // secretOnly those that have a secret key.
    std::vector<Key> keys(bool secretOnly = false) const;
    // The public ring holds exactly these keys (a secret key's public half is in
    // the context whether or not the public ring has it).
    void markPublic(const std::string &fpr) { publicSet_.insert(fpr); }
    void unmarkPublic(const std::string &fpr) { publicSet_.erase(fpr); }
    bool inPublicRing(const std::string &fpr) const { return publicSet_.count(fpr) != 0; }
    // Marks every primary key now in the context that has a public part.
    void markAllPublic();
    // PGP 2.x selection: "0x" + 8 (or 16) hex digits names a key ID; anything else
    // is a case-insensitive substring of a user ID.
    std::vector<Key> find(const std::string &selector, bool secretOnly = false) const;
    std::optional<Key> keyById(const std::string &keyId) const; // 16 hex
    Key describe(rnp_key_handle_t h) const; // takes no ownership

    TrustFile &trust() { return trust_; }

private:
    static bool passCallback(rnp_ffi_t, void *ctx, rnp_key_handle_t key, const char *context, char buf[], size_t len);
    bool saveRing(const std::string &path, uint32_t flags, unsigned mode);

    rnp_ffi_t ffi_ = nullptr;
    std::string pubPath_, secPath_;
    std::string error_;
    PassProvider pass_;
    TrustFile trust_;
    std::set<std::string> publicSet_;
};

// Fingerprints of the primary keys in a librnp context, in its order.
std::vector<std::string> primaryFingerprints(rnp_ffi_t ffi);
// Path of the trust file of a public keyring.
std::string trustPathFor(const std::string &pubring);
// One line "1024-bit key, Key ID 5A2D3E4F, created 1996/03/04".
std::string keySummary(const Key &k);

} // namespace pgp

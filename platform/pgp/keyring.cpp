/*
 * Holds a key ring in memory through librnp, loads and writes its files, finds keys in it and
 * keeps owner trust in a text file beside the public ring. Public and secret keys share one librnp
 * store, so publicSet_ records which primary keys belong to the public ring; it decides what a
 * public listing shows and how savePublic writes. load fills it and also stores the paths that the
 * save methods use, so it comes first. Passphrase requests from librnp return through passCallback
 * to pass_. Failed loads and ring writes leave their message in error_.
 */
#include "keyring.h"

#include "util.h"

#include <cstring>
#include <sstream>
#include <fcntl.h>
#include <sys/stat.h>

#include "console.h"

namespace pgp {

const char *trustWord(Trust t)
{
    switch (t) {
    case Trust::Ultimate: return "ultimate";
    case Trust::Complete: return "complete";
    case Trust::Marginal: return "marginal";
    case Trust::Untrusted: return "untrusted";
    case Trust::Unknown: return "unknown";
    // Also catches a number read from the trust file that matches no named value, since
    // TrustFile::load casts it unchecked.
    default: return "undefined";
    }
}

std::string trustPathFor(const std::string &pubring) { return forceExtension(pubring, ".trs"); }

std::string keySummary(const Key &k)
{
    return std::to_string(k.bits) + "-bit key, Key ID " + k.shortId + ", created " + pgpDate(k.created);
}

// Gives the bytes of a signature packet, header then body, so that two signatures can be compared.
// The result is empty if the dump fails or either part is missing.
std::string rawSignature(rnp_signature_handle_t h)
{
    RnpString json;
    if (rnp_signature_packet_to_json(h, RNP_JSON_DUMP_RAW, json.out()) != RNP_SUCCESS || !json.get())
        return {};
    // [{"header":{..."raw":"hex"...},..."raw":"hex"}]: header raw then body raw.
    std::string j = json.str();
    std::string out;
    std::size_t p = 0;
    for (int i = 0; i < 2; ++i) {
        p = j.find("\"raw\":\"", p);
        if (p == std::string::npos)
            return {};
        // Skips the seven characters of "raw":" to land on the first hex digit. For "raw":"c2b4"
        // the closing quote is then four characters on, which gives two bytes; the next search
        // starts from that quote and finds the body.
        p += 7;
        auto e = j.find('"', p);
        auto bytes = fromHex(std::string_view(j).substr(p, e - p));
        out.append(bytes.begin(), bytes.end());
        p = e;
    }
    return out;
}

// ---- trust file: one line per key, "<fingerprint> <trust> <disabled>" ----

void TrustFile::load(const std::string &path)
{
    path_ = path;
    // Cleared before reading, so a missing file leaves an empty table and not the entries of an
    // earlier load.
    entries_.clear();
    auto text = readFile(path);
    if (!text)
        return;
    std::istringstream in(*text);
    std::string fpr;
    int trust = 0, disabled = 0;
    std::string line;
    while (std::getline(in, line)) {
        // Each line is parsed by itself, so a malformed one is skipped without upsetting the next.
        // The heading that save writes drops out this way: "#" is read as the fingerprint, then
        // "Owner" fails as a number. If a fingerprint is repeated, the last line wins.
        std::istringstream ls(line);
        if (ls >> fpr >> trust >> disabled)
            entries_[fpr] = TrustEntry{static_cast<Trust>(trust), disabled != 0};
    }
}

bool TrustFile::save() const
{
    std::string text = "# Owner trust and disabled flag per key fingerprint; kept by pgp.exe.\n";
    for (const auto &[fpr, e] : entries_)
        text += fpr + " " + std::to_string(static_cast<int>(e.trust)) + " " + (e.disabled ? "1" : "0") + "\n";
    return writeFileAtomic(path_, text, 0600);
}

TrustEntry TrustFile::get(const std::string &fpr) const
{
    // Uses find, not [], so asking about an unknown key adds no entry; the caller gets a default
    // TrustEntry.
    auto it = entries_.find(fpr);
    return it == entries_.end() ? TrustEntry{} : it->second;
}

void TrustFile::set(const std::string &fpr, const TrustEntry &e) { entries_[fpr] = e; }
void TrustFile::erase(const std::string &fpr) { entries_.erase(fpr); }

// ---- keyring ----

Keyring::Keyring()
{
    rnp_ffi_create(&ffi_, "GPG", "GPG");
    // librnp's own diagnostics would clutter PGP's console.
    static int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // The descriptor is static: opened once and shared by the Keyring objects of the process. If
    // it couldn't be opened, librnp's log is left as it was.
    if (devnull >= 0)
        rnp_ffi_set_log_fd(ffi_, devnull);
    // librnp keeps this object's address as the callback context, so the object must not move
    // while ffi_ is in use.
    rnp_ffi_set_pass_provider(ffi_, &Keyring::passCallback, this);
}

Keyring::~Keyring()
{
    if (ffi_)
        rnp_ffi_destroy(ffi_);
}

bool Keyring::passCallback(rnp_ffi_t, void *ctx, rnp_key_handle_t key, const char *context, char buf[], size_t len)
{
    auto *self = static_cast<Keyring *>(ctx);
    if (!self->pass_)
        return false;
    auto p = self->pass_(key, context ? context : "");
    // The extra one is for the terminating zero: a 256-byte buffer takes 255 characters at most. A
    // longer passphrase is refused, not cut short, and is wiped like one that was used.
    if (!p || p->size() + 1 > len) {
        if (p)
            clearSecret(*p);
        return false;
    }
    std::memcpy(buf, p->c_str(), p->size() + 1);
    clearSecret(*p);
    return true;
}

static bool loadFile(rnp_ffi_t ffi, const std::string &path, uint32_t flags, std::string &error)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || st.st_size == 0)
        return true; // a missing or empty ring is an empty ring
    rnp_input_t in = nullptr;
    if (rnp_input_from_path(&in, path.c_str()) != RNP_SUCCESS) {
        error = "Can't open key ring file '" + path + "'";
        return false;
    }
    // The input is destroyed before the result is looked at, so it is released on success and
    // failure alike.
    rnp_result_t r = rnp_load_keys(ffi, "GPG", in, flags);
    rnp_input_destroy(in);
    if (r != RNP_SUCCESS) {
        error = "Key ring file '" + path + "' is not a valid key ring.";
        return false;
    }
    return true;
}

bool Keyring::load(const std::string &pubPath, const std::string &secPath)
{
    pubPath_ = pubPath;
    secPath_ = secPath;
    if (!loadFile(ffi_, pubPath, RNP_LOAD_SAVE_PUBLIC_KEYS, error_))
        return false;
    // Has to stand between the two loads. After the secret ring is in, the store also holds keys
    // known only from there, and marking those would put them on the public ring at the next save.
    markAllPublic();
    if (!secPath.empty() && !loadFile(ffi_, secPath, RNP_LOAD_SAVE_SECRET_KEYS, error_))
        return false;
    if (!pubPath.empty())
        trust_.load(trustPathFor(pubPath));
    return true;
}

bool Keyring::saveRing(const std::string &path, uint32_t flags, unsigned mode)
{
    rnp_output_t out = nullptr;
    if (rnp_output_to_memory(&out, 0) != RNP_SUCCESS)
        return false;
    bool ok = rnp_save_keys(ffi_, "GPG", out, flags) == RNP_SUCCESS;
    uint8_t *buf = nullptr;
    size_t len = 0;
    if (!ok) {
        // librnp refuses to save a ring without keys: that is an empty file.
        size_t count = 1;
        // count starts at 1, so a failed count query isn't taken for an empty ring; only a real 0
        // turns the failed save into success.
        if (flags & RNP_LOAD_SAVE_SECRET_KEYS)
            rnp_get_secret_key_count(ffi_, &count);
        else
            rnp_get_public_key_count(ffi_, &count);
        ok = count == 0;
    } else if (rnp_output_memory_get_buf(out, &buf, &len, false) != RNP_SUCCESS) {
        buf = nullptr; // nothing written: an empty ring
        len = 0;
    }
    // The view points into memory owned by `out`, so the file is written before the output is
    // destroyed.
    ok = ok && writeFileAtomic(path, buf ? std::string_view(reinterpret_cast<const char *>(buf), len) : std::string_view(), mode);
    rnp_output_destroy(out);
    if (!ok)
        error_ = "Unable to write key ring file '" + path + "'";
    return ok;
}

std::vector<std::string> primaryFingerprints(rnp_ffi_t ffi)
{
    std::vector<std::string> out;
    rnp_identifier_iterator_t it = nullptr;
    if (rnp_identifier_iterator_create(ffi, &it, "fingerprint") != RNP_SUCCESS)
        return out;
    const char *fp = nullptr;
    // The iterator yields subkeys as well, hence the test for a primary key. `fp` belongs to the
    // iterator; push_back copies it into a string.
    while (rnp_identifier_iterator_next(it, &fp) == RNP_SUCCESS && fp) {
        KeyHandle h;
        bool primary = false;
        if (rnp_locate_key(ffi, "fingerprint", fp, h.out()) == RNP_SUCCESS && h &&
            rnp_key_is_primary(h.get(), &primary) == RNP_SUCCESS && primary)
            out.push_back(fp);
    }
    rnp_identifier_iterator_destroy(it);
    return out;
}

void Keyring::markAllPublic()
{
    for (auto &fp : primaryFingerprints(ffi_))
        publicSet_.insert(std::move(fp));
}

bool Keyring::savePublic()
{
    // Stays true when each primary key in the store is in publicSet_, which includes an empty
    // store. librnp can then write the whole ring in one go.
    bool everything = true;
    for (const auto &fp : primaryFingerprints(ffi_))
        everything = everything && publicSet_.count(fp);
    if (everything)
        return saveRing(pubPath_, RNP_LOAD_SAVE_PUBLIC_KEYS, 0644);
    // Some secret keys are not on the public ring: write the ring key by key.
    std::string data;
    for (auto &k : keys()) {
        rnp_output_t out = nullptr;
        rnp_output_to_memory(&out, 0);
        uint8_t *buf = nullptr;
        size_t len = 0;
        // A ring file is a plain sequence of key packets, so the exports can simply be appended to
        // one another.
        if (rnp_key_export(k.handle.get(), out, RNP_KEY_EXPORT_PUBLIC | RNP_KEY_EXPORT_SUBKEYS) == RNP_SUCCESS &&
            rnp_output_memory_get_buf(out, &buf, &len, false) == RNP_SUCCESS)
            data.append(reinterpret_cast<char *>(buf), len);
        rnp_output_destroy(out);
    }
    if (!writeFileAtomic(pubPath_, data, 0644)) {
        error_ = "Unable to write key ring file '" + pubPath_ + "'";
        return false;
    }
    return true;
}
// With no secret ring path this returns false before anything is written. Mode 0600 limits the
// file to its owner, while the public ring gets 0644.
bool Keyring::saveSecret() { return !secPath_.empty() && saveRing(secPath_, RNP_LOAD_SAVE_SECRET_KEYS, 0600); }

Key Keyring::describe(rnp_key_handle_t h) const
{
    Key k;
    RnpString s;
    if (rnp_key_get_fprint(h, s.out()) == RNP_SUCCESS)
        k.fpr = s.str();
    RnpString id;
    if (rnp_key_get_keyid(h, id.out()) == RNP_SUCCESS)
        k.keyId = id.str();
    k.shortId = k.keyId.size() >= 8 ? k.keyId.substr(k.keyId.size() - 8) : k.keyId;
    rnp_key_get_bits(h, &k.bits);
    rnp_key_get_creation(h, &k.created);
    RnpString alg;
    if (rnp_key_get_alg(h, alg.out()) == RNP_SUCCESS)
        k.alg = alg.str();
    size_t n = 0;
    rnp_key_get_uid_count(h, &n);
    for (size_t i = 0; i < n; ++i) {
        RnpString u;
        if (rnp_key_get_uid_at(h, i, u.out()) == RNP_SUCCESS)
            k.uids.push_back(u.str());
    }
    rnp_key_have_secret(h, &k.secret);
    rnp_key_have_public(h, &k.publicPart);
    rnp_key_is_revoked(h, &k.revoked);
    return k;
}

std::vector<Key> Keyring::keys(bool secretOnly) const
{
    std::vector<Key> out;
    rnp_identifier_iterator_t it = nullptr;
    if (rnp_identifier_iterator_create(ffi_, &it, "fingerprint") != RNP_SUCCESS)
        return out;
    const char *fp = nullptr;
    while (rnp_identifier_iterator_next(it, &fp) == RNP_SUCCESS && fp) {
        KeyHandle h;
        if (rnp_locate_key(ffi_, "fingerprint", fp, h.out()) != RNP_SUCCESS || !h)
            continue;
        bool primary = false;
        rnp_key_is_primary(h.get(), &primary);
        if (!primary)
            continue;
        Key k = describe(h.get());
        // A secret listing drops keys without a secret part. A public one drops those outside
        // publicSet_, so a key known only from the secret ring doesn't show up.
        if (secretOnly ? !k.secret : !publicSet_.count(fp))
            continue;
        k.handle = std::move(h);
        out.push_back(std::move(k));
    }
    rnp_identifier_iterator_destroy(it);
    return out;
}

static bool isHex(const std::string &s)
{
    // The cast matters for bytes above 127: a negative char passed to isxdigit is undefined
    // behaviour.
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return !s.empty();
}

// Selects by the end of a key ID if the selector is "0x" plus hex digits, otherwise by text within
// a user ID, ignoring case. "0x" alone or "0xyz" is not a hex selector and is searched for as
// text.
std::vector<Key> Keyring::find(const std::string &selector, bool secretOnly) const
{
    std::vector<Key> all = keys(secretOnly);
    std::vector<Key> out;
    std::string hex;
    if (selector.size() > 2 && selector[0] == '0' && (selector[1] == 'x' || selector[1] == 'X') && isHex(selector.substr(2)))
        hex = toLower(selector.substr(2));
    for (auto &k : all) {
        bool match = false;
        if (!hex.empty()) {
            std::string id = toLower(k.keyId);
            // Compares the tail: for "0x89ABCDEF" and the ID "0123456789ABCDEF" the comparison
            // starts at 16 - 8 = 8 and matches. The size test comes first, as a selector longer
            // than the ID would make the subtraction wrap.
            match = id.size() >= hex.size() && id.compare(id.size() - hex.size(), hex.size(), hex) == 0;
            // A subkey's ID selects its primary key too.
            size_t n = 0;
            rnp_key_get_subkey_count(k.handle.get(), &n);
            for (size_t i = 0; i < n && !match; ++i) {
                KeyHandle sub;
                if (rnp_key_get_subkey_at(k.handle.get(), i, sub.out()) != RNP_SUCCESS)
                    continue;
                RnpString sid;
                rnp_key_get_keyid(sub.get(), sid.out());
                std::string s = toLower(sid.str());
                match = s.size() >= hex.size() && s.compare(s.size() - hex.size(), hex.size(), hex) == 0;
            }
        } else {
            for (const auto &u : k.uids)
                match = match || containsNoCase(u, selector);
        }
        if (match)
            out.push_back(std::move(k));
    }
    return out;
}

// Finds a key by ID and, when the ID is a subkey's, returns its primary key instead.
std::optional<Key> Keyring::keyById(const std::string &keyId) const
{
    KeyHandle h;
    if (rnp_locate_key(ffi_, "keyid", keyId.c_str(), h.out()) != RNP_SUCCESS || !h)
        return std::nullopt;
    // Starts as true, so if the query fails the key that was found is used as it is.
    bool primary = true;
    rnp_key_is_primary(h.get(), &primary);
    if (!primary) {
        RnpString pg;
        if (rnp_key_get_primary_grip(h.get(), pg.out()) == RNP_SUCCESS && pg.get()) {
            KeyHandle p;
            // `h` is replaced only once the primary key has been located; otherwise the subkey
            // itself is described and returned.
            if (rnp_locate_key(ffi_, "grip", pg.get(), p.out()) == RNP_SUCCESS && p)
                h = std::move(p);
        }
    }
    Key k = describe(h.get());
    k.handle = std::move(h);
    return k;
}

} // namespace pgp

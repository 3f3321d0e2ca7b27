/*
 * Works out what an import changed on one key by comparing it with a snapshot, then reports and
 * counts the difference. keyParts takes the snapshot and has to run before the import; mergeKey
 * runs after it and treats a signature packet missing from the snapshot as new. Bad signatures are
 * removed first, and the key is then described again, so user IDs and subkeys that went with them
 * are not listed as added. Both functions walk signatures through forEachKeySignature and export
 * through the same helpers, which makes before and after comparable byte for byte.
 */
#include "keymerge.h"

#include "util.h"

#include <map>
#include <vector>

namespace pgp {

namespace {

enum class Place { Key, Uid, Subkey };

// "0123456789ABCDEF" gives "89ABCDEF"; an ID of eight characters or fewer comes back whole.
std::string lastEight(const std::string &id) { return id.size() > 8 ? id.substr(id.size() - 8) : id; }

std::string fingerprintOf(rnp_key_handle_t h)
{
    RnpString s;
    rnp_key_get_fprint(h, s.out());
    return s.str();
}

bool hasSecret(rnp_key_handle_t h)
{
    bool s = false;
    rnp_key_have_secret(h, &s);
    return s;
}

// Returns handles collected up front, so a caller can remove a subkey from the ring while looping
// over the result, as mergeKey does. If the count can't be read, n stays 0 and the list is empty.
std::vector<KeyHandle> subkeysOf(rnp_key_handle_t primary)
{
    std::vector<KeyHandle> out;
    size_t n = 0;
    rnp_key_get_subkey_count(primary, &n);
    for (size_t i = 0; i < n; ++i) {
        KeyHandle sub;
        if (rnp_key_get_subkey_at(primary, i, sub.out()) == RNP_SUCCESS)
            out.push_back(std::move(sub));
    }
    return out;
}

// Calls visit(owner, place, name, sig) for every signature of a key: those on
// the primary key itself (direct, revocation), on each user ID (name: the user
// ID) and on each subkey (name: its fingerprint). The owner is the key handle
// a signature is removed through.
template <class Visit>
void forEachKeySignature(rnp_key_handle_t primary, Visit &&visit)
{
    auto keySigs = [&](rnp_key_handle_t k, Place place, const std::string &name) {
        size_t n = 0;
        rnp_key_get_signature_count(k, &n);
        for (size_t i = 0; i < n; ++i) {
            // A new handle per turn, passed on by non-const reference: a visitor may move it out
            // and keep it after the walk.
            SignatureHandle sig;
            if (rnp_key_get_signature_at(k, i, sig.out()) == RNP_SUCCESS)
                visit(k, place, name, sig);
        }
    };
    keySigs(primary, Place::Key, std::string());
    forEachUid(primary, [&](size_t i, rnp_uid_handle_t uh) {
        RnpString uid;
        rnp_key_get_uid_at(primary, i, uid.out());
        std::string name = uid.str();
        forEachSignature(uh, [&](SignatureHandle &sig) { visit(primary, Place::Uid, name, sig); });
    });
    for (auto &sub : subkeysOf(primary))
        keySigs(sub.get(), Place::Subkey, fingerprintOf(sub.get()));
}

std::string exported(rnp_key_handle_t primary, uint32_t flags)
{
    rnp_output_t out = nullptr;
    if (rnp_output_to_memory(&out, 0) != RNP_SUCCESS)
        return {};
    std::string bytes;
    uint8_t *buf = nullptr;
    size_t len = 0;
    // The last argument, false, leaves the buffer owned by `out`, so the bytes are copied before
    // the output is destroyed. A failed export gives an empty string.
    if (rnp_key_export(primary, out, flags | RNP_KEY_EXPORT_SUBKEYS) == RNP_SUCCESS &&
        rnp_output_memory_get_buf(out, &buf, &len, false) == RNP_SUCCESS)
        bytes.assign(reinterpret_cast<char *>(buf), len);
    rnp_output_destroy(out);
    return bytes;
}

std::string secretExport(rnp_key_handle_t primary)
{
    // Without a secret part the result is empty, so a key that gains one goes from empty to some
    // bytes and mergeKey sees the change.
    return hasSecret(primary) ? exported(primary, RNP_KEY_EXPORT_SECRET) : std::string();
}

std::string sigType(rnp_signature_handle_t sig)
{
    RnpString t;
    rnp_signature_get_type(sig, t.out());
    return t.str();
}

bool isRevocation(const std::string &type) { return type.find("revocation") != std::string::npos; }

// A new signature, with what the report and the removal need once its handle is gone.
struct Fresh {
    Place place;
    std::string name;    // user ID or subkey fingerprint
    std::string type;
    std::string signer;  // key ID, 16 hex
    // Set when the signature is bad although its signer is valid; mergeKey then removes it and
    // reports it as bad.
    bool refused = false;
};

// The exact types are tested before the place, because subkey signatures need the subkey's ID in
// the text. What matches neither a type nor a user ID ends as "key signature".
std::string describeSig(const Fresh &f, const std::string &subkeyId)
{
    if (f.type == "key revocation")
        return "key revocation certificate";
    if (f.type == "subkey revocation")
        return "revocation certificate for subkey " + subkeyId;
    if (f.type == "subkey binding")
        return "binding signature for subkey " + subkeyId;
    if (f.place == Place::Uid)
        return std::string(isRevocation(f.type) ? "signature revocation" : "signature") + " on user ID \"" + f.name + "\"";
    return "key signature";
}

} // namespace

KeyParts keyParts(const Keyring &ring, rnp_key_handle_t primary)
{
    KeyParts p;
    std::string fpr = fingerprintOf(primary);
    p.onPublicRing = ring.inPublicRing(fpr);
    if (hasSecret(primary))
        p.secretParts.insert(fpr);
    for (auto &sub : subkeysOf(primary)) {
        std::string f = fingerprintOf(sub.get());
        p.subkeys.insert(f);
        if (hasSecret(sub.get()))
            p.secretParts.insert(f);
    }
    forEachUid(primary, [&](size_t i, rnp_uid_handle_t) {
        RnpString uid;
        rnp_key_get_uid_at(primary, i, uid.out());
        p.uids.insert(uid.str());
    });
    // The raw packet bytes serve as a signature's identity, so mergeKey can recognise an old one
    // wherever it now stands in the list.
    forEachKeySignature(primary, [&](rnp_key_handle_t, Place, const std::string &, SignatureHandle &sig) {
        p.sigs.insert(rawSignature(sig.get()));
    });
    p.publicBytes = exported(primary, RNP_KEY_EXPORT_PUBLIC);
    p.secretBytes = secretExport(primary);
    return p;
}

MergeResult mergeKey(Keyring &ring, rnp_key_handle_t primary, const KeyParts &before, MergeCounts &counts)
{
    MergeResult res;
    Key key = ring.describe(primary);
    std::vector<Fresh> fresh;
    // Filled before anything is removed: the report on a refused binding signature still needs the
    // ID of a subkey that may be gone by then.
    std::map<std::string, std::string> subkeyIds; // fingerprint -> 8-digit key ID
    for (auto &sub : subkeysOf(primary)) {
        Key s = ring.describe(sub.get());
        subkeyIds[s.fpr] = s.shortId;
    }

    // New signatures that do not verify come off again. A bad signature by a
    // key that is itself not valid now (revoked, expired) says nothing of the
    // signature, and is kept as PGP kept unchecked ones.
    struct Pending {
        SignatureHandle sig;
        std::string owner; // fingerprint of the subkey it sits on; empty: the primary key
    };
    std::vector<Pending> bad;
    forEachKeySignature(primary, [&](rnp_key_handle_t, Place place, const std::string &name, SignatureHandle &sig) {
        if (before.sigs.count(rawSignature(sig.get())))
            return;
        Fresh f{place, name, sigType(sig.get()), {}};
        RnpString signer;
        rnp_signature_get_keyid(sig.get(), signer.out());
        f.signer = signer.str();
        // Just this one result can lead to refusal. With any other, success or error, the
        // signature stays and is counted.
        if (rnp_signature_is_valid(sig.get(), 0) == RNP_ERROR_SIGNATURE_INVALID) {
            // A signature by the primary key itself skips the validity lookup, so a bad
            // self-signature is refused even when the key is revoked or expired.
            bool signerValid = toLower(f.signer) == toLower(key.keyId);
            if (!signerValid) {
                KeyHandle sk;
                // If the signer can't be found, signerValid stays false and the signature is kept.
                if (rnp_signature_get_signer(sig.get(), sk.out()) == RNP_SUCCESS && sk)
                    rnp_key_is_valid(sk.get(), &signerValid);
            }
            f.refused = signerValid;
            // `sig` is empty after the move. The Fresh entry is recorded either way, as the report
            // needs it for refused signatures too.
            if (f.refused)
                bad.push_back({std::move(sig), place == Place::Subkey ? name : std::string()});
        }
        fresh.push_back(std::move(f));
    });
    // Removed only now: removing shifts the lists being walked.
    for (auto &b : bad) {
        KeyHandle owner;
        // The subkey handles of the walk are gone by now, so the owner is looked up again by
        // fingerprint. Signatures on the primary key and on its user IDs go through `primary`.
        if (!b.owner.empty())
            rnp_locate_key(ring.ffi(), "fingerprint", b.owner.c_str(), owner.out());
        rnp_signature_remove(owner ? owner.get() : primary, b.sig.get());
    }
    bad.clear();

    // A new user ID or subkey whose only signatures were refused goes with them.
    std::set<std::string> refusedOwners, keptOwners;
    for (const auto &f : fresh)
        (f.refused ? refusedOwners : keptOwners).insert(f.name);
    // With two new signatures on a new user ID, one refused and one kept, the name is in both sets
    // and the user ID stays. It also stays if it came with no new signature, being in neither set.
    auto droppedWhole = [&](const std::string &name, bool isNew) {
        return isNew && refusedOwners.count(name) && !keptOwners.count(name);
    };
    // Walks from the last index down, so a removal doesn't shift the entries still to be visited;
    // three user IDs are visited as 2, 1, 0.
    for (size_t i = key.uids.size(); i-- > 0;) {
        if (!droppedWhole(key.uids[i], !before.uids.count(key.uids[i])))
            continue;
        UidHandle uh;
        if (rnp_key_get_uid_handle_at(primary, i, uh.out()) == RNP_SUCCESS)
            rnp_uid_remove(primary, uh.get());
    }
    for (auto &sub : subkeysOf(primary)) {
        std::string f = fingerprintOf(sub.get());
        if (droppedWhole(f, !before.subkeys.count(f)))
            rnp_key_remove(sub.get(), RNP_KEY_REMOVE_PUBLIC | RNP_KEY_REMOVE_SECRET);
    }

    Key now = ring.describe(primary);
    std::set<std::string> newUids, newSubkeys;
    // The insert result keeps a user ID that appears twice on the key from being counted twice.
    for (const auto &u : now.uids)
        if (!before.uids.count(u) && newUids.insert(u).second) {
            ++counts.uids;
            res.added += "  New user ID: \"" + u + "\"\n";
        }
    for (auto &sub : subkeysOf(primary)) {
        Key s = ring.describe(sub.get());
        // A new subkey that arrives with its secret part is counted once, as new; the second
        // branch is for a known subkey that has gained its secret part.
        if (!before.subkeys.count(s.fpr)) {
            newSubkeys.insert(s.fpr);
            ++counts.keys;
            res.added += "  New subkey: " + keySummary(s) + "\n";
        } else if (s.secret && !before.secretParts.count(s.fpr)) {
            ++counts.keys;
            res.added += "  New secret subkey: " + keySummary(s) + "\n";
        }
    }
    if (now.secret && !before.secretParts.count(now.fpr)) {
        ++counts.keys;
        res.added += "  New secret key: " + keySummary(now) + "\n";
    }
    for (const auto &f : fresh) {
        // For a name that is not a subkey the lookup yields an empty string, which describeSig
        // doesn't use for user ID signatures.
        std::string what = describeSig(f, subkeyIds[f.name]);
        if (f.refused) {
            ++counts.refused;
            res.refused += "Bad " + what + " from key ID " + lastEight(f.signer) + ", not added.\n";
            continue;
        }
        // The signatures a new user ID or subkey came with are part of it.
        if ((f.place == Place::Uid && newUids.count(f.name)) || (f.place == Place::Subkey && newSubkeys.count(f.name)))
            continue;
        if (isRevocation(f.type))
            ++counts.revocations;
        else
            ++counts.sigs;
        res.added += "  New " + what + " from key ID " + lastEight(f.signer) + "\n";
    }
    // Exported after the removals, so the comparison is with the key as it now stands, not as it
    // was imported.
    res.publicChanged = exported(primary, RNP_KEY_EXPORT_PUBLIC) != before.publicBytes;
    res.secretChanged = secretExport(primary) != before.secretBytes;
    return res;
}

} // namespace pgp

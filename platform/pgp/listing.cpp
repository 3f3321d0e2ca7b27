/*
 * Prints the keys of one ring as text, with optional signatures, fingerprints and a table of trust
 * and validity. cmdKeyList() works out from the operands which ring and which user ID are meant
 * and loads the ring; listKeys() does the selecting and formatting. In between, buildTrustView()
 * copies the key data into KeyView values and spreads validity outward from our own keys through
 * certifications. That calculation needs the whole ring, so the search text is applied after it.
 * Output is gathered in one string and shown at the end.
 */
#include "listing.h"

#include "engine.h"
#include "util.h"

#include <cstdio>

namespace pgp {

const char *validityWord(Validity v)
{
    switch (v) {
    case Validity::Complete: return "complete";
    case Validity::Marginal: return "marginal";
    default: return "undefined";
    }
}

// The prefix is 30 columns wide for a key of up to 4 digits of bits: 4 + 1 + 4 + 1 + 8 + 1 + 10 +
// 1. listKeys() indents further user IDs by the same 30. The user ID is appended outside buf, so
// its length is not limited by the buffer.
std::string keyLine(const std::string &type, const Key &k, const std::string &uid)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%-4s %4u/%s %s ", type.c_str(), k.bits, k.shortId.c_str(), pgpDate(k.created).c_str());
    return buf + uid;
}

std::string fingerprintLine(const std::string &fpr)
{
    std::string s = "          Key fingerprint =  ";
    // 40 hex digits come out as ten groups of four; the test on i keeps a space from going before
    // the first.
    for (std::size_t i = 0; i < fpr.size(); i += 4) {
        if (i)
            s += ' ';
        s += fpr.substr(i, 4);
    }
    return s;
}

// Works in two phases: first a view per key with its certifications, then repeated passes that
// raise validity. The second phase needs all views in place, because a signer may come later in
// the ring than the key it certified.
std::vector<KeyView> buildTrustView(Keyring &ring, const TrustParams &params, bool secretRing)
{
    std::vector<KeyView> views;
    for (auto &k : ring.keys(secretRing)) {
        KeyView v;
        TrustEntry te = ring.trust().get(k.fpr);
        // Holding the secret key makes a key our own, whatever the trust file says about it.
        v.owner = k.secret ? Trust::Ultimate : te.trust;
        v.disabled = te.disabled;
        forEachUid(k.handle.get(), [&](size_t i, rnp_uid_handle_t uh) {
            UidInfo ui;
            ui.uid = i < k.uids.size() ? k.uids[i] : std::string();
            forEachSignature(uh, [&](const SignatureHandle &sh) {
                RnpString type;
                rnp_signature_get_type(sh.get(), type.out());
                std::string t = type.str();
                if (t.rfind("certification", 0) == 0) {
                    Certification c;
                    RnpString id;
                    rnp_signature_get_keyid(sh.get(), id.out());
                    c.signerId = id.str();
                    rnp_signature_get_creation(sh.get(), &c.created);
                    // Anything but success counts as not valid, which takes in a signature that
                    // can't be checked because the signer's key isn't loaded.
                    c.valid = rnp_signature_is_valid(sh.get(), 0) == RNP_SUCCESS;
                    // Marked so that the validity passes can leave it out: a key must not vouch
                    // for itself.
                    c.self = toLower(c.signerId) == toLower(k.keyId);
                    ui.certs.push_back(c);
                }
            });
            v.uids.push_back(std::move(ui));
        });
        // Has to follow the visits above, which still use the handle and key ID inside k.
        v.key = std::move(k);
        views.push_back(std::move(v));
    }

    // Validity, level by level from our own keys: a key introduces others only
    // while its distance from us is below the certification depth.
    std::map<std::string, int> depth; // key ID (upper) -> level, for completely valid keys
    // Our own keys are the starting points at level 0, and their user IDs are complete without any
    // certification.
    for (auto &v : views)
        if (v.owner == Trust::Ultimate) {
            depth[v.key.keyId] = 0;
            for (auto &u : v.uids)
                u.validity = Validity::Complete;
        }
    std::map<std::string, const KeyView *> byId;
    // The map holds addresses of elements, so views must not grow or be reordered from here on.
    for (const auto &v : views)
        byId[v.key.keyId] = &v;
    // A setting of 0 or less becomes 1. With 0, the threshold test below would come out true for a
    // user ID that nobody has certified.
    const int cn = std::max(1, params.completesNeeded), mn = std::max(1, params.marginalsNeeded);
    // Level 0: keys certified by our own keys; each further level adds one
    // introducer between us and the key, up to the certification depth.
    for (int level = 0; level <= std::max(0, params.certDepth); ++level) {
        bool changed = false;
        for (auto &v : views) {
            if (v.owner == Trust::Ultimate)
                continue;
            bool keyComplete = false;
            for (auto &u : v.uids) {
                int completes = 0, marginals = 0;
                for (const auto &c : u.certs) {
                    if (!c.valid || c.self)
                        continue;
                    auto d = depth.find(c.signerId);
                    // A key completed in this pass has depth level + 1 and is held back until the
                    // next one, so the order of keys in the ring doesn't affect the result.
                    if (d == depth.end() || d->second > level)
                        continue;
                    const KeyView *s = byId[c.signerId];
                    // A disabled key introduces nobody, not even when it is one of our own.
                    if (!s || s->disabled)
                        continue;
                    // A valid signer key is not enough; its owner must be trusted as an
                    // introducer. Other trust values add to neither count.
                    if (s->owner == Trust::Ultimate || s->owner == Trust::Complete)
                        ++completes;
                    else if (s->owner == Trust::Marginal)
                        ++marginals;
                }
                Validity nv = Validity::Undefined;
                // Tests completes/cn + marginals/mn >= 1 without fractions. With cn 1 and mn 2,
                // one complete signer gives 2 >= 2 and two marginal ones give 2 >= 2, while a
                // single marginal one gives 1 and leaves the user ID marginal.
                if (completes * mn + marginals * cn >= cn * mn)
                    nv = Validity::Complete;
                else if (completes + marginals > 0)
                    nv = Validity::Marginal;
                // Validity can only rise, which keeps the passes from undoing each other. This
                // relies on the enumerators being ordered Undefined, Marginal, Complete.
                if (nv > u.validity) {
                    u.validity = nv;
                    changed = true;
                }
                keyComplete = keyComplete || u.validity == Validity::Complete;
            }
            // One complete user ID is enough to make the key a possible introducer. The first
            // level recorded stays, and that is the shortest distance from us.
            if (keyComplete && !depth.count(v.key.keyId)) {
                depth[v.key.keyId] = level + 1;
                changed = true;
            }
        }
        // New introducers for the next pass are entered only together with changed, so a pass
        // without changes means later ones would find nothing either.
        if (!changed)
            break;
    }
    return views;
}

static int listKeys(Context &c, Keyring &ring, const std::string &ringDisplay, const std::string &userid, bool secretRing);

int cmdKeyList(Context &c)
{
    std::vector<std::string> ops = c.opt.operands;
    std::string userid, ringPath = c.pubPath, ringDisplay = c.pubDisplay;
    // A single operand is taken as a ring only if it has an extension and the file exists;
    // otherwise it is a user ID to look for. With two operands the first is the user ID and the
    // second the ring.
    if (ops.size() == 1 && hasExtension(nativePath(ops[0])) && fileExists(c.resolveKeyring(ops[0]))) {
        ringPath = c.resolveKeyring(ops[0]);
        ringDisplay = ops[0];
    } else {
        if (!ops.empty())
            userid = ops[0];
        if (ops.size() > 1) {
            ringPath = c.resolveKeyring(ops[1]);
            ringDisplay = ops[1];
            if (!fileExists(ringPath)) {
                c.con.print("\nCan't open key ring file '" + ops[1] + "'\n");
                return ExitError;
            }
        }
    }
    const bool secretRing = ringPath == c.secPath;
    Keyring ring;
    // The secret ring is read for "sec" lines and to know our own keys.
    bool ok = secretRing ? ring.load(std::string(), c.secPath)
                         : ring.load(ringPath, ringPath == c.pubPath ? c.secPath : std::string());
    if (!ok && !secretRing && ringPath == c.pubPath) {
        // A damaged secret ring does not hide the public keys.
        std::string why = ring.error();
        // The first load may have left ring half filled, so the retry uses a fresh context. If the
        // public ring is the damaged one, this load fails as well and the first error is reported
        // below.
        Keyring pubOnly;
        if (pubOnly.load(ringPath, std::string())) {
            c.con.print("\n" + why + "\n");
            return listKeys(c, pubOnly, ringDisplay, userid, false);
        }
    }
    if (!ok) {
        c.con.print("\n" + ring.error() + "\n");
        return ExitError;
    }
    return listKeys(c, ring, ringDisplay, userid, secretRing);
}

static int listKeys(Context &c, Keyring &ring, const std::string &ringDisplay, const std::string &userid, bool secretRing)
{
    const std::string &k = c.opt.keyLetters;
    // The letters are compared as a whole: vvc shows both signatures and fingerprints, vc
    // fingerprints alone, and c signatures with their check marks.
    const bool sigs = k == "vv" || k == "c" || k == "vvc";
    const bool fingerprints = k == "vc" || k == "vvc";
    const bool check = k == "c";
    // The secret ring was loaded without a public path, so its trust file is still unread.
    // buildTrustView() needs the disabled flags from it.
    if (secretRing)
        ring.trust().load(trustPathFor(c.pubPath));

    TrustParams tp;
    tp.completesNeeded = static_cast<int>(c.cfg.number("completes_needed", 1));
    tp.marginalsNeeded = static_cast<int>(c.cfg.number("marginals_needed", 2));
    tp.certDepth = static_cast<int>(c.cfg.number("cert_depth", 4));
    auto views = buildTrustView(ring, tp, secretRing);

    std::string text = "\nKey ring: '" + ringDisplay + "'";
    text += "\nType bits/keyID    Date       User ID\n";
    // Points into views, which is not modified after this.
    std::vector<const KeyView *> shown;
    std::string wanted = userid;
    std::string hex;
    if (wanted.size() > 2 && wanted[0] == '0' && (wanted[1] == 'x' || wanted[1] == 'X'))
        hex = toLower(wanted.substr(2));
    for (const auto &v : views) {
        if (!wanted.empty()) {
            bool m = false;
            if (!hex.empty()) {
                std::string id = toLower(v.key.keyId);
                m = id.size() >= hex.size() && id.compare(id.size() - hex.size(), hex.size(), hex) == 0;
            }
            // Unlike Keyring::find(), a search that starts with 0x is also tried as user ID text.
            for (const auto &u : v.key.uids)
                m = m || containsNoCase(u, wanted);
            if (!m)
                continue;
        }
        shown.push_back(&v);
        std::string type = secretRing ? "sec" : (v.disabled ? "pub@" : "pub");
        std::vector<std::string> lines;
        const auto &uids = v.uids;
        // For a revoked key this notice takes the place of the first user ID on the key line, and
        // the user IDs all follow as indented lines.
        if (v.key.revoked) {
            text += keyLine(type, v.key, "*** KEY REVOKED ***") + "\n";
            if (fingerprints)
                text += fingerprintLine(v.key.fpr) + "\n";
        }
        for (std::size_t i = 0; i < uids.size(); ++i) {
            if (i == 0 && !v.key.revoked) {
                text += keyLine(type, v.key, uids[i].uid) + "\n";
                if (fingerprints)
                    text += fingerprintLine(v.key.fpr) + "\n";
            } else {
                text += std::string(30, ' ') + uids[i].uid + "\n";
            }
            if (!sigs)
                continue;
            for (const auto &cert : uids[i].certs) {
                std::string sid = cert.signerId.size() >= 8 ? cert.signerId.substr(cert.signerId.size() - 8) : cert.signerId;
                std::string name = "(Unknown signator, can't be checked)";
                // Searches all views, not just the matching ones, so a signer outside the
                // selection still gets its name.
                for (const auto &w : views)
                    if (w.key.keyId == cert.signerId)
                        name = w.key.uids.empty() ? std::string() : w.key.uids.front();
                bool known = name.rfind("(Unknown", 0) != 0;
                // Marks appear in check mode alone: ! for a signature that verified, * for one
                // that did not though its signer is known, and ? for an unknown signer.
                std::string mark = check ? (known ? (cert.valid ? "sig!" : "sig*") : "sig?") : "sig";
                char buf[64];
                // 4 + 6 + 8 + 1 + 10 + 1 is again 30 columns, which puts the signer's name right
                // under the user IDs.
                std::snprintf(buf, sizeof buf, "%-4s      %s %s ", mark.c_str(), sid.c_str(), pgpDate(cert.created).c_str());
                text += buf + name + "\n";
            }
        }
        // The key line is normally printed along with the first user ID, so a key without one
        // would be counted below but not shown.
        if (uids.empty()) {
            text += keyLine(type, v.key, "") + "\n";
            if (fingerprints)
                text += fingerprintLine(v.key.fpr) + "\n";
        }
    }
    std::size_t n = shown.size();
    text += std::to_string(n) + (n == 1 ? " matching key found.\n" : " matching keys found.\n");

    if (check && n > 0) {
        text += "\n  KeyID    Trust     Validity  User ID\n";
        char buf[128];
        for (const KeyView *v : shown) {
            for (std::size_t i = 0; i < v->uids.size(); ++i) {
                const auto &u = v->uids[i];
                // Owner trust belongs to the key and validity to the user ID, so later rows leave
                // key ID and trust blank. Both formats are 31 columns wide.
                if (i == 0)
                    std::snprintf(buf, sizeof buf, "%c %s %-9s %-9s ", v->key.secret ? '*' : ' ', v->key.shortId.c_str(),
                                  trustWord(v->owner), validityWord(u.validity));
                else
                    std::snprintf(buf, sizeof buf, "  %8s %-9s %-9s ", "", "", validityWord(u.validity));
                text += buf + u.uid + "\n";
                for (const auto &cert : u.certs) {
                    const KeyView *s = nullptr;
                    for (const auto &w : views)
                        if (w.key.keyId == cert.signerId)
                            s = &w;
                    if (s) {
                        // Shows the signer's owner trust, the value that decided whether this
                        // certification could count as complete or marginal.
                        std::snprintf(buf, sizeof buf, "c          %-9s %-9s ", trustWord(s->owner), "");
                        text += buf + (s->key.uids.empty() ? std::string() : s->key.uids.front()) + "\n";
                    } else {
                        std::string sid = cert.signerId.size() >= 8 ? cert.signerId.substr(cert.signerId.size() - 8) : cert.signerId;
                        text += "c                              (KeyID: " + sid + ")\n";
                    }
                }
            }
        }
    }
    if (c.opt.more)
        c.con.page(text, c.cfg.get("pager"));
    else
        c.con.out(text);
    // Finding nothing is an error only when something was asked for; listing an empty ring
    // succeeds.
    if (!userid.empty() && n == 0)
        return ExitError;
    return ExitOk;
}

} // namespace pgp

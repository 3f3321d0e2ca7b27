#include "listing.h"

#include "certcheck.h"
#include "engine.h"
#include "keyblocks.h"
#include "util.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <new>
#include <set>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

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

void computeValidity(std::vector<KeyView> &views, const TrustParams &params)
{
    // Validity, level by level from our own keys: a key introduces others only
    // while its distance from us is below the certification depth.
    std::map<std::string, int> depth; // key ID (upper) -> level, for completely valid keys
    for (auto &v : views)
        if (v.owner == Trust::Ultimate) {
            depth[v.key.keyId] = 0;
            for (auto &u : v.uids)
                u.validity = Validity::Complete;
        }
    std::map<std::string, const KeyView *> byId;
    for (const auto &v : views)
        byId[v.key.keyId] = &v;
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
                    if (d == depth.end() || d->second > level)
                        continue;
                    const KeyView *s = byId[c.signerId];
                    if (!s || s->disabled)
                        continue;
                    if (s->owner == Trust::Ultimate || s->owner == Trust::Complete)
                        ++completes;
                    else if (s->owner == Trust::Marginal)
                        ++marginals;
                }
                Validity nv = Validity::Undefined;
                if (completes * mn + marginals * cn >= cn * mn)
                    nv = Validity::Complete;
                else if (completes + marginals > 0)
                    nv = Validity::Marginal;
                if (nv > u.validity) {
                    u.validity = nv;
                    changed = true;
                }
                keyComplete = keyComplete || u.validity == Validity::Complete;
            }
            if (keyComplete && !depth.count(v.key.keyId)) {
                depth[v.key.keyId] = level + 1;
                changed = true;
            }
        }
        if (!changed)
            break;
    }
}

std::vector<KeyView> buildTrustView(Keyring &ring, const TrustParams &params, bool secretRing)
{
    std::vector<KeyView> views;
    for (auto &k : ring.keys(secretRing)) {
        KeyView v;
        TrustEntry te = ring.trust().get(k.fpr);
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
                    c.valid = rnp_signature_is_valid(sh.get(), 0) == RNP_SUCCESS;
                    c.self = toLower(c.signerId) == toLower(k.keyId);
                    ui.certs.push_back(c);
                }
            });
            v.uids.push_back(std::move(ui));
        });
        v.key = std::move(k);
        views.push_back(std::move(v));
    }

    computeValidity(views, params);
    return views;
}

// Loads the chosen transferable keys into a scratch ring of librnp's.
static bool loadBlocks(Keyring &scratch, const std::vector<KeyBlock> &blocks, const std::vector<bool> &which)
{
    std::string data;
    for (std::size_t i = 0; i < blocks.size(); ++i)
        if (which[i])
            data.append(blocks[i].raw);
    rnp_input_t in = nullptr;
    if (rnp_input_from_memory(&in, reinterpret_cast<const uint8_t *>(data.data()), data.size(), false) != RNP_SUCCESS)
        return false;
    rnp_result_t r = rnp_load_keys(scratch.ffi(), "GPG", in, RNP_LOAD_SAVE_PUBLIC_KEYS);
    rnp_input_destroy(in);
    return r == RNP_SUCCESS;
}

namespace {

// One certification of the ring by a key on it: where it stands and what it came to.
struct CertTask {
    std::size_t key, uid, sig, signer;
    Certification *cert;
    CertResult result;
};

// The checks are independent, and on a large ring they are most of -kc's time:
// they run side by side, each thread with a checker of its own. A check that
// fails for want of memory is left to librnp.
void checkCertifications(const std::vector<KeyBlock> &blocks, const std::vector<uint32_t> &expiry, uint32_t now,
                         std::vector<CertTask> &tasks)
{
    constexpr std::size_t kPerThread = 256; // below this a thread costs more than it saves
    constexpr unsigned kMaxThreads = 8;
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        CertChecker checker;
        constexpr std::size_t kRun = 32;
        for (std::size_t start; (start = next.fetch_add(kRun)) < tasks.size();) {
            for (std::size_t t = start; t < std::min(tasks.size(), start + kRun); ++t) {
                CertTask &c = tasks[t];
                const KeyBlock &b = blocks[c.key];
                try {
                    c.result = checker.check(b.key, b.uids[c.uid].body, b.uids[c.uid].sigs[c.sig],
                                             blocks[c.signer].key, expiry[c.signer], now);
                } catch (const std::bad_alloc &) {
                    c.result = CertResult::Unsure;
                }
            }
        }
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const auto threads = static_cast<unsigned>(
        std::min<std::size_t>({cores, kMaxThreads, tasks.size() / kPerThread + 1}));
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < threads; ++i) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error &) {
            break; // no more threads: this one does the rest
        }
    }
    work();
    for (std::thread &t : helpers)
        t.join();
}

} // namespace

// The keys of a keyring file through the quick reader: the packets as they
// stand, and librnp asked only about the few keys whose state the listing
// needs: those that carry a revocation (is it valid?) and, for -kc, signers
// whose keys expire (when?). Each certification by a key on the ring is then
// checked once, by our own RSA check or, for other algorithms, by librnp
// reading just the keys concerned. nullopt when librnp has to read the whole
// ring (the reader did not take it, or a signer it cannot name as librnp would).
std::optional<std::vector<KeyView>> quickTrustView(std::string_view data, const std::set<std::string> &secretFprs,
                                                   const TrustFile &trust, bool checkCerts)
{
    auto blocks = readKeyBlocks(data);
    if (!blocks)
        return std::nullopt;

    std::vector<KeyView> views;
    views.reserve(blocks->size());
    for (const auto &b : *blocks) {
        KeyView v;
        Key &k = v.key;
        k.fpr = hexUpper(b.key.fpr);
        k.keyId = hexUpper(b.key.keyId);
        k.shortId = k.keyId.substr(8);
        k.bits = b.key.bits;
        k.created = b.key.created;
        k.secret = secretFprs.count(k.fpr) != 0;
        k.publicPart = true;
        TrustEntry te = trust.get(k.fpr);
        v.owner = k.secret ? Trust::Ultimate : te.trust;
        v.disabled = te.disabled;
        for (const auto &u : b.uids) {
            // Shown up to a zero byte, as librnp hands user IDs out.
            k.uids.emplace_back(u.body.substr(0, u.body.find('\0')));
            UidInfo ui;
            ui.uid = k.uids.back();
            for (const auto &s : u.sigs) {
                if (!isCertification(s.type))
                    continue;
                Certification c;
                c.signerId = hexUpper(s.issuer);
                c.created = s.created;
                c.self = c.signerId == k.keyId;
                ui.certs.push_back(std::move(c));
            }
            v.uids.push_back(std::move(ui));
        }
        views.push_back(std::move(v));
    }

    // Signers by key ID; the last key of an ID names it, as in the listing.
    std::unordered_map<std::string, std::size_t> byId;
    std::vector<bool> ask(blocks->size());
    for (std::size_t i = 0; i < blocks->size(); ++i)
        ask[i] = (*blocks)[i].carriesRevocation;
    if (checkCerts) {
        std::unordered_set<std::string> ids;
        for (std::size_t i = 0; i < blocks->size(); ++i) {
            byId[views[i].key.keyId] = i;
            // librnp finds a signer by its ID among all keys: two keys of one
            // ID would be for it to tell apart.
            if (!ids.insert((*blocks)[i].key.keyId).second)
                return std::nullopt;
            for (const auto &sub : (*blocks)[i].subkeys)
                if (!ids.insert(sub.keyId).second)
                    return std::nullopt;
        }
        for (std::size_t i = 0; i < views.size(); ++i)
            for (const auto &u : views[i].uids)
                for (const auto &c : u.certs) {
                    auto s = byId.find(c.signerId);
                    if (s != byId.end() && s->second != i && (*blocks)[s->second].expiryDate)
                        ask[s->second] = true;
                }
        // A key's own revocations of its user IDs count its expiry too.
        for (std::size_t i = 0; i < blocks->size(); ++i)
            for (const auto &u : (*blocks)[i].uids)
                for (const auto &s : u.sigs)
                    if (s.type == 0x30 && (*blocks)[i].expiryDate)
                        ask[i] = true;
    }

    std::vector<uint32_t> expiry(blocks->size());
    if (std::find(ask.begin(), ask.end(), true) != ask.end()) {
        Keyring scratch;
        if (!loadBlocks(scratch, *blocks, ask))
            return std::nullopt;
        for (std::size_t i = 0; i < blocks->size(); ++i) {
            if (!ask[i])
                continue;
            KeyHandle h;
            if (rnp_locate_key(scratch.ffi(), "fingerprint", views[i].key.fpr.c_str(), h.out()) != RNP_SUCCESS || !h ||
                rnp_key_is_revoked(h.get(), &views[i].key.revoked) != RNP_SUCCESS ||
                rnp_key_get_expiration(h.get(), &expiry[i]) != RNP_SUCCESS)
                return std::nullopt;
        }
    }
    if (!checkCerts)
        return views;

    const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    std::vector<CertTask> tasks;
    for (std::size_t i = 0; i < blocks->size(); ++i) {
        const KeyBlock &b = (*blocks)[i];
        for (std::size_t u = 0; u < b.uids.size(); ++u) {
            auto cert = views[i].uids[u].certs.begin();
            for (std::size_t j = 0; j < b.uids[u].sigs.size(); ++j) {
                const KeySig &s = b.uids[u].sigs[j];
                if (!isCertification(s.type))
                    continue;
                auto signer = byId.find(cert->signerId);
                if (signer != byId.end()) {
                    const KeyBlock &sb = (*blocks)[signer->second];
                    // librnp would look for the key of the fingerprint the signature names.
                    if (!s.issuerFpr.empty() && s.issuerFpr != sb.key.fpr)
                        return std::nullopt;
                    tasks.push_back(CertTask{i, u, j, signer->second, &*cert, CertResult::Unsure});
                }
                ++cert;
            }
        }
    }
    checkCertifications(*blocks, expiry, now, tasks);
    struct Left {
        std::size_t key, uid, sig;
        Certification *cert;
    };
    std::vector<Left> left; // certifications for librnp to judge
    std::vector<bool> involved(blocks->size());
    for (const CertTask &t : tasks) {
        if (t.result == CertResult::Unsure) {
            left.push_back(Left{t.key, t.uid, t.sig, t.cert});
            involved[t.key] = involved[t.signer] = true;
        }
        t.cert->valid = t.result == CertResult::Good;
    }
    if (!left.empty()) {
        // Keys of other algorithms: librnp checks those signatures, reading
        // only the keys they concern.
        Keyring scratch;
        if (!loadBlocks(scratch, *blocks, involved))
            return std::nullopt;
        for (const Left &l : left) {
            KeyHandle h;
            UidHandle uid;
            SignatureHandle sig;
            if (rnp_locate_key(scratch.ffi(), "fingerprint", views[l.key].key.fpr.c_str(), h.out()) != RNP_SUCCESS || !h ||
                rnp_key_get_uid_handle_at(h.get(), l.uid, uid.out()) != RNP_SUCCESS ||
                rnp_uid_get_signature_at(uid.get(), l.sig, sig.out()) != RNP_SUCCESS)
                return std::nullopt;
            l.cert->valid = rnp_signature_is_valid(sig.get(), 0) == RNP_SUCCESS;
        }
    }
    return views;
}

namespace {

TrustParams trustParams(const Context &c)
{
    TrustParams tp;
    tp.completesNeeded = static_cast<int>(c.cfg.number("completes_needed", 1));
    tp.marginalsNeeded = static_cast<int>(c.cfg.number("marginals_needed", 2));
    tp.certDepth = static_cast<int>(c.cfg.number("cert_depth", 4));
    return tp;
}

int listKeys(Context &c, std::vector<KeyView> &views, const std::string &ringDisplay, const std::string &userid, bool secretRing);

// A public ring through the quick reader; nullopt when librnp has to read it.
std::optional<int> quickList(Context &c, const std::string &ringPath, const std::string &ringDisplay, const std::string &userid)
{
    struct stat st {};
    if (::stat(ringPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
        return std::nullopt;
    auto data = readFile(ringPath);
    if (!data)
        return std::nullopt;
    // Our own keys come from the secret ring (small), read by librnp as before;
    // a damaged one does not hide the public keys.
    std::set<std::string> secrets;
    std::string secretError;
    if (ringPath == c.pubPath) {
        Keyring sec;
        if (sec.load(std::string(), c.secPath)) {
            for (const auto &k : sec.keys(true))
                secrets.insert(k.fpr);
        } else {
            secretError = sec.error();
        }
    }
    TrustFile trust;
    trust.load(trustPathFor(ringPath));
    auto views = quickTrustView(*data, secrets, trust, c.opt.keyLetters == "c");
    if (!views)
        return std::nullopt;
    if (!secretError.empty())
        c.con.print("\n" + secretError + "\n");
    computeValidity(*views, trustParams(c));
    return listKeys(c, *views, ringDisplay, userid, false);
}

int listRing(Context &c, Keyring &ring, const std::string &ringDisplay, const std::string &userid, bool secretRing)
{
    if (secretRing)
        ring.trust().load(trustPathFor(c.pubPath));
    auto views = buildTrustView(ring, trustParams(c), secretRing);
    return listKeys(c, views, ringDisplay, userid, secretRing);
}

} // namespace

int cmdKeyList(Context &c)
{
    std::vector<std::string> ops = c.opt.operands;
    std::string userid, ringPath = c.pubPath, ringDisplay = c.pubDisplay;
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
    if (!secretRing)
        if (auto rc = quickList(c, ringPath, ringDisplay, userid))
            return *rc;
    Keyring ring;
    // The secret ring is read for "sec" lines and to know our own keys.
    bool ok = secretRing ? ring.load(std::string(), c.secPath)
                         : ring.load(ringPath, ringPath == c.pubPath ? c.secPath : std::string());
    if (!ok && !secretRing && ringPath == c.pubPath) {
        // A damaged secret ring does not hide the public keys.
        std::string why = ring.error();
        Keyring pubOnly;
        if (pubOnly.load(ringPath, std::string())) {
            c.con.print("\n" + why + "\n");
            return listRing(c, pubOnly, ringDisplay, userid, false);
        }
    }
    if (!ok) {
        c.con.print("\n" + ring.error() + "\n");
        return ExitError;
    }
    return listRing(c, ring, ringDisplay, userid, secretRing);
}

namespace {

int listKeys(Context &c, std::vector<KeyView> &views, const std::string &ringDisplay, const std::string &userid, bool secretRing)
{
    const std::string &k = c.opt.keyLetters;
    const bool sigs = k == "vv" || k == "c" || k == "vvc";
    const bool fingerprints = k == "vc" || k == "vvc";
    const bool check = k == "c";
    // Signers by key ID (the last key of an ID, as a walk over the ring would find).
    std::unordered_map<std::string, const KeyView *> byId;
    for (const auto &w : views)
        byId[w.key.keyId] = &w;
    auto signerOf = [&](const Certification &cert) -> const KeyView * {
        auto it = byId.find(cert.signerId);
        return it == byId.end() ? nullptr : it->second;
    };
    auto shortOf = [](const Certification &cert) {
        const std::string &id = cert.signerId;
        return id.size() >= 8 ? id.substr(id.size() - 8) : id;
    };

    std::string text = "\nKey ring: '" + ringDisplay + "'";
    text += "\nType bits/keyID    Date       User ID\n";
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
            for (const auto &u : v.key.uids)
                m = m || containsNoCase(u, wanted);
            if (!m)
                continue;
        }
        shown.push_back(&v);
        std::string type = secretRing ? "sec" : (v.disabled ? "pub@" : "pub");
        const auto &uids = v.uids;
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
                const KeyView *s = signerOf(cert);
                std::string name = !s ? "(Unknown signator, can't be checked)"
                                      : (s->key.uids.empty() ? std::string() : s->key.uids.front());
                bool known = name.rfind("(Unknown", 0) != 0;
                std::string mark = check ? (known ? (cert.valid ? "sig!" : "sig*") : "sig?") : "sig";
                char buf[64];
                std::snprintf(buf, sizeof buf, "%-4s      %s %s ", mark.c_str(), shortOf(cert).c_str(), pgpDate(cert.created).c_str());
                text += buf + name + "\n";
            }
        }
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
                if (i == 0)
                    std::snprintf(buf, sizeof buf, "%c %s %-9s %-9s ", v->key.secret ? '*' : ' ', v->key.shortId.c_str(),
                                  trustWord(v->owner), validityWord(u.validity));
                else
                    std::snprintf(buf, sizeof buf, "  %8s %-9s %-9s ", "", "", validityWord(u.validity));
                text += buf + u.uid + "\n";
                for (const auto &cert : u.certs) {
                    if (const KeyView *s = signerOf(cert)) {
                        std::snprintf(buf, sizeof buf, "c          %-9s %-9s ", trustWord(s->owner), "");
                        text += buf + (s->key.uids.empty() ? std::string() : s->key.uids.front()) + "\n";
                    } else {
                        text += "c                              (KeyID: " + shortOf(cert) + ")\n";
                    }
                }
            }
        }
    }
    if (c.opt.more)
        c.con.page(text, c.cfg.get("pager"));
    else
        c.con.out(text);
    if (!userid.empty() && n == 0)
        return ExitError;
    return ExitOk;
}

} // namespace

} // namespace pgp

// Key commands: -kg, -ka, -kx/-kxa, -kr, -kd, -krs, -ke, -ks.
#include "armor.h"
#include "crypt.h"
#include "keymerge.h"
#include "listing.h"
#include "packets.h"
#include "rsasign.h"
#include "util.h"

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <set>

namespace pgp {

namespace {

// Gives an empty string for a key without user IDs, so the prompts and listings below can put the
// result straight into their text without checking first.
std::string firstUid(const Key &k) { return k.uids.empty() ? std::string() : k.uids.front(); }

void showKey(Context &c, const Key &k)
{
    c.con.print("\nKey for user ID: " + firstUid(k) + "\n" + keySummary(k) + "\n");
}

// The ring named by a key command's optional keyring operand, or the default.
struct RingChoice {
    // An empty path carries meaning. With pub empty the command works on the secret ring alone,
    // and openTarget, cmdKeyExtract and cmdKeyRemove switch on that. With sec empty no secret ring
    // takes part and saveRings writes none. The display string is the name shown in messages,
    // spelled as the user typed it when an operand named the ring.
    std::string pub, sec, display;
};

// Turns the operand at operandIndex into one of three pairings, or into the default pair when
// there are too few operands. For "pgp -kx ann out" the index is 2 and there are two operands, so
// the default rings are used.
RingChoice ringFor(Context &c, std::size_t operandIndex)
{
    if (c.opt.operands.size() > operandIndex) {
        // The default rings are known by the file, not by how the operand spells it
        // (a bare name from inside the PGP directory, a DOS path, a link).
        std::string p = c.resolveKeyring(c.opt.operands[operandIndex]);
        // Naming the default secret ring leaves pub empty, which later makes the search look at
        // secret keys only and makes an extract export the secret key.
        if (sameFile(p, c.secPath))
            return {std::string(), c.secPath, c.opt.operands[operandIndex]};
        // The default public ring keeps its secret ring beside it, so naming it works like naming
        // no ring at all, apart from the name shown in messages.
        if (sameFile(p, c.pubPath))
            return {c.pubPath, c.secPath, c.opt.operands[operandIndex]};
        // Any other file is taken as a public ring standing alone. Nothing secret is read or
        // written for it.
        return {p, std::string(), c.opt.operands[operandIndex]};
    }
    return {c.pubPath, c.secPath, c.pubDisplay};
}

// Returns null after printing the ring's own error, so callers just leave with an error code and
// print nothing more.
std::unique_ptr<Keyring> loadRing(Context &c, const RingChoice &rc)
{
    auto ring = std::make_unique<Keyring>();
    if (!ring->load(rc.pub, rc.sec)) {
        c.con.print("\n" + ring->error() + "\n");
        return nullptr;
    }
    // A choice without a public ring still needs trust entries, so they are read from the trust
    // file that belongs to the default public ring. This has to follow load, which was given no
    // public path.
    if (rc.pub.empty())
        ring->trust().load(trustPathFor(c.pubPath));
    return ring;
}

// Writes the rings asked for and prints one error if a write failed. A ring whose path is empty is
// passed over and counts as success, so callers may ask for both rings whatever the RingChoice
// holds.
bool saveRings(Context &c, Keyring &ring, bool pub, bool sec)
{
    bool ok = true;
    // The save call stands to the left of "&& ok" so that it runs regardless of earlier results.
    // With the operands swapped, a failed public save would keep the secret ring from being
    // written at all.
    if (pub && !ring.pubPath().empty())
        ok = ring.savePublic() && ok;
    if (sec && !ring.secPath().empty())
        ok = ring.saveSecret() && ok;
    if (!ok)
        c.con.print("\n" + ring.error() + "\n");
    return ok;
}

// When the selector matches several keys the first one found is taken, without asking. The
// commands therefore show the key before they act on it. With secretOnly set the search is asked
// for secret keys alone.
std::optional<Key> findOne(Context &c, Keyring &ring, const std::string &selector, const std::string &ringDisplay,
                           bool secretOnly = false)
{
    auto found = ring.find(selector, secretOnly);
    if (found.empty()) {
        c.con.print("\nKey matching userid '" + selector + "' not found in file '" + ringDisplay + "'.\n");
        return std::nullopt;
    }
    return std::move(found.front());
}

// The ring a key command opened and the key its user ID operand named.
struct KeyTarget {
    // The member order matters. Members are destroyed in reverse, so the key and its librnp handle
    // are released before the ring they were found in. Commands bind these by reference and must
    // keep the KeyTarget alive while they use them.
    RingChoice rc;
    std::unique_ptr<Keyring> ring;
    Key key;
};

// Decides whether the heading appears when the key is not found: BeforeSearch prints it ahead of
// the "not found" message, while AfterSearch prints it only once there is a key to work on.
enum class Heading { BeforeSearch, AfterSearch };

// The common start of a key command: the usage line when the user ID is missing,
// the ring (named by the operand at ringOperand, else the default), the heading,
// and the key, shown. Nothing when a step failed; that step has said why.
std::optional<KeyTarget> openTarget(Context &c, const std::string &usage, std::optional<std::size_t> ringOperand,
                                    const std::function<std::string(const RingChoice &)> &heading = {},
                                    Heading when = Heading::BeforeSearch)
{
    const auto &ops = c.opt.operands;
    if (ops.empty()) {
        c.con.print("\nUsage: " + usage + "\n");
        return std::nullopt;
    }
    // Without a ringOperand the command has no keyring argument, so extra operands are ignored and
    // the default pair is used.
    RingChoice rc = ringOperand ? ringFor(c, *ringOperand) : RingChoice{c.pubPath, c.secPath, c.pubDisplay};
    auto ring = loadRing(c, rc);
    if (!ring)
        return std::nullopt;
    if (heading && when == Heading::BeforeSearch)
        c.con.print(heading(rc));
    // An empty pub means the user named the secret ring, so the search is limited to keys that
    // have a secret half.
    auto key = findOne(c, *ring, ops[0], rc.display, rc.pub.empty());
    if (!key)
        return std::nullopt;
    if (heading && when == Heading::AfterSearch)
        c.con.print(heading(rc));
    showKey(c, *key);
    // The key is moved out last, since showKey and the heading still read the local copies.
    // Callers get sole ownership of the ring and the key.
    return KeyTarget{std::move(rc), std::move(ring), std::move(*key)};
}

// A new pass phrase from the console, asked twice; -z is the current one.
std::optional<std::string> askNewPassConsole(Context &c)
{
    // Three attempts, then nothing. No answer to the first prompt gives up at once, whereas no
    // answer to the second counts as a mismatch and uses up an attempt. Copies not handed back are
    // wiped here, and the caller has to wipe the one it receives.
    for (int i = 0; i < 3; ++i) {
        auto a = c.con.readPassPhrase("Enter pass phrase: ", c.cfg.flag("showpass", false));
        if (!a)
            return std::nullopt;
        auto b = c.con.readPassPhrase("Enter same pass phrase again: ", c.cfg.flag("showpass", false));
        if (b && *a == *b) {
            clearSecret(*b);
            return a;
        }
        clearSecret(*a);
        if (b)
            clearSecret(*b);
        c.con.print("\nError: Pass phrases were different.  Try again.\n");
    }
    return std::nullopt;
}

// Feeds a buffer to librnp as keys or as bare signatures. The flags apply to keys only. A caller
// that wants librnp's JSON report of what changed passes json, and others pass null.
rnp_result_t importInto(rnp_ffi_t ffi, const std::string &data, bool signatures, uint32_t flags, RnpString *json)
{
    rnp_input_t in = nullptr;
    // The last argument tells librnp not to copy the bytes, so data has to stay alive and
    // unchanged until the input is destroyed.
    rnp_input_from_memory(&in, reinterpret_cast<const uint8_t *>(data.data()), data.size(), false);
    rnp_result_t r = signatures ? rnp_import_signatures(ffi, in, 0, json ? json->out() : nullptr)
                                : rnp_import_keys(ffi, in, flags, json ? json->out() : nullptr);
    rnp_input_destroy(in);
    return r;
}

// A key file of signatures alone: a revocation certificate as GnuPG writes it.
bool onlySignatures(const std::string &data)
{
    // The first byte of a binary OpenPGP packet has its top bit set, while armor is plain ASCII. A
    // signature packet may start with 0x88 and is used as it is; a file starting with "-" (0x2D)
    // is dearmored first.
    std::string bin = !data.empty() && (static_cast<uint8_t>(data[0]) & 0x80) ? data : dearmor(data);
    auto packets = splitPackets(bin);
    // Without this check, data that yields no packets would pass the loop below untouched and be
    // reported as a file of signatures.
    if (packets.empty())
        return false;
    for (auto p : packets)
        if (auto h = parseHeader(p); !h || h->tag != TagSignature)
            return false;
    return true;
}

} // namespace

// Collects the size, user ID and pass phrase, then makes an RSA primary key and an RSA encryption
// subkey of the same size. The rings are saved only after both keys exist, so a failure or a
// cancelled prompt before that leaves the files as they were.
int cmdKeyGenerate(Context &c)
{
    unsigned bits = 0;
    std::vector<std::string> ops = c.opt.operands;
    // Text that is not a number becomes 0, which is outside the range below and so leads to the
    // menu instead of an error.
    if (!ops.empty())
        bits = static_cast<unsigned>(std::atoi(ops[0].c_str()));
    // A usable size from the command line skips the menu. Otherwise the user has three tries: "2"
    // gives 2048, "1536" is taken as a number of bits, and "5000" is refused and asked again. The
    // check after the loop catches a third bad answer.
    for (int i = 0; i < 3 && !(bits >= 1024 && bits <= 4096); ++i) {
        c.con.print("Pick your RSA key size:\n"
                    "    1)  1024 bits- Low commercial grade, fast but less secure\n"
                    "    2)  2048 bits- High commercial grade, medium speed, good security\n"
                    "    3)  4096 bits- \"Military\" grade, slow, highest security\n");
        auto a = c.con.ask("Choose 1, 2, or 3, or enter desired number of bits: ");
        if (!a)
            return ExitError;
        std::string t = trim(*a);
        bits = t == "1" ? 1024 : t == "2" ? 2048 : t == "3" ? 4096 : static_cast<unsigned>(std::atoi(t.c_str()));
        if (!(bits >= 1024 && bits <= 4096))
            c.con.print("\nInvalid key size: choose 1024 to 4096 bits.\n");
    }
    if (!(bits >= 1024 && bits <= 4096))
        return ExitError;
    c.con.print("Generating an RSA key with a " + std::to_string(bits) + "-bit modulus.\n");

    std::string uid = ops.size() > 1 ? ops[1] : std::string();
    for (int i = 0; i < 3 && uid.empty(); ++i) {
        c.con.print("\nYou need a user ID for your public key.  The desired form for this\n"
                    "user ID is your name, followed by your E-mail address enclosed in\n"
                    "<angle brackets>, if you have an E-mail address.\n"
                    "For example:  John Q. Smith <12345.6789@compuserve.com>\n");
        auto a = c.con.ask("Enter a user ID for your public key: ");
        if (!a)
            return ExitError;
        uid = trim(*a);
    }
    if (uid.empty())
        return ExitError;

    c.con.print("\nYou need a pass phrase to protect your RSA secret key.\n"
                "Your pass phrase can be any sentence or phrase and may have many\n"
                "words, spaces, punctuation, or any other printable characters.\n\n");
    auto pass = c.askNewPass();
    if (!pass)
        return ExitError;
    std::string pw = std::move(*pass);
    // Wipes the pass phrase on every way out of the function, the early error returns included. It
    // holds a reference, so pw must not be moved from while it is in use.
    struct Guard { std::string &s; ~Guard() { clearSecret(s); } } guard{pw};

    auto ring = c.openRings(true);
    if (!ring)
        return ExitError;
    c.con.print("\nNote that key generation is a lengthy process.\n");
    rnp_op_generate_t op = nullptr;
    KeyHandle primary;
    rnp_result_t r = rnp_op_generate_create(&op, ring->ffi(), "RSA");
    // From here on r carries the result through the steps, and a later step runs only while it is
    // still RNP_SUCCESS. The first failure therefore skips the rest and is the one reported at the
    // end.
    if (r == RNP_SUCCESS) {
        rnp_op_generate_set_bits(op, bits);
        rnp_op_generate_set_userid(op, uid.c_str());
        rnp_op_generate_set_expiration(op, 0);
        rnp_op_generate_set_hash(op, "SHA256");
        // An empty pass phrase sets no protection, which leaves the secret key stored unencrypted.
        // The unlock below is skipped for the same reason, as there is nothing to unlock.
        if (!pw.empty())
            rnp_op_generate_set_protection_password(op, pw.c_str());
        r = rnp_op_generate_execute(op);
        if (r == RNP_SUCCESS)
            r = rnp_op_generate_get_key(op, primary.out());
        rnp_op_generate_destroy(op);
    }
    // The primary key has to sign the binding of the subkey, so a protected one must be unlocked
    // before the subkey is generated. It is locked again afterwards, whether or not the subkey
    // succeeded.
    if (r == RNP_SUCCESS && !pw.empty())
        r = rnp_key_unlock(primary.get(), pw.c_str());
    if (r == RNP_SUCCESS) {
        rnp_op_generate_t sop = nullptr;
        r = rnp_op_generate_subkey_create(&sop, ring->ffi(), primary.get(), "RSA");
        if (r == RNP_SUCCESS) {
            rnp_op_generate_set_bits(sop, bits);
            rnp_op_generate_add_usage(sop, "encrypt");
            rnp_op_generate_set_expiration(sop, 0);
            rnp_op_generate_set_hash(sop, "SHA256");
            if (!pw.empty())
                rnp_op_generate_set_protection_password(sop, pw.c_str());
            r = rnp_op_generate_execute(sop);
            rnp_op_generate_destroy(sop);
        }
        rnp_key_lock(primary.get());
    }
    // The public ring is written from the keys marked as belonging to it, so the new key must be
    // marked before saveRings or only its secret half would reach a file.
    if (r == RNP_SUCCESS) {
        RnpString fpr;
        rnp_key_get_fprint(primary.get(), fpr.out());
        ring->markPublic(fpr.str());
    }
    if (r != RNP_SUCCESS) {
        c.con.print("\nKey generation failed: " + std::string(rnp_result_to_string(r)) + "\n");
        return ExitError;
    }
    if (!saveRings(c, *ring, true, true))
        return ExitError;
    c.con.print("\nKey generation completed.\n");
    return ExitOk;
}

// Merges key material into a ring in four steps: read the file into a scratch ring, note the parts
// the affected keys have now, import into the real ring, then compare each key with its noted
// parts. The comparison yields the counts and decides which rings are written.
int addKeysFromData(Context &c, const std::string &raw, const std::string &keyringOperand)
{
    std::string data = raw;
    // Armored input starts with a byte below 0x80 and is cut down to its armored part. Binary
    // packets have the top bit set and pass through unchanged.
    if (!data.empty() && !(static_cast<uint8_t>(data[0]) & 0x80))
        data = armoredPart(data);
    RingChoice rc{c.pubPath, c.secPath, c.pubDisplay};
    if (!keyringOperand.empty()) {
        std::string p = c.resolveKeyring(keyringOperand);
        rc = sameFile(p, c.pubPath) ? RingChoice{c.pubPath, c.secPath, keyringOperand}
                                    : RingChoice{p, std::string(), keyringOperand};
    }
    auto ring = loadRing(c, rc);
    if (!ring)
        return ExitError;
    // With no key command letters and no ring named, the user did not ask outright for keys to be
    // added, so the ring is changed only after a yes.
    const bool fromBareFile = keyringOperand.empty() && c.opt.keyLetters.empty();
    if (fromBareFile && !c.con.askYesNo("\nDo you want to add this keyfile to keyring '" + rc.display + "' (y/N)? "))
        return ExitUserAbort;

    // The keys the file holds, read on their own first, so that their parts on
    // the ring can be taken before the import changes them. A file of bare
    // signatures may touch any key.
    Keyring scratch;
    const bool keysFile = importInto(scratch.ffi(), data, false, RNP_LOAD_SAVE_PUBLIC_KEYS | RNP_LOAD_SAVE_SECRET_KEYS, nullptr) == RNP_SUCCESS;
    // Tested only when the key import failed, so a file that holds keys along with signatures is
    // handled as a key file.
    const bool sigsFile = !keysFile && onlySignatures(data);
    if (!keysFile && !sigsFile) {
        c.con.print("\nError: no valid keys found in the key file.\n");
        return ExitError;
    }
    const auto touched = primaryFingerprints(keysFile ? scratch.ffi() : ring->ffi());
    // The state of the affected keys before the import, by fingerprint. A fingerprint missing from
    // this map afterwards means that the key is new to the ring, so it has to be filled before
    // importInto touches the real ring.
    std::map<std::string, KeyParts> before;
    for (const auto &fpr : touched) {
        KeyHandle h;
        if (rnp_locate_key(ring->ffi(), "fingerprint", fpr.c_str(), h.out()) == RNP_SUCCESS && h)
            before.emplace(fpr, keyParts(*ring, h.get()));
    }

    // Secret keys in the file are loaded only when a secret ring takes part. With another public
    // ring named, just the public halves are taken.
    uint32_t flags = RNP_LOAD_SAVE_PUBLIC_KEYS | (rc.sec.empty() ? 0 : RNP_LOAD_SAVE_SECRET_KEYS);
    RnpString json;
    if (importInto(ring->ffi(), data, sigsFile, flags, &json) != RNP_SUCCESS) {
        c.con.print("\nError: no valid keys found in the key file.\n");
        return ExitError;
    }
    std::string j = json.str();
    // An import of signatures can succeed without any of them finding a key. At least one "new" or
    // "unchanged" in the report shows that a signature belongs to a key on this ring; with
    // neither, the user is told that the key is absent.
    if (sigsFile && j.find("\"public\":\"new\"") == std::string::npos && j.find("\"public\":\"unchanged\"") == std::string::npos) {
        c.con.print("\nError: the key of the signatures in the key file is not on key ring '" + rc.display + "'.\n");
        return ExitError;
    }
    // This has to come before the counting loop, which asks inPublicRing to tell keys that have
    // just reached the public ring from those that were there already.
    if (keysFile && !rc.pub.empty()) {
        // Every key of the key file goes onto the public ring.
        for (std::size_t p = j.find("\"fingerprint\":\""); p != std::string::npos; p = j.find("\"fingerprint\":\"", p)) {
            // Steps over the 15 characters of "fingerprint":" with its quotes and colon, so p
            // stands on the first hex digit. The digits run up to the next quote, and the
            // following search starts from here, so the same entry is not found twice.
            p += 15;
            std::string f = j.substr(p, j.find('"', p) - p);
            // Fingerprints are marked in upper case, so "ab12" in the report is entered as "AB12".
            for (auto &ch : f)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            ring->markPublic(f);
        }
    }

    c.con.print("\nLooking for new keys...\n");
    MergeCounts counts;
    bool pubChanged = false, secChanged = false;
    std::string refused;
    for (const auto &fpr : touched) {
        KeyHandle h;
        // A fingerprint taken from the scratch ring may have no key on the real ring after the
        // import, for instance when librnp did not accept it there. Such a key is neither counted
        // nor merged.
        if (rnp_locate_key(ring->ffi(), "fingerprint", fpr.c_str(), h.out()) != RNP_SUCCESS || !h)
            continue;
        Key k = ring->describe(h.get());
        const bool onPublic = ring->inPublicRing(fpr);
        auto was = before.find(fpr);
        // Three cases meet here. A key with no noted parts is wholly new. A key held before only
        // by its secret half, and now public too, also counts as new but still has to be merged.
        // Any other key goes on to the merge below, where its new parts are counted one by one.
        if (was == before.end() || (onPublic && !was->second.onPublicRing)) {
            // A key new to the ring (or a secret key's public half new to the public ring).
            ++counts.keys;
            c.con.print(keyLine(k.secret ? "sec" : "pub", k, firstUid(k)) + "\n");
            pubChanged = pubChanged || onPublic;
            if (was == before.end()) {
                secChanged = secChanged || k.secret;
                continue;
            }
            // The key has been counted as one new key already. Its signatures and user IDs go into
            // a throwaway counter, so that they are not reported a second time as additions to an
            // existing key.
            MergeCounts ignored;
            auto res = mergeKey(*ring, h.get(), was->second, ignored);
            secChanged = secChanged || res.secretChanged;
            refused += res.refused;
            continue;
        }
        auto res = mergeKey(*ring, h.get(), was->second, counts);
        // Changes to public parts matter for the public ring only if the key is on it. A key known
        // just from the secret ring must not cause the public ring to be rewritten.
        pubChanged = pubChanged || (onPublic && res.publicChanged);
        secChanged = secChanged || res.secretChanged;
        refused += res.refused;
        if (!res.added.empty())
            c.con.print(keyLine(k.secret ? "sec" : "pub", ring->describe(h.get()), firstUid(k)) + "\n" + res.added);
    }
    c.con.print("\nChecking signatures...\n" + refused);
    if (!pubChanged && !secChanged) {
        // Nothing changed, for one of two reasons. If parts were refused, their text has just been
        // printed and the command fails. If the file merely held what the ring already has, that
        // is a success.
        if (counts.refused > 0)
            return ExitError;
        c.con.print("\nNo new keys or signatures in keyfile.\n");
        return ExitOk;
    }
    if (!saveRings(c, *ring, pubChanged, secChanged))
        return ExitError;
    c.con.print("\nKeyfile contains:\n");
    char buf[160];
    std::snprintf(buf, sizeof buf, "%4d new key(s)\n%4d new signatures(s)\n", counts.keys, counts.sigs);
    std::string text = buf;
    if (counts.uids > 0) {
        std::snprintf(buf, sizeof buf, "%4d new user ID(s)\n", counts.uids);
        text += buf;
    }
    if (counts.revocations > 0) {
        std::snprintf(buf, sizeof buf, "%4d new revocation(s)\n", counts.revocations);
        text += buf;
    }
    c.con.print(text);
    if (pubChanged)
        c.con.print("\nKeyring '" + rc.display + "' updated.\n");
    if (secChanged)
        c.con.print("\nKeyring '" + c.secDisplay + "' updated.\n");
    return ExitOk;
}

// Finds and reads the key file, joins it if it is armor split over several files, and leaves the
// merging to addKeysFromData.
int cmdKeyAdd(Context &c)
{
    if (c.opt.operands.empty()) {
        c.con.print("\nUsage: pgp -ka keyfile [keyring]\n");
        return ExitError;
    }
    std::string path = nativePath(c.opt.operands[0]);
    // The name as typed goes first, then the extensions in order: "bob" is tried as bob, bob.pgp
    // and bob.asc, and the first that exists is used. If none exists the path stays as typed and
    // the read below reports it.
    if (!fileExists(path)) {
        for (const char *ext : {".pgp", ".asc"})
            if (fileExists(path + ext)) {
                path += ext;
                break;
            }
    }
    auto data = readFile(path);
    if (!data) {
        c.con.print("\nKey file '" + c.opt.operands[0] + "' does not exist.\n");
        return ExitError;
    }
    std::string err;
    // There are three outcomes. A joined text replaces the data, no text with an error message
    // ends the command, and no text without a message means there was nothing to join, so the data
    // is used as read.
    if (auto joined = joinArmorParts(path, *data, err))
        *data = std::move(*joined);
    else if (!err.empty()) {
        c.con.print("\nError: " + err + "\n");
        return ExitError;
    }
    c.con.print("\nAdding key file '" + c.opt.operands[0] + "' to key ring.\n");
    return addKeysFromData(c, *data, c.opt.operands.size() > 1 ? c.opt.operands[1] : std::string());
}

int cmdKeyExtract(Context &c)
{
    const bool armor = c.opt.keyLetters == "xa" || c.opt.armor;
    auto &ops = c.opt.operands;
    auto opened = openTarget(c, "pgp -kx userid keyfile [keyring]", 2, [&](const RingChoice &rc) {
        return "\nExtracting from key ring: '" + rc.display + "', userid \"" + ops[0] + "\".\n";
    });
    if (!opened)
        return ExitError;
    // These names refer into opened, which owns the ring and the key and so has to outlive all
    // uses below.
    auto &[rc, ring, key] = *opened;
    std::string file = ops.size() > 1 ? ops[1] : std::string();
    if (file.empty()) {
        auto a = c.con.ask("\nExtract the above key into which file? ");
        if (!a || trim(*a).empty())
            return ExitError;
        file = trim(*a);
    }
    std::string out = defaultExtension(nativePath(file), armor ? ".asc" : ".pgp");
    if (!c.mayWrite(out))
        return ExitUserAbort;
    // The ring decides which half is exported: the secret key when the secret ring itself was
    // named, the public key in all other cases, even if the key also has a secret half. Subkeys go
    // along either way.
    uint32_t flags = (rc.pub.empty() ? RNP_KEY_EXPORT_SECRET : RNP_KEY_EXPORT_PUBLIC) | RNP_KEY_EXPORT_SUBKEYS;
    if (armor)
        flags |= RNP_KEY_EXPORT_ARMORED;
    rnp_output_t mem = nullptr;
    rnp_output_to_memory(&mem, 0);
    std::string bytes;
    if (rnp_key_export(key.handle.get(), mem, flags) == RNP_SUCCESS) {
        uint8_t *buf = nullptr;
        size_t len = 0;
        // The buffer still belongs to the memory output, as no copy was asked for. It has to be
        // copied into bytes before the output is destroyed.
        if (rnp_output_memory_get_buf(mem, &buf, &len, false) == RNP_SUCCESS)
            bytes.assign(reinterpret_cast<char *>(buf), len);
    }
    rnp_output_destroy(mem);
    // A failed export and a failed buffer fetch both leave bytes empty, so this one check covers
    // them, and no file is written.
    if (bytes.empty()) {
        c.con.print("\nKey extraction failed.\n");
        return ExitError;
    }
    if (!writeOutputText(c, out, bytes, armor, armor ? "Transport armor file" : "Key file"))
        return ExitError;
    c.con.print("\nKey extracted to file '" + c.display(out) + "'.\n");
    return ExitOk;
}

// Removes either one user ID or the whole key. All questions are asked before anything changes, so
// answering no to the removal leaves the rings alone.
int cmdKeyRemove(Context &c)
{
    auto &ops = c.opt.operands;
    auto opened = openTarget(c, "pgp -kr userid [keyring]", 1, [&](const RingChoice &rc) {
        return "\nRemoving from key ring: '" + rc.display + "', userid \"" + ops[0] + "\".\n";
    });
    if (!opened)
        return ExitError;
    auto &[rc, ring, key] = *opened;
    bool onlyUid = false;
    std::size_t uidIndex = 0;
    // Single user IDs are offered only when there is more than one and a public ring takes part.
    // Otherwise a plain question about the whole key is asked.
    if (key.uids.size() > 1 && !rc.pub.empty()) {
        c.con.print("\nKey has more than one user ID.\n");
        if (!c.con.askYesNo("Do you want to remove the whole key (y/N)? ")) {
            for (std::size_t i = 0; i < key.uids.size(); ++i) {
                // Only user IDs matching the selector are offered, except that the last is always
                // offered, so a selector that matches none, such as a key ID, still leads to a
                // question. With "Ann", "Bob" and "Cy" and the selector "ann", the user is asked
                // about Ann and then Cy.
                if (!containsNoCase(key.uids[i], ops[0]) && i + 1 < key.uids.size())
                    continue;
                if (c.con.askYesNo("Remove \"" + key.uids[i] + "\" (y/N)? ")) {
                    onlyUid = true;
                    uidIndex = i;
                    break;
                }
            }
            if (!onlyUid)
                return ExitUserAbort;
        }
    } else if (!c.con.askYesNo("\nAre you sure you want this key removed (y/N)? ")) {
        return ExitUserAbort;
    }
    if (onlyUid) {
        rnp_uid_handle_t uh = nullptr;
        if (rnp_key_get_uid_handle_at(key.handle.get(), uidIndex, &uh) != RNP_SUCCESS ||
            rnp_uid_remove(key.handle.get(), uh) != RNP_SUCCESS) {
            if (uh)
                rnp_uid_handle_destroy(uh);
            c.con.print("\nError: the user ID could not be removed.\n");
            return ExitError;
        }
        rnp_uid_handle_destroy(uh);
        // A key with a secret half carries its user IDs on the secret ring as well, so that ring
        // is written too.
        if (!saveRings(c, *ring, true, key.secret))
            return ExitError;
        c.con.print("\nUser ID removed from key ring.\n");
        return ExitOk;
    }
    std::string fpr = key.fpr;
    bool pubSide = !rc.pub.empty() && ring->inPublicRing(fpr);
    bool secSide = false;
    if (key.secret && !rc.sec.empty()) {
        // With the key on the secret ring only, the question above has already covered it. With
        // the key on both rings, the secret half stays unless the user agrees separately.
        if (!pubSide) {
            secSide = true;
        } else {
            c.con.print("\nKey or user ID is also present in secret keyring.\n");
            secSide = c.con.askYesNo("Do you also want to remove it from the secret keyring (y/N)? ");
        }
    }
    // A secret key kept on its ring keeps its public half in the context; the
    // public ring is then written without it.
    uint32_t flags = RNP_KEY_REMOVE_SUBKEYS;
    // A key without a secret half gets the public flag. A pair removed from both rings gets both
    // flags. A pair whose secret half stays gets neither, and unmarkPublic alone takes it off the
    // public ring.
    if (pubSide && (!key.secret || secSide))
        flags |= RNP_KEY_REMOVE_PUBLIC;
    if (secSide)
        flags |= RNP_KEY_REMOVE_SECRET;
    if (pubSide)
        ring->unmarkPublic(fpr);
    // With neither flag set there is nothing to take out of the context, so librnp is not called.
    if ((flags & (RNP_KEY_REMOVE_PUBLIC | RNP_KEY_REMOVE_SECRET)) && rnp_key_remove(key.handle.get(), flags) != RNP_SUCCESS) {
        c.con.print("\nError: the key could not be removed.\n");
        return ExitError;
    }
    // The key may be gone from the context by now, so its handle is released before the rings are
    // written. The code below relies on fpr, not on the handle.
    key.handle.reset();
    if (pubSide) {
        if (!saveRings(c, *ring, true, false))
            return ExitError;
        // The trust entry goes only after the public ring was saved, so a failed save does not
        // strip the owner trust from a key that is still in the file.
        ring->trust().erase(fpr);
        ring->trust().save();
        c.con.print("\nKey removed from key ring.\n");
    }
    if (secSide) {
        if (!saveRings(c, *ring, false, true))
            return ExitError;
        c.con.print("\nKey removed from secret key ring.\n");
    }
    return ExitOk;
}

// For an unrevoked key of one's own, revocation is offered first. Declining it falls through to
// the disable switch, which applies to all other keys at once and turns the flag the other way
// round.
int cmdKeyDisable(Context &c)
{
    // -kd takes no keyring operand: always the default rings.
    auto opened = openTarget(c, "pgp -kd userid", std::nullopt);
    if (!opened)
        return ExitError;
    auto &[rc, ring, key] = *opened;
    if (key.secret && !key.revoked) {
        c.con.print("\nDo you want to permanently revoke your public key\n"
                    "by issuing a secret key compromise certificate\n");
        if (c.con.askYesNo("for \"" + firstUid(key) + "\" (y/N)? ")) {
            auto pass = c.unlock(*ring, key);
            if (!pass)
                return ExitError;
            // The call to unlock leaves the key unlocked, which is all that rnp_key_revoke needs.
            // The pass phrase itself is not used again and is wiped at once.
            clearSecret(*pass);
            rnp_result_t r = rnp_key_revoke(key.handle.get(), 0, "SHA256", "compromised", "");
            rnp_key_lock(key.handle.get());
            if (r != RNP_SUCCESS) {
                c.con.print("\nError: the key could not be revoked.\n");
                return ExitError;
            }
            // The revocation becomes part of the key, so both rings are written.
            if (!saveRings(c, *ring, true, true))
                return ExitError;
            c.con.print("\nKey compromise certificate created.\n");
            return ExitOk;
        }
    }
    TrustEntry te = ring->trust().get(key.fpr);
    if (te.disabled) {
        c.con.print("\nKey is disabled.\n");
        if (!c.con.askYesNo("Do you want to enable this key again (y/N)? "))
            return ExitUserAbort;
        te.disabled = false;
    } else {
        if (!c.con.askYesNo("\nDisable this key (y/N)? "))
            return ExitUserAbort;
        te.disabled = true;
    }
    // The entry fetched above is changed and put back whole, so the trust value stored beside the
    // disabled flag is kept.
    ring->trust().set(key.fpr, te);
    // The flag lives in the trust file; the ring is written too, as it changed in PGP's terms.
    if (!ring->trust().save() || !saveRings(c, *ring, true, false))
        return ExitError;
    c.con.print(te.disabled ? "\nKey disabled.\n" : "\nKey enabled.\n");
    return ExitOk;
}

// Lists the signatures on the user IDs made by other keys and asks about each in turn. Collecting
// comes first and removal second, so signatures are not deleted while librnp's lists are being
// walked.
int cmdKeyRemoveSigs(Context &c)
{
    auto &ops = c.opt.operands;
    auto opened = openTarget(
        c, "pgp -krs userid [keyring]", 1,
        [&](const RingChoice &rc) {
            return "\nRemoving signatures from userid '" + ops[0] + "' in key ring '" + rc.display + "'\n";
        },
        Heading::AfterSearch);
    if (!opened)
        return ExitError;
    auto &[rc, ring, key] = *opened;
    // Self-signatures bind the user IDs to the key and are not offered.
    struct Sig { SignatureHandle h; std::string id; uint32_t created; };
    std::vector<Sig> sigs;
    forEachUid(key.handle.get(), [&](size_t, rnp_uid_handle_t uh) {
        forEachSignature(uh, [&](SignatureHandle &sh) {
            RnpString id;
            rnp_signature_get_keyid(sh.get(), id.out());
            uint32_t created = 0;
            rnp_signature_get_creation(sh.get(), &created);
            // Compared without regard to case, as the hex digits of the two key IDs may differ in
            // it. The handle is moved into the list, which keeps it valid after the callback
            // returns.
            if (toLower(id.str()) != toLower(key.keyId))
                sigs.push_back({std::move(sh), id.str(), created});
        });
    });
    c.con.print("\nKey has " + std::to_string(sigs.size()) + " signature(s):\n");
    int removed = 0;
    for (auto &s : sigs) {
        // Shows the short form of the key ID, its last 8 digits: "0123456789ABCDEF" is listed as
        // "89ABCDEF". The lookup of the signer's name still uses the full ID.
        std::string sid = s.id.size() >= 8 ? s.id.substr(s.id.size() - 8) : s.id;
        std::string name = "(Unknown signator, can't be checked)";
        if (auto k = ring->keyById(s.id); k && !k->uids.empty())
            name = k->uids.front();
        char buf[64];
        std::snprintf(buf, sizeof buf, "sig       %s %s ", sid.c_str(), pgpDate(s.created).c_str());
        c.con.print(std::string(buf) + name + "\n");
        // Only a removal that librnp confirms is counted, and the count decides whether the rings
        // are written at all.
        if (c.con.askYesNo("Remove this signature (y/N)? ") && rnp_signature_remove(key.handle.get(), s.h.get()) == RNP_SUCCESS)
            ++removed;
    }
    sigs.clear(); // the handles go before the ring is written
    if (removed > 0 && !saveRings(c, *ring, true, key.secret && !rc.sec.empty()))
        return ExitError;
    c.con.print("\n" + std::to_string(removed) + " key signature(s) removed.\n");
    return ExitOk;
}

// Does one of two jobs. For somebody else's key it sets how far the owner is trusted as an
// introducer. For a key with a secret half it adds a user ID, changes the pass phrase, or both.
int cmdKeyEdit(Context &c)
{
    auto opened = openTarget(c, "pgp -ke userid [keyring]", 1, [&](const RingChoice &rc) {
        return "\nEditing userid \"" + c.opt.operands[0] + "\" in key ring: '" + rc.display + "'.\n";
    });
    if (!opened)
        return ExitError;
    auto &[rc, ring, key] = *opened;

    if (!key.secret) {
        c.con.print("\nMake a determination in your own mind whether this key actually\n"
                    "belongs to the person whom you think it belongs to, based on available\n"
                    "evidence.  If you think it does, then based on your estimate of\n"
                    "that person's integrity and competence in key management, answer\n"
                    "the following question:\n\n"
                    "Would you trust \"" + firstUid(key) + "\"\n"
                    "to act as an introducer and certify other people's public keys to you?\n");
        auto a = c.con.ask("(1=I don't know. 2=No. 3=Usually. 4=Yes, always.) ? ");
        std::string t = a ? trim(*a) : std::string();
        // Any reply other than 1 to 4, or none, becomes Undefined, which here means "leave it
        // alone" and is not stored.
        Trust tr = t == "1" ? Trust::Unknown : t == "2" ? Trust::Untrusted : t == "3" ? Trust::Marginal
                 : t == "4" ? Trust::Complete : Trust::Undefined;
        if (tr == Trust::Undefined) {
            c.con.print("\nNo changes.\n");
            return ExitUserAbort;
        }
        TrustEntry te = ring->trust().get(key.fpr);
        te.trust = tr;
        ring->trust().set(key.fpr, te);
        if (!ring->trust().save() || !saveRings(c, *ring, true, false))
            return ExitError;
        c.con.print("\nPublic key ring updated.\n");
        return ExitOk;
    }

    c.con.print("\nCurrent user ID: " + firstUid(key) + "\n");
    std::string newUid;
    bool makePrimary = false;
    if (c.con.askYesNo("Do you want to add a new user ID (y/N)? ")) {
        auto a = c.con.ask("Enter the new user ID: ");
        newUid = a ? trim(*a) : std::string();
        if (!newUid.empty())
            makePrimary = c.con.askYesNo("Make this user ID the primary user ID for this key (y/N)? ");
    }
    bool changePass = c.con.askYesNo("\nDo you want to change your pass phrase (y/N)? ");
    // Both questions are settled before the pass phrase is asked for, so a user who wants no
    // change never has to enter it.
    if (newUid.empty() && !changePass) {
        c.con.print("\nNo changes.\n");
        return ExitOk;
    }
    auto old = c.unlock(*ring, key);
    if (!old)
        return ExitError;
    std::string oldPass = std::move(*old);
    struct Guard { std::string &s; ~Guard() { clearSecret(s); } } g1{oldPass};
    rnp_result_t r = RNP_SUCCESS;
    // Adding a user ID makes a self-signature, so it has to happen while the key is unlocked and
    // before the protection is changed below.
    if (!newUid.empty())
        r = rnp_key_add_uid(key.handle.get(), newUid.c_str(), "SHA256", 0, 0, makePrimary);
    if (r == RNP_SUCCESS && changePass) {
        c.con.print("\nEnter the new pass phrase.\n");
        auto np = askNewPassConsole(c);
        // Giving up here returns before saveRings, so a user ID added a moment ago exists only in
        // memory and does not reach the files.
        if (!np) {
            rnp_key_lock(key.handle.get());
            return ExitError;
        }
        std::string newPass = std::move(*np);
        struct Guard2 { std::string &s; ~Guard2() { clearSecret(s); } } g2{newPass};
        // The primary key and every subkey get the new pass phrase.
        std::vector<KeyHandle> all;
        size_t n = 0;
        rnp_key_get_subkey_count(key.handle.get(), &n);
        for (size_t i = 0; i < n; ++i) {
            KeyHandle sub;
            if (rnp_key_get_subkey_at(key.handle.get(), i, sub.out()) == RNP_SUCCESS)
                all.push_back(std::move(sub));
        }
        // Moves one key from the old pass phrase to the new. A key without a secret part is
        // skipped as a success, an unprotected one needs no unprotecting, and an empty new pass
        // phrase leaves the key unprotected. The null and zero arguments let librnp choose its
        // default protection settings.
        auto reprotect = [&](rnp_key_handle_t h) -> rnp_result_t {
            bool hasSecret = false;
            rnp_key_have_secret(h, &hasSecret);
            if (!hasSecret)
                return RNP_SUCCESS;
            bool prot = false;
            rnp_key_is_protected(h, &prot);
            rnp_result_t rr = prot ? rnp_key_unprotect(h, oldPass.c_str()) : static_cast<rnp_result_t>(RNP_SUCCESS);
            if (rr == RNP_SUCCESS && !newPass.empty())
                rr = rnp_key_protect(h, newPass.c_str(), nullptr, nullptr, nullptr, 0);
            return rr;
        };
        rnp_key_lock(key.handle.get());
        r = reprotect(key.handle.get());
        // After the first failure the remaining subkeys are left alone. The error check below then
        // returns without saving, so a ring with two different pass phrases on one key is not
        // written.
        for (auto &s : all)
            if (r == RNP_SUCCESS)
                r = reprotect(s.get());
    }
    rnp_key_lock(key.handle.get());
    if (r != RNP_SUCCESS) {
        c.con.print("\nError: the key could not be changed (" + std::string(rnp_result_to_string(r)) + ").\n");
        return ExitError;
    }
    // A new pass phrase affects only the secret ring. The public ring is written only when a user
    // ID was added.
    if (!saveRings(c, *ring, !newUid.empty(), true))
        return ExitError;
    if (!newUid.empty())
        c.con.print("\nUser ID added.\n");
    if (changePass)
        c.con.print("\nPass phrase changed.\n");
    c.con.print("\nSecret key ring updated...\n");
    return ExitOk;
}

// Certifies one user ID of another key: pick the signer, find the target, check for an existing
// certification, ask for confirmation, then build the signature with RsaSigner and import it into
// the ring. The checks that need no pass phrase come first.
int cmdKeySign(Context &c)
{
    auto &ops = c.opt.operands;
    if (ops.empty()) {
        c.con.print("\nUsage: pgp -ks her_userid [-u your_userid] [keyring]\n");
        return ExitError;
    }
    RingChoice rc = ringFor(c, 1);
    // Signing needs a public ring for the target and a secret ring for the signer, so the gaps
    // left by ringFor are filled. Naming the secret ring gives the default pair, and naming
    // another public ring pairs it with the default secret ring.
    if (rc.pub.empty())
        rc = {c.pubPath, c.secPath, c.pubDisplay};
    if (rc.sec.empty())
        rc.sec = c.secPath;
    auto ring = loadRing(c, rc);
    if (!ring)
        return ExitError;
    c.con.print("\nA secret key is required to make a signature. \n");
    if (!c.opt.signer && c.cfg.get("myname").empty())
        c.con.print("You specified no user ID to select your secret key,\n"
                    "so the default user ID and key will be the first\n"
                    "key on your secret keyring.\n");
    auto signer = c.chooseSigner(*ring);
    if (!signer)
        return ExitError;
    c.con.print("\nLooking for key for user '" + ops[0] + "':\n");
    auto target = findOne(c, *ring, ops[0], rc.display);
    if (!target)
        return ExitError;
    showKey(c, *target);
    c.con.print(fingerprintLine(target->fpr) + "\n");

    // The user ID named (the first one when a key ID was given).
    std::size_t uidIndex = 0;
    // Stays at index 0 unless a user ID contains the selector. For user IDs "Ann" and "Ann at
    // work", the selector "work" picks index 1, while a key ID matches neither and leaves index 0.
    for (std::size_t i = 0; i < target->uids.size(); ++i)
        if (containsNoCase(target->uids[i], ops[0])) {
            uidIndex = i;
            break;
        }
    // Has to come before the indexing below, since a key without user IDs would leave index 0
    // pointing at nothing.
    if (target->uids.empty()) {
        c.con.print("\nError: the key has no user ID to certify.\n");
        return ExitError;
    }
    const std::string uid = target->uids[uidIndex];
    // Already certified by this signer?
    {
        UidHandle uh;
        bool already = false;
        if (rnp_key_get_uid_handle_at(target->handle.get(), uidIndex, uh.out()) == RNP_SUCCESS) {
            // The callback cannot stop the walk, so once a match is found it returns early for the
            // remaining signatures and keeps the result from being overwritten.
            forEachSignature(uh.get(), [&](const SignatureHandle &sh) {
                if (already)
                    return;
                RnpString id;
                rnp_signature_get_keyid(sh.get(), id.out());
                // The signature must also verify. One that bears the signer's key ID but does not
                // check out is no obstacle to certifying again.
                already = toLower(id.str()) == toLower(signer->keyId) && rnp_signature_is_valid(sh.get(), 0) == RNP_SUCCESS;
            });
        }
        if (already) {
            c.con.print("\nKey is already signed by user \"" + firstUid(*signer) + "\".\n");
            return ExitError;
        }
    }
    if (!c.con.askYesNo("\n\nREAD CAREFULLY:  Based on your own direct first-hand knowledge, are\n"
                        "you absolutely certain that you are prepared to solemnly certify that\n"
                        "the above public key actually belongs to the user specified by the\n"
                        "above user ID (y/N)? "))
        return ExitUserAbort;
    auto pass = c.unlock(*ring, *signer);
    if (!pass)
        return ExitError;
    std::string pw = std::move(*pass);
    struct Guard { std::string &s; ~Guard() { clearSecret(s); } } g{pw};
    // RsaSigner is given the pass phrase and opens the key itself, so the unlocked state left by
    // unlock is not kept any longer.
    rnp_key_lock(signer->handle.get());
    std::unique_ptr<RsaSigner> rsa;
    auto res = RsaSigner::open(*ring, *signer, pw, rsa);
    // A key of another algorithm has its own message. Any other failure, or a target whose public
    // key body cannot be had, shares the general one below.
    if (res == RsaSigner::NotRsa) {
        c.con.print("\nError: certifying keys needs an RSA secret key.\n");
        return ExitError;
    }
    auto body = publicKeyBody(*target);
    if (res != RsaSigner::Ok || !body) {
        c.con.print("\nError: the key signature could not be made.\n");
        return ExitError;
    }
    // The signature covers the key body together with the user ID, so the packets built below must
    // carry exactly these same bytes or it would not verify.
    std::string sig = rsa->certify(*body, uid, static_cast<uint32_t>(std::time(nullptr)));
    // Builds a small transferable key: the public key packet, one user ID and the new signature,
    // in the order OpenPGP requires. Importing it lets librnp add the signature to the key already
    // on the ring, without subkeys or other signatures being repeated.
    std::string packets = newHeader(TagPublicKey, body->size()) + *body + newHeader(TagUserId, uid.size()) + uid + sig;
    rnp_input_t in = nullptr;
    rnp_input_from_memory(&in, reinterpret_cast<const uint8_t *>(packets.data()), packets.size(), false);
    rnp_result_t r = rnp_import_keys(ring->ffi(), in, RNP_LOAD_SAVE_PUBLIC_KEYS, nullptr);
    rnp_input_destroy(in);
    if (r != RNP_SUCCESS) {
        c.con.print("\nError: the key signature could not be added.\n");
        return ExitError;
    }
    // Only the public ring is written. The signer's secret key was used but not changed.
    if (!saveRings(c, *ring, true, false))
        return ExitError;
    c.con.print("\nKey signature certificate added.\n");
    return ExitOk;
}

} // namespace pgp

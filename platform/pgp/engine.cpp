/*
 * Turns one PGP command line into an exit code. run() parses the arguments, works out the PGP
 * directory, loads the configuration and sets the ring paths, in that order because the later
 * steps read what the earlier ones stored in the Context. dispatch() then hands that Context to
 * one command function. The Context methods are services for those commands, such as opening
 * rings, asking for pass phrases and confirming overwrites. Lookups such as openRings() and
 * inputFile() print their own message and return nothing on failure, so a caller can simply stop.
 */
#include "engine.h"

#include "util.h"

#include <cstdlib>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef VELLORA_PGP_HAVE_DOSFS
#include "dosfs/dosfs.h"
#endif

namespace pgp {

std::string Context::display(const std::string &nativePath) const
{
#ifdef VELLORA_PGP_HAVE_DOSFS
    // A path that has no DOS form falls through and is shown as the native path.
    if (!dosDir.empty())
        if (auto d = platform::dosfs::toDos(nativePath))
            return toLower(*d);
#endif
    return nativePath;
}

std::string Context::resolveKeyring(const std::string &operand) const
{
    std::string p = nativePath(operand);
    p = defaultExtension(p, ".pgp");
    // The current directory wins over the PGP directory, which is tried for bare names alone. If
    // "work" becomes "work.pgp" and is not here, pgpDir + "/work.pgp" is used when it exists. When
    // neither exists the name comes back unchanged, so a caller may receive a path to a file that
    // is not there.
    if (!fileExists(p) && p.find('/') == std::string::npos && fileExists(pgpDir + "/" + p))
        p = pgpDir + "/" + p;
    return p;
}

std::unique_ptr<Keyring> Context::openRings(bool withSecret)
{
    auto ring = std::make_unique<Keyring>();
    // An empty secret path stands for "no secret ring", the same convention the key commands use
    // in RingChoice.
    if (!ring->load(pubPath, withSecret ? secPath : std::string())) {
        con.print("\n" + ring->error() + "\n");
        return nullptr;
    }
    return ring;
}

std::optional<std::string> Context::inputFile(struct stat &st)
{
    std::string path = nativePath(opt.operands[0]);
    // Reads operands[0] unchecked, so an operand must be present; dispatch() turns an empty list
    // away before the file commands. A directory or device gets the same message as a missing
    // file.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        con.print("\nFile '" + opt.operands[0] + "' does not exist.\n");
        return std::nullopt;
    }
    return path;
}

bool Context::fixedPass() const { return opt.passPhrase.has_value() || con.passFromDescriptor(); }

std::optional<std::string> Context::askPass(const std::string &prompt)
{
    // The prompt is still printed, so the console output keeps its shape although nothing is read.
    if (opt.passPhrase) {
        con.print(prompt + "\n");
        return *opt.passPhrase;
    }
    if (con.passFromDescriptor()) {
        // The descriptor is read once and the result kept, including a failed read. Later calls
        // get a copy, so a caller that clears its own string does not destroy the cached one.
        if (!fixedUsed) {
            fixedUsed = true;
            fixedPassCache = con.readPassPhrase("", false);
        }
        return fixedPassCache;
    }
    return con.readPassPhrase(prompt, cfg.flag("showpass", false));
}

std::optional<std::string> Context::askNewPass()
{
    // A phrase given up front would trivially agree with itself, so it is taken without the second
    // question.
    if (fixedPass())
        return askPass("Enter pass phrase: ");
    // Three mismatches give up with no value. Whichever way a round ends, the copies not returned
    // are cleared first.
    for (int i = 0; i < 3; ++i) {
        auto a = askPass("Enter pass phrase: ");
        if (!a)
            return std::nullopt;
        auto b = askPass("Enter same pass phrase again: ");
        if (!b) {
            clearSecret(*a);
            return std::nullopt;
        }
        if (*a == *b) {
            clearSecret(*b);
            return a;
        }
        clearSecret(*a);
        clearSecret(*b);
        con.print("\nError: Pass phrases were different.  Try again.\n");
    }
    return std::nullopt;
}

std::optional<std::string> Context::unlock(Keyring &ring, const Key &key)
{
    (void)ring;
    bool prot = false;
    rnp_key_is_protected(key.handle.get(), &prot);
    // An unprotected key yields an empty string, which is success. Callers must test the optional
    // itself and not whether the phrase is empty.
    if (!prot)
        return std::string();
    con.print("\nYou need a pass phrase to unlock your RSA secret key.\nKey for user ID \"" +
              (key.uids.empty() ? std::string() : key.uids.front()) + "\"\n" + keySummary(key) + "\n\n");
    // A phrase given up front would be the same on a second try, so repeating it is pointless.
    int tries = fixedPass() ? 1 : 3;
    for (int i = 0; i < tries; ++i) {
        auto p = askPass("Enter pass phrase: ");
        if (!p)
            break;
        if (rnp_key_unlock(key.handle.get(), p->c_str()) == RNP_SUCCESS) {
            con.print("Pass phrase is good.  Just a moment....\n");
            return p;
        }
        clearSecret(*p);
        con.print("\nError:  Bad pass phrase.\n");
    }
    return std::nullopt;
}

std::optional<Key> Context::chooseSigner(Keyring &ring)
{
    std::string who = opt.signer ? *opt.signer : cfg.get("myname");
    std::vector<Key> found;
    if (!who.empty()) {
        found = ring.find(who, true);
        if (found.empty()) {
            con.print("\nKey matching userid '" + who + "' not found in file '" + secDisplay + "'.\n");
            return std::nullopt;
        }
    } else {
        found = ring.keys(true);
        if (found.empty()) {
            con.print("\nNo secret key found in file '" + secDisplay + "'.\n");
            return std::nullopt;
        }
    }
    // Several keys may match a partial user ID; the first one found signs. The list cannot be
    // empty here, as both branches above return in that case.
    return std::move(found.front());
}

bool Context::mayWrite(const std::string &path)
{
    if (!fileExists(path))
        return true;
    if (cfg.flag("force", false))
        return true;
    return con.askYesNo("\nOutput file '" + display(path) + "' already exists.  Overwrite (y/N)? ");
}

void Context::wipeInput(const std::string &path)
{
    if (wipeFile(path))
        con.print("\nFile " + display(path) + " wiped and deleted.\n");
}

static void usage(Console &con)
{
    con.print("\nUsage summary:\n"
              "To encrypt a plaintext file with recipient's public key, type:\n"
              "   pgp -e textfile her_userid [other userids]\n"
              "To sign a plaintext file with your secret key:\n"
              "   pgp -s textfile [-u your_userid]\n"
              "To sign and encrypt:\n"
              "   pgp -es textfile her_userid [-u your_userid]\n"
              "To encrypt with conventional encryption only:\n"
              "   pgp -c textfile\n"
              "To decrypt or check a signature for a ciphertext (.pgp) file:\n"
              "   pgp ciphertextfile [-o plaintextfile]\n"
              "To produce output in ASCII for email, add the -a option.\n"
              "To generate your own unique public/secret key pair:  pgp -kg\n"
              "Key management: -kv -kvv -kvc -kc -ka -kx -kxa -ks -ke -kr -krs -kd\n");
}

// The seed file is refreshed after every command that drew random numbers, so a
// copy taken of the PGP directory never holds a seed that was used.
static void refreshRandSeed(Context &c)
{
    std::string name = c.cfg.get("randseed");
    std::string path = name.empty() ? c.pgpDir + "/randseed.bin" : nativePath(name);
    unsigned char seed[24];
    // On a failed or short read the existing seed file is left as it was.
    if (::getrandom(seed, sizeof seed, 0) != static_cast<ssize_t>(sizeof seed))
        return;
    writeFileAtomic(path, std::string_view(reinterpret_cast<char *>(seed), sizeof seed), 0600);
}

static int dispatch(Context &c);

int run(const std::vector<std::string> &args)
{
    silenceLibraryOutput();
    Context c;
    auto parsed = parseOptions(args);
    if (!parsed.error.empty()) {
        c.con.print("\n" + parsed.error + "\n");
        usage(c.con);
        return ExitError;
    }
    c.opt = std::move(parsed.options);

    std::string pgppath = std::getenv("PGPPATH") ? std::getenv("PGPPATH") : "";
    if (pgppath.empty()) {
        c.pgpDir = ".";
    } else {
        // A value that does not start with '/' is taken as a DOS path. "C:\PGP" gives dosDir
        // "C:\PGP\", so messages name the ring "c:\pgp\pubring.pgp" while files are opened through
        // pgpDir.
        if (pgppath.front() != '/') {
            c.dosDir = pgppath;
            if (c.dosDir.back() != '\\')
                c.dosDir += '\\';
        }
        c.pgpDir = nativePath(pgppath);
        // The size test keeps a lone "/" from being stripped to nothing.
        while (c.pgpDir.size() > 1 && c.pgpDir.back() == '/')
            c.pgpDir.pop_back();
    }
    c.cfg.load(c.pgpDir);
    // Command line settings go in after the file so that they win. Batch mode and the ring paths
    // below must be read after both.
    c.cfg.override(c.opt.settings);
    c.con.setBatch(c.cfg.flag("batchmode", false));

    std::string pub = c.cfg.get("pubring");
    std::string sec = c.cfg.get("secring");
    c.pubPath = pub.empty() ? c.pgpDir + "/pubring.pgp" : nativePath(pub);
    c.secPath = sec.empty() ? c.pgpDir + "/secring.pgp" : nativePath(sec);
    // A ring set in the configuration is shown as it was written there; otherwise the name is
    // built from the DOS directory when there is one, else from the native path.
    c.pubDisplay = pub.empty() ? (c.dosDir.empty() ? c.pubPath : toLower(c.dosDir) + "pubring.pgp") : pub;
    c.secDisplay = sec.empty() ? (c.dosDir.empty() ? c.secPath : toLower(c.dosDir) + "secring.pgp") : sec;

    if (c.opt.help) {
        usage(c.con);
        return ExitOk;
    }
    int rc = dispatch(c);
    const std::string &k = c.opt.keyLetters;
    // These are the commands that can make keys, signatures or encrypted output. Listing, adding,
    // extracting and removing leave the seed file alone.
    bool random = c.opt.keyCommand ? (k == "g" || k == "s" || k == "e" || k == "d")
                                   : (c.opt.encrypt || c.opt.sign || c.opt.conventional);
    if (rc == ExitOk && random)
        refreshRandSeed(c);
    return rc;
}

static int dispatch(Context &c)
{
    if (c.opt.keyCommand) {
        const std::string &k = c.opt.keyLetters;
        if (k == "v" || k == "vv" || k == "vc" || k == "c" || k == "vvc")
            return cmdKeyList(c);
        if (k == "g") return cmdKeyGenerate(c);
        if (k == "a") return cmdKeyAdd(c);
        if (k == "x" || k == "xa") return cmdKeyExtract(c);
        if (k == "r") return cmdKeyRemove(c);
        if (k == "rs") return cmdKeyRemoveSigs(c);
        if (k == "d") return cmdKeyDisable(c);
        if (k == "e") return cmdKeyEdit(c);
        if (k == "s") return cmdKeySign(c);
    }
    // The file commands index the first operand, so an empty list must stop here.
    if (c.opt.operands.empty()) {
        usage(c.con);
        return ExitError;
    }
    if (c.opt.encrypt || c.opt.sign || c.opt.conventional)
        return cmdEncrypt(c);
    return cmdDecrypt(c);
}

} // namespace pgp

// The PGP engine: one run of the command line.
#pragma once

#include "config.h"
#include "console.h"
#include "keyring.h"
#include "options.h"

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pgp {

enum ExitCode : int { ExitOk = 0, ExitError = 1, ExitBadSignature = 3, ExitUserAbort = 4 };

struct Context {
    Options opt;
    Config cfg;
    Console con;
    std::string pgpDir;        // native, no trailing slash
    std::string pubPath, secPath;
    std::string pubDisplay, secDisplay; // as PGP shows them

    // PGP-side names as shown in messages: DOS form when PGPPATH was given as one.
    std::string display(const std::string &nativePath) const;
    std::string resolveKeyring(const std::string &operand) const;

    // A loaded keyring (pubring + secring), or nullptr after reporting the error.
    std::unique_ptr<Keyring> openRings(bool withSecret = true);

    // A pass phrase given up front (-z or PGPPASSFD): tried once, never asked again.
    bool fixedPass() const;
    std::optional<std::string> askPass(const std::string &prompt);
    // Asks twice until both agree (or once when given up front).
    std::optional<std::string> askNewPass();
    // Unlocks a secret key (three tries on the console); the pass phrase is
    // returned for callers that need it again, and the key is left unlocked.
    std::optional<std::string> unlock(Keyring &ring, const Key &key);
    // -u, else MyName, else the first secret key.
    std::optional<Key> chooseSigner(Keyring &ring);
    // The first operand as a native path when it names a regular file (its status
    // in st); otherwise says that the file does not exist.
    std::optional<std::string> inputFile(struct stat &st);
    // Asks before an existing file is replaced (+force answers yes).
    bool mayWrite(const std::string &path);
    void wipeInput(const std::string &path);
    // Outputs must reach the disk before the input is wiped: otherwise a crash
    // right after the run could lose both.
    bool syncOutputs() const { return opt.wipe; }

    bool verbose() const { return cfg.number("verbose", 1) > 0; }
    std::string dosDir;        // PGPPATH as DOS text ("c:\pgp\"), empty when native
    std::optional<std::string> fixedPassCache;
    bool fixedUsed = false;
};

int run(const std::vector<std::string> &args);

// Commands (one unit each).
int cmdEncrypt(Context &c);        // -c, -e, -es, -s, -sb, -sta +clearsig
int cmdDecrypt(Context &c);        // a bare file, -p, -d, -m, -b
int cmdKeyList(Context &c);        // -kv, -kvv, -kvc, -kc (with m: through the pager)
int cmdKeyGenerate(Context &c);    // -kg
int cmdKeyAdd(Context &c);         // -ka
int cmdKeyExtract(Context &c);     // -kx, -kxa
int cmdKeyRemove(Context &c);      // -kr
int cmdKeyDisable(Context &c);     // -kd
int cmdKeyRemoveSigs(Context &c);  // -krs
int cmdKeyEdit(Context &c);        // -ke
int cmdKeySign(Context &c);        // -ks

// Adds the keys of a file to a keyring (used by -ka and by a key file given bare).
int addKeysFromData(Context &c, const std::string &data, const std::string &keyringOperand);

} // namespace pgp

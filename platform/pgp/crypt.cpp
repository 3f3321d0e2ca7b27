/*
 * Turns one input file into an encrypted, signed, clear-signed or detached-signature output. Key
 * and pass phrase questions come first, then the route is chosen. Unless the output is a clear
 * signature or a detached one, the input is read as a stream of finished OpenPGP packets with any
 * signature in front, and that stream is either written as it is or encrypted by this program's
 * own packet code or by librnp. Output files are committed only once their content is complete,
 * and the input is wiped only after that succeeded.
 */
#include "crypt.h"

#include "armor.h"
#include "packets.h"
#include "pkencrypt.h"
#include "rsasign.h"
#include "symmetric.h"
#include "util.h"

#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pgp {

namespace {

// Holds a descriptor for the length of a scope. A failed open leaves -1, which the users test for.
struct Fd {
    int fd = -1;
    explicit Fd(const std::string &p) : fd(::open(p.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~Fd() { if (fd >= 0) ::close(fd); }
};

bool streamReader(void *ctx, void *buf, size_t len, size_t *read)
{
    return static_cast<LiteralStream *>(ctx)->read(buf, len, read);
}
// Nothing to close: the stream is a local of cmdEncrypt, which outlives the librnp input reading
// from it.
void streamCloser(void *) {}

bool fileWriter(void *ctx, const void *buf, size_t len) { return static_cast<OutputFile *>(ctx)->write(buf, len); }
// Does not commit, even when librnp reports a normal end; cmdEncrypt commits after it has seen the
// result of the whole operation.
void fileCloser(void *, bool) {}

// Copies what a memory output holds. librnp keeps the buffer, so call this before
// rnp_output_destroy. A failure gives an empty string.
std::string memoryBytes(rnp_output_t out)
{
    uint8_t *buf = nullptr;
    size_t len = 0;
    if (rnp_output_memory_get_buf(out, &buf, &len, false) != RNP_SUCCESS)
        return {};
    return std::string(reinterpret_cast<char *>(buf), len);
}

} // namespace

// `kind` is librnp's name for the armour type, "message" or "signature" here. An empty result
// means the armouring failed.
std::string enarmor(std::string_view data, const char *kind)
{
    rnp_input_t in = nullptr;
    rnp_output_t out = nullptr;
    rnp_input_from_memory(&in, reinterpret_cast<const uint8_t *>(data.data()), data.size(), false);
    rnp_output_to_memory(&out, 0);
    std::string r;
    if (rnp_enarmor(in, out, kind) == RNP_SUCCESS)
        r = memoryBytes(out);
    rnp_input_destroy(in);
    rnp_output_destroy(out);
    return r;
}

// Writes finished output, split into parts when it is armoured and longer than the armorlines
// setting. Binary data passes a limit of 0, which splitArmor answers with a single part named
// `path`.
bool writeOutputText(Context &c, const std::string &path, std::string_view data, bool armored, const std::string &label)
{
    long lines = armored ? c.cfg.number("armorlines", 720) : 0;
    auto parts = splitArmor(path, data, lines);
    // Starts at 1 because cmdEncrypt has already asked about the output path itself. With a split,
    // part 0 is named .as1 by partName, and the loop covers the parts after it.
    for (std::size_t i = 1; i < parts.size(); ++i)
        if (!c.mayWrite(parts[i].name))
            return false;
    // Every part is written before the first is committed, so running out of space in part 3
    // leaves parts 1 and 2 uncommitted as well.
    std::vector<std::unique_ptr<OutputFile>> files;
    for (const auto &p : parts) {
        auto f = std::make_unique<OutputFile>(p.name);
        if (!f->ok() || !f->write(p.text.data(), p.text.size())) {
            c.con.print("\nError: can't create output file '" + c.display(p.name) + "'\n");
            return false;
        }
        files.push_back(std::move(f));
    }
    for (auto &f : files)
        if (!f->commit(c.syncOutputs())) {
            c.con.print("\nError: can't write output file '" + c.display(f->finalPath()) + "'\n");
            return false;
        }
    if (parts.size() == 1) {
        c.con.print("\n" + label + ": " + c.display(path) + "\n");
    } else {
        std::string names;
        for (const auto &p : parts)
            names += (names.empty() ? "" : ", ") + c.display(p.name);
        c.con.print("\nTransport armor files: " + names + "\n");
    }
    return true;
}

// Returns a detached signature packet, or nullopt when the input can't be read or signing fails.
// Text mode signs the canonical form of the text held in memory, binary mode lets librnp read the
// file. The pass phrase is used by RsaSigner only; the librnp path works with the key handle as it
// stands, so the caller unlocks the key beforehand.
std::optional<std::string> makeSignature(Context &, Keyring &ring, const Key &signer, const std::string &pass,
                                         const std::string &path, bool text)
{
    uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    // Declared at function level because librnp reads from this buffer without copying it; it has
    // to last until the input is destroyed.
    std::string canonical;
    rnp_input_t in = nullptr;
    if (text) {
        Fd fd(path);
        auto t = fd.fd >= 0 ? readCanonicalText(fd.fd) : std::nullopt;
        if (!t)
            return std::nullopt;
        canonical = std::move(*t);
        // RSA keys are tried with RsaSigner first, as a signature of type 0x01 (canonical text).
        // When the signer can't be opened, control falls through to librnp with the same text.
        if (signer.alg == "RSA") {
            std::unique_ptr<RsaSigner> s;
            if (RsaSigner::open(ring, signer, pass, s) == RsaSigner::Ok)
                return s->sign(0x01, canonical, now);
        }
        rnp_input_from_memory(&in, reinterpret_cast<const uint8_t *>(canonical.data()), canonical.size(), false);
    } else if (rnp_input_from_path(&in, path.c_str()) != RNP_SUCCESS) {
        return std::nullopt;
    }
    rnp_output_t out = nullptr;
    rnp_output_to_memory(&out, 0);
    rnp_op_sign_t op = nullptr;
    std::optional<std::string> result;
    if (rnp_op_sign_detached_create(&op, ring.ffi(), in, out) == RNP_SUCCESS) {
        rnp_op_sign_set_hash(op, "SHA256");
        rnp_op_sign_set_creation_time(op, now);
        if (rnp_op_sign_add_signature(op, signer.handle.get(), nullptr) == RNP_SUCCESS &&
            rnp_op_sign_execute(op) == RNP_SUCCESS)
            result = memoryBytes(out);
        rnp_op_sign_destroy(op);
    }
    rnp_output_destroy(out);
    rnp_input_destroy(in);
    return result;
}

// Takes for each ID the first matching key that is neither revoked nor disabled, and stops at the
// first ID that has none. `out` may then already hold keys for earlier IDs, so it is only of use
// when the result is true.
bool findRecipients(Context &c, Keyring &ring, const std::vector<std::string> &ids, std::vector<Key> &out)
{
    for (const auto &id : ids) {
        auto found = ring.find(id);
        bool got = false;
        std::string why;
        for (auto &k : found) {
            // A skipped key only leaves its reason behind, since a later match may still be
            // usable. The reason is shown when none is, and for a key both revoked and disabled it
            // names the revocation.
            if (ring.trust().get(k.fpr).disabled || k.revoked) {
                why = k.revoked ? "\nKey for user ID \"" + (k.uids.empty() ? k.shortId : k.uids.front()) + "\" has been revoked.\n"
                                : "\nKey for user ID \"" + (k.uids.empty() ? k.shortId : k.uids.front()) + "\" is disabled.\n";
                continue;
            }
            c.con.print("Key for user ID: " + (k.uids.empty() ? std::string() : k.uids.front()) + "\n" + keySummary(k) + "\n");
            out.push_back(std::move(k));
            got = true;
            break;
        }
        if (!got) {
            // An empty `why` means that no key matched at all, as opposed to matches that were all
            // skipped.
            c.con.print(why.empty() ? "\nKey matching userid '" + id + "' not found in file '" + c.pubDisplay + "'.\n" : why);
            return false;
        }
    }
    return true;
}

// Runs the whole command in a fixed order: input and output names, key rings, recipients, signer,
// pass phrases, leave to write, and only then the work. Each route below (clear signature,
// detached signature, signed only, own encryption, librnp encryption) returns by itself, and the
// last is what remains when none of the others applies.
int cmdEncrypt(Context &c)
{
    const Options &o = c.opt;
    struct stat st {};
    const std::optional<std::string> input = c.inputFile(st);
    if (!input)
        return ExitError;
    const std::string &in = *input;
    const bool encrypting = o.encrypt || o.conventional;
    // A clear signature needs all of signing, armour, text mode and the clearsig setting, and no
    // encryption. Its branch comes before the detached one, so it wins when both flags are true.
    const bool clearsig = o.sign && !encrypting && o.armor && o.textMode && c.cfg.flag("clearsig", false);
    const bool detached = o.sign && o.detach && !encrypting;
    // Armour decides before the detached test: an armoured detached signature gets ".asc", a
    // binary one ".sig".
    std::string outPath = o.outFile ? nativePath(*o.outFile)
                                    : forceExtension(in, o.armor ? ".asc" : detached ? ".sig" : ".pgp");
    if (outPath == in) {
        c.con.print("\nError: the output file would replace the input file '" + c.display(in) + "'.\n");
        return ExitError;
    }

    std::unique_ptr<Keyring> ring;
    if (o.encrypt || o.sign) {
        ring = c.openRings(o.sign);
        if (!ring)
            return ExitError;
    } else {
        // Conventional encryption alone needs no key files; the empty keyring only keeps `ring`
        // from being null.
        ring = std::make_unique<Keyring>();
    }

    // Recipients first: a mistyped name costs no pass phrase.
    std::vector<Key> recipients;
    if (o.encrypt) {
        // Operand 0 is the input file, so the user IDs start at operand 1.
        std::vector<std::string> ids(o.operands.begin() + 1, o.operands.end());
        if (ids.empty()) {
            c.con.print("\nRecipients' public key(s) will be used to encrypt. \nA user ID is required to select the recipient's public key. \n");
            auto a = c.con.ask("Enter the recipient's user ID: ");
            if (!a || trim(*a).empty())
                return ExitError;
            ids.push_back(trim(*a));
        } else {
            c.con.print("\n\nRecipients' public key(s) will be used to encrypt. \n");
        }
        if (!findRecipients(c, *ring, ids, recipients))
            return ExitError;
    }

    std::optional<Key> signer;
    std::string signPass;
    if (o.sign) {
        c.con.print("\nA secret key is required to make a signature. \n");
        signer = c.chooseSigner(*ring);
        if (!signer)
            return ExitError;
        auto p = c.unlock(*ring, *signer);
        if (!p)
            return ExitError;
        signPass = std::move(*p);
    }
    // Wipes the pass phrase on every way out of the function. It holds a reference, so it must be
    // declared after its string: destruction runs in reverse order, and the bytes are wiped while
    // the string still exists.
    struct PassGuard {
        std::string &s;
        ~PassGuard() { clearSecret(s); }
    } guard{signPass};

    std::string convPass;
    PassGuard guard2{convPass};
    if (o.conventional) {
        c.con.print("\nYou need a pass phrase to encrypt the file. \n");
        auto p = c.askNewPass();
        if (!p)
            return ExitError;
        convPass = std::move(*p);
    }

    // Asked before anything is created on disk. A refusal gives ExitUserAbort, so it can be told
    // from an error.
    if (!c.mayWrite(outPath))
        return ExitUserAbort;

    // Clear-signed text.
    if (clearsig) {
        auto text = readFile(in);
        if (!text)
            return ExitError;
        // DOS text throughout (the armour lines are CR LF too); the framework adds a
        // line end of its own after the last line.
        std::string body;
        TextCanonicalizer canon;
        canon.feed(*text, body);
        clearSecret(*text);
        // Removes exactly one line end: "a\r\n\r\n" becomes "a\r\n", so a blank last line in the
        // input survives. A text without a final line end is left alone.
        if (!body.empty() && body.back() == '\n') {
            body.pop_back();
            if (!body.empty() && body.back() == '\r')
                body.pop_back();
        }
        rnp_input_t rin = nullptr;
        rnp_output_t rout = nullptr;
        rnp_input_from_memory(&rin, reinterpret_cast<const uint8_t *>(body.data()), body.size(), false);
        rnp_output_to_memory(&rout, 0);
        rnp_op_sign_t op = nullptr;
        std::string result;
        if (rnp_op_sign_cleartext_create(&op, ring->ffi(), rin, rout) == RNP_SUCCESS) {
            rnp_op_sign_set_hash(op, "SHA256");
            if (rnp_op_sign_add_signature(op, signer->handle.get(), nullptr) == RNP_SUCCESS &&
                rnp_op_sign_execute(op) == RNP_SUCCESS)
                result = memoryBytes(rout);
            rnp_op_sign_destroy(op);
        }
        rnp_input_destroy(rin);
        rnp_output_destroy(rout);
        // librnp was given this buffer without a copy, so it may be wiped only after the input
        // reading it has been destroyed.
        clearSecret(body);
        // `result` stays empty when creating, adding the key or executing fails, so this one test
        // covers them all.
        if (result.empty()) {
            c.con.print("\nSigning error.\n");
            return ExitError;
        }
        OutputFile f(outPath);
        if (!f.ok() || !f.write(result.data(), result.size()) || !f.commit(c.syncOutputs())) {
            c.con.print("\nError: can't write output file '" + c.display(outPath) + "'\n");
            return ExitError;
        }
        c.con.print("\nClear signature file: " + c.display(outPath) + "\n");
        if (o.wipe)
            c.wipeInput(in);
        return ExitOk;
    }

    // The signature has to exist before the stream starts, because it goes in front of the literal
    // data. The input is therefore read twice, once here for signing and once more by the stream.
    std::string sigPacket;
    if (o.sign) {
        auto s = makeSignature(c, *ring, *signer, signPass, in, o.textMode);
        if (!s) {
            c.con.print("\nSigning error.\n");
            return ExitError;
        }
        sigPacket = std::move(*s);
    }

    // A detached signature is the whole output, so this route ends before the input is opened for
    // streaming.
    if (detached) {
        bool ok = o.armor ? writeOutputText(c, outPath, enarmor(sigPacket, "signature"), true, "Transport armor file")
                          : writeOutputText(c, outPath, sigPacket, false, "Signature file");
        if (ok && o.wipe)
            c.wipeInput(in);
        return ok ? ExitOk : ExitError;
    }

    Fd fd(in);
    if (fd.fd < 0) {
        c.con.print("\nCan't open input plaintext file '" + o.operands[0] + "'\n");
        return ExitError;
    }
    LiteralStream::Params lp;
    lp.fd = fd.fd;
    lp.format = o.textMode ? 't' : 'b';
    // OpenPGP reserves the name "_CONSOLE" for data meant for the reader's eyes only. It is used
    // only when the message is encrypted as well; otherwise the file's own name goes in.
    lp.name = (o.more && encrypting) ? "_CONSOLE" : baseName(in);
    lp.mtime = static_cast<uint32_t>(st.st_mtime);
    lp.compress = c.cfg.flag("compress", true);
    // Empty when nothing was signed, and the stream then has no signature in front.
    lp.prefix = sigPacket;
    lp.size = static_cast<uint64_t>(st.st_size);
    LiteralStream stream(std::move(lp));

    if (!encrypting) {
        // Signed only: [signature][literal], compressed, written as it is or armoured.
        std::string all;
        // Gathers the message in memory, since writeOutputText and enarmor both take the complete
        // data.
        char buf[65536];
        size_t got = 0;
        while (stream.read(buf, sizeof buf, &got) && got > 0)
            all.append(buf, got);
        bool ok = o.armor ? writeOutputText(c, outPath, enarmor(all, "message"), true, "Transport armor file")
                          : writeOutputText(c, outPath, all, false, "Signature file");
        if (ok && o.wipe)
            c.wipeInput(in);
        return ok ? ExitOk : ExitError;
    }

    // Our own packets where they carry the message: conventional encryption, and
    // encryption to RSA keys in an AES cipher. Anything else goes through librnp.
    std::vector<RsaRecipient> rsaTo;
    const int aesId = aesCipherId(c.cfg.get("cipher", "AES256"));
    // Pass phrase and recipients together are left to librnp: `rsaTo` stays empty, and the test
    // further down fails too because o.encrypt is set. The same happens when the cipher setting
    // gives an id of 0.
    if (o.encrypt && !o.conventional && aesId != 0) {
        for (const auto &k : recipients) {
            auto r = rsaRecipient(k);
            if (!r) {
                // One recipient that can't be handled here sends all of them to librnp. With three
                // recipients and the second unsuitable, the list is emptied, so no message is made
                // for the first alone.
                rsaTo.clear();
                break;
            }
            rsaTo.push_back(std::move(*r));
        }
    }
    if ((o.conventional && !o.encrypt) || !rsaTo.empty()) {
        OutputFile file(outPath);
        std::string armoredInput;
        ByteSource source = [&](void *b, std::size_t n, std::size_t *got) { return stream.read(b, n, got); };
        // Armour needs the complete ciphertext, so it is collected in memory; binary output goes
        // straight to the file.
        ByteSink sink = [&](const void *b, std::size_t n) {
            if (o.armor) {
                armoredInput.append(static_cast<const char *>(b), n);
                return true;
            }
            return file.write(b, n);
        };
        c.con.print("Just a moment....");
        // An empty `rsaTo` can only mean conventional encryption at this point, as the enclosing
        // test lets nothing else in.
        bool ok = file.ok() && (rsaTo.empty() ? encryptConventional(source, convPass, sink, 0xFF, stream.size())
                                              : encryptToRecipients(source, stream.size(), rsaTo, aesId, sink));
        c.con.print("\n");
        if (!ok) {
            c.con.print("\nEncryption error.\n");
            return ExitError;
        }
        if (o.armor) {
            // With armour this file has received no data. It is given up before writeOutputText
            // opens its own output, which may have the same name.
            file.discard();
            ok = writeOutputText(c, outPath, enarmor(armoredInput, "message"), true, "Transport armor file");
        } else if ((ok = file.commit(c.syncOutputs()))) {
            c.con.print("\nCiphertext file: " + c.display(outPath) + "\n");
        } else {
            c.con.print("\nError: can't write output file '" + c.display(outPath) + "'\n");
        }
        if (ok && o.wipe)
            c.wipeInput(in);
        return ok ? ExitOk : ExitError;
    }

    rnp_input_t rin = nullptr;
    // librnp keeps only a pointer to the stream, so `stream` must stay alive until `rin` is
    // destroyed.
    rnp_input_from_callback(&rin, streamReader, streamCloser, &stream);
    OutputFile file(outPath);
    rnp_output_t rout = nullptr;
    // Armoured output goes to memory because it may still have to be split into parts, which needs
    // the full text.
    if (o.armor)
        rnp_output_to_memory(&rout, 0);
    else
        rnp_output_to_callback(&rout, fileWriter, fileCloser, &file);
    rnp_op_encrypt_t op = nullptr;
    rnp_result_t r = rnp_op_encrypt_create(&op, ring->ffi(), rin, rout);
    if (r == RNP_SUCCESS) {
        // The stream already delivers complete packets; without this flag librnp would wrap them
        // in another literal packet.
        rnp_op_encrypt_set_flags(op, RNP_ENCRYPT_NOWRAP);
        rnp_op_encrypt_set_cipher(op, c.cfg.get("cipher", "AES256").c_str());
        // librnp does the armouring on this route, so the result goes to writeOutputText without a
        // call to enarmor.
        rnp_op_encrypt_set_armor(op, o.armor);
        for (const auto &k : recipients) {
            if (rnp_op_encrypt_add_recipient(op, k.handle.get()) != RNP_SUCCESS) {
                c.con.print("\nKey for user ID \"" + (k.uids.empty() ? k.shortId : k.uids.front()) +
                            "\" can't be used for encryption.\n");
                // The loop goes on, so that each unusable recipient is named in one run. The error
                // stays in `r` and keeps the encryption from starting.
                r = RNP_ERROR_BAD_PARAMETERS;
            }
        }
        // Added beside the recipients, so the message can be opened with either the pass phrase or
        // one of the secret keys.
        if (r == RNP_SUCCESS && o.conventional)
            r = rnp_op_encrypt_add_password(op, convPass.c_str(), "SHA256", 0, "AES256");
        if (r == RNP_SUCCESS) {
            c.con.print("Just a moment....");
            r = rnp_op_encrypt_execute(op);
            c.con.print("\n");
        }
        rnp_op_encrypt_destroy(op);
    }
    // Must be copied out before the next line destroys the memory output.
    std::string armored = o.armor ? memoryBytes(rout) : std::string();
    rnp_output_destroy(rout);
    rnp_input_destroy(rin);
    if (r != RNP_SUCCESS || file.failed()) {
        c.con.print("\nEncryption error: " + std::string(rnp_result_to_string(r)) + "\n");
        return ExitError;
    }
    bool ok;
    if (o.armor) {
        file.discard();
        ok = writeOutputText(c, outPath, armored, true, "Transport armor file");
    } else {
        // `rout` is already destroyed here, so librnp can write nothing more to the file once it
        // is committed.
        ok = file.commit(c.syncOutputs());
        if (ok)
            c.con.print("\nCiphertext file: " + c.display(outPath) + "\n");
        else
            c.con.print("\nError: can't write output file '" + c.display(outPath) + "'\n");
    }
    // The plaintext goes only after the output was committed; a failed write leaves the input
    // untouched.
    if (ok && o.wipe)
        c.wipeInput(in);
    return ok ? ExitOk : ExitError;
}

} // namespace pgp

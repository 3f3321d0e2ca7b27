// A bare file: decrypt it, check its signature, or offer its keys; -p, -d, -m, -b.
#include "armor.h"
#include "crypt.h"
#include "packets.h"
#include "literal.h"
#include "symmetric.h"
#include "util.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pgp {

namespace {

enum class Kind { Encrypted, Signed, Detached, Keys, Cleartext, Unknown };

// Classifies by the first packet that is not a marker. For a binary file the caller passes only
// its first 64 KiB, so the answer must come from the leading tags; for armoured input it passes
// the whole decoded data.
Kind kindOfBinary(std::string_view data)
{
    auto tags = topLevelTags(data);
    while (!tags.empty() && tags.front() == TagMarker)
        tags.erase(tags.begin());
    if (tags.empty())
        return Kind::Unknown;
    switch (tags.front()) {
    case TagPkesk:
    case TagSkesk:
    case TagSymEnc:
    case TagSymEncMdc:
        return Kind::Encrypted;
    // A leading signature can go two ways. Tags of signature, signature mean a detached signature;
    // signature, literal mean that the signed data is in the same file.
    case TagSignature: {
        for (int t : tags)
            if (t != TagSignature)
                return Kind::Signed;
        return Kind::Detached;
    }
    // Compressed or literal data counts as Signed even if no signature turns up. The same verify
    // operation unpacks it, and a report with no bad or missing signature still ends in ExitOk.
    case TagOnePass:
    case TagCompressed:
    case TagLiteral:
        return Kind::Signed;
    case TagPublicKey:
    case TagSecretKey:
        return Kind::Keys;
    default:
        return Kind::Unknown;
    }
}

// Output callback for librnp: ctx is the OutputFile of cmdDecrypt. A failed write is returned as
// false, and cmdDecrypt also asks tmp.failed() before it uses the result.
bool fileWriter(void *ctx, const void *buf, size_t len) { return static_cast<OutputFile *>(ctx)->write(buf, len); }
// What librnp reads when the inside was not taken by LiteralReader: the bytes
// already read, then the rest.
struct ConvInput {
    // Borrowed from the unique_ptr in cmdDecrypt, which must outlive the librnp input made from
    // this struct.
    ConventionalReader *conv = nullptr;
    std::string head;
    // How much of head has been handed out; once it reaches head.size(), reads go to conv.
    std::size_t pos = 0;
};
// A single call takes from head or from conv, not from both, so a short count is normal. With 100
// bytes in head and a request for 4096, the first call gives 100 and the next one reads from conv.
bool convReader(void *ctx, void *buf, size_t len, size_t *read)
{
    auto *in = static_cast<ConvInput *>(ctx);
    if (in->pos < in->head.size()) {
        std::size_t n = std::min(len, in->head.size() - in->pos);
        std::memcpy(buf, in->head.data() + in->pos, n);
        in->pos += n;
        *read = n;
        return true;
    }
    return in->conv->read(buf, len, read);
}
// Nothing to close: cmdDecrypt owns the reader and goes on reading from it after the librnp input
// is destroyed.
void convCloser(void *) {}
// The temp file must stay open when librnp drops its output, because it is still truncated for
// another try, read back or renamed.
void fileCloser(void *, bool) {}

// The source of one run of an operation (librnp consumes its input).
struct Source {
    std::string path;          // read from the file, or
    // When set, it is used instead of path. Armoured input ends up here, joined from its parts
    // and, for keys and detached signatures, already decoded.
    std::optional<std::string> memory;
    // Makes a new input at each call, so a second try starts from the first byte. The caller
    // destroys it. The memory is not copied (the last argument is false), so this Source must
    // outlive the input.
    rnp_input_t open() const
    {
        rnp_input_t in = nullptr;
        if (memory)
            rnp_input_from_memory(&in, reinterpret_cast<const uint8_t *>(memory->data()), memory->size(), false);
        else
            rnp_input_from_path(&in, path.c_str());
        return in;
    }
};

// Gives an empty string when the key is not in the ring or has no user ID; the messages then show
// an empty pair of quotes.
std::string signerName(Keyring &ring, const std::string &keyId)
{
    if (auto k = ring.keyById(keyId); k && !k->uids.empty())
        return k->uids.front();
    return "";
}

struct SigReport {
    // Each signature raises exactly one of these. Anything but success or a key that was not found
    // counts as bad, so an expired signature does too.
    int good = 0, bad = 0, missing = 0;
    std::vector<std::string> raw; // signature packets, for -d and -b
    // True once one signature is of the text type; it picks 't' or 'b' for the literal packet that
    // is rebuilt for keepSig.
    bool text = false;
};

// Must run after the verify operation was executed and before it is destroyed, since the statuses
// and handles belong to it. It prints the result for each signature and returns the counts, from
// which the callers derive the exit code.
SigReport reportSignatures(Context &c, Keyring &ring, rnp_op_verify_t op)
{
    SigReport rep;
    size_t n = 0;
    rnp_op_verify_get_signature_count(op, &n);
    for (size_t i = 0; i < n; ++i) {
        rnp_op_verify_signature_t s = nullptr;
        if (rnp_op_verify_get_signature_at(op, i, &s) != RNP_SUCCESS)
            continue;
        rnp_result_t status = rnp_op_verify_signature_get_status(s);
        rnp_signature_handle_t h = nullptr;
        std::string keyId;
        uint32_t created = 0;
        // Without a handle the key ID stays empty and the time 0, but the signature is still
        // counted below by its status.
        if (rnp_op_verify_signature_get_handle(s, &h) == RNP_SUCCESS && h) {
            RnpString id;
            rnp_signature_get_keyid(h, id.out());
            keyId = id.str();
            rnp_signature_get_creation(h, &created);
            RnpString type;
            rnp_signature_get_type(h, type.out());
            rep.text = rep.text || type.str() == "text";
            rep.raw.push_back(rawSignature(h));
            rnp_signature_handle_destroy(h);
        }
        // PGP shows the short key ID, the last eight hex digits: 0123456789ABCDEF becomes
        // 89ABCDEF.
        std::string shortId = keyId.size() >= 8 ? keyId.substr(keyId.size() - 8) : keyId;
        c.con.print("\nFile has signature.  Public key is required to check signature. \n");
        if (status == RNP_SUCCESS) {
            ++rep.good;
            c.con.print(".\nGood signature from user \"" + signerName(ring, keyId) + "\".\nSignature made " +
                        pgpDateTime(created) + "\n");
        } else if (status == RNP_ERROR_KEY_NOT_FOUND) {
            ++rep.missing;
            c.con.print("\nKey matching expected Key ID " + shortId + " not found in file '" + c.pubDisplay +
                        "'.\n\nWARNING: Can't find the right public key-- can't check signature integrity.\n");
        } else {
            ++rep.bad;
            c.con.print("\nWARNING: Bad signature, doesn't match file contents!\n\nBad signature from user \"" +
                        signerName(ring, keyId) + "\".\nSignature made " + pgpDateTime(created) + "\n");
        }
    }
    return rep;
}

// The signed file is the second operand if there is one, else the signature's name without its
// extension. If that gives no existing file, the user is asked.
int checkDetached(Context &c, Keyring &ring, const Source &sig, const std::string &in)
{
    std::string text = stripExtension(in);
    if (c.opt.operands.size() > 1)
        text = nativePath(c.opt.operands[1]);
    c.con.print("\nFile '" + c.display(in) + "' has signature, but with no text.\n");
    // text equals in when there was no extension to take off or the same file was named twice; the
    // signature file can't serve as its own material.
    if (!fileExists(text) || text == in) {
        auto a = c.con.ask("Please enter filename of material that signature applies to: ");
        if (!a || trim(*a).empty())
            return ExitError;
        text = nativePath(trim(*a));
    } else {
        c.con.print("Text is assumed to be in file '" + c.display(text) + "'.\n");
    }
    rnp_input_t data = nullptr;
    if (rnp_input_from_path(&data, text.c_str()) != RNP_SUCCESS) {
        c.con.print("\nCan't open file '" + c.display(text) + "'\n");
        return ExitError;
    }
    rnp_input_t s = sig.open();
    rnp_op_verify_t op = nullptr;
    SigReport rep;
    // If the operation can't be created, rep keeps its zeros and the code below reports that no
    // signature was found.
    if (rnp_op_verify_detached_create(&op, ring.ffi(), data, s) == RNP_SUCCESS) {
        // The verdict is read from the status of each signature in reportSignatures, not from the
        // result of this call.
        rnp_op_verify_execute(op);
        rep = reportSignatures(c, ring, op);
        rnp_op_verify_destroy(op);
    }
    // The inputs go after the operation that reads from them.
    rnp_input_destroy(s);
    rnp_input_destroy(data);
    if (rep.good == 0 && rep.bad == 0 && rep.missing == 0)
        c.con.print("\nError: no signature found in '" + c.display(in) + "'.\n");
    // Success needs at least one good signature and no other outcome. One good signature plus one
    // with a missing key gives ExitBadSignature, and so does finding none.
    return rep.good > 0 && rep.bad == 0 && rep.missing == 0 ? ExitOk : ExitBadSignature;
}

// A plain output name taken from the message: its last component only.
std::string safeStoredName(const std::string &stored)
{
    std::string n = stored;
    // Both kinds of slash and the drive colon count as separators, whatever system the message
    // came from: "c:\docs\a.txt" gives "a.txt" and "../../x" gives "x".
    auto p = n.find_last_of("/\\:");
    if (p != std::string::npos)
        n = n.substr(p + 1);
    // "docs/" leaves nothing behind its slash, and "." and ".." are directories. The empty result
    // tells the callers to find a name elsewhere.
    if (n.empty() || n == "." || n == "..")
        return {};
    return n;
}

} // namespace

// Works in stages: look at the input, hand keys and detached signatures to their own functions,
// decrypt or verify into a temp file, then decide from the result where the plaintext goes. No
// output name is touched before the result is known. A bad or uncheckable signature still delivers
// the plaintext, but with ExitBadSignature.
int cmdDecrypt(Context &c)
{
    const Options &o = c.opt;
    struct stat st {};
    const std::optional<std::string> input = c.inputFile(st);
    if (!input)
        return ExitError;
    const std::string &in = *input;
    // Look at the start of the file to see what it holds.
    std::string head;
    {
        int fd = ::open(in.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            c.con.print("\nCan't open file '" + o.operands[0] + "'\n");
            return ExitError;
        }
        head.resize(65536);
        ssize_t n = ::read(fd, head.data(), head.size());
        ::close(fd);
        // A failed read returns -1 and is treated like an empty file.
        head.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    }
    Source src{in, std::nullopt};
    Kind kind = Kind::Unknown;
    auto begin = head.find("-----BEGIN PGP ");
    // The armour may follow other text, so the marker is searched for anywhere in the head. A
    // binary packet has the top bit of its first byte set, so such a file stays binary even if the
    // marker occurs inside it. head[0] exists because the marker was found.
    if (begin != std::string::npos && !(static_cast<uint8_t>(head[0]) & 0x80)) {
        auto whole = readFile(in);
        if (!whole)
            return ExitError;
        std::string text = armoredPart(*whole);
        std::string err;
        // Three outcomes: joined text replaces the single part, an error message ends the run, and
        // neither of them means that text is used as it stands.
        if (auto joined = joinArmorParts(in, text, err)) {
            text = std::move(*joined);
        } else if (!err.empty()) {
            c.con.print("\nError: " + err + "\n");
            return ExitError;
        }
        // Cleartext is recognised before dearmor is tried, since its body is plain text; librnp
        // gets it unchanged.
        if (text.rfind("-----BEGIN PGP SIGNED MESSAGE", 0) == 0) {
            kind = Kind::Cleartext;
        } else {
            // Decoded to find the kind. Only keys and detached signatures go on in binary form;
            // for the other kinds the armoured text is kept as the source.
            std::string bin = dearmor(text);
            kind = bin.empty() ? Kind::Unknown : kindOfBinary(bin);
            if (kind == Kind::Keys || kind == Kind::Detached) {
                src.memory = std::move(bin);
                text.clear();
            }
        }
        if (!src.memory)
            src.memory = std::move(text);
    } else {
        kind = kindOfBinary(head);
    }
    if (kind == Kind::Unknown) {
        c.con.print("\nError: '" + o.operands[0] + "' is not a ciphertext, signature, or key file.\n");
        return ExitError;
    }
    if (kind == Kind::Keys) {
        c.con.print("\nFile contains key(s).  Contents follow...\n");
        // A binary key file is read again in full, because head holds at most 64 KiB of it.
        std::string data = src.memory ? *src.memory : readFile(in).value_or("");
        return addKeysFromData(c, data, "");
    }

    auto ring = c.openRings(true);
    if (!ring)
        return ExitError;
    // This waits until the rings are open, because checking a signature needs the signer's public
    // key.
    if (kind == Kind::Detached)
        return checkDetached(c, *ring, src, in);

    std::string outDir = dirName(in);
    // Mode 0600 keeps the plaintext readable by its owner alone while signatures and integrity are
    // still being checked. The final mode is set just before the rename.
    OutputFile tmp(outDir + "/.pgp-out", 0600);
    if (!tmp.ok()) {
        c.con.print("\nError: can't create output file in '" + c.display(outDir) + "'\n");
        return ExitError;
    }

    // Pass phrases: the secret key's is checked while librnp asks, three tries;
    // a conventional one can only be checked by running the operation again.
    bool symmetricAsked = false;
    // This and symmetricAsked record which prompt was shown. They later decide whether another run
    // makes sense and which error message fits.
    bool keyAsked = false;
    // A pass phrase given up front would be the same at each try, so one is enough.
    int keyTries = c.fixedPass() ? 1 : 3;
    // librnp calls this during rnp_op_verify_execute. It captures local variables by reference, so
    // it is valid only while cmdDecrypt runs. Returning nullopt means that no pass phrase is
    // supplied.
    ring->setPassProvider([&](rnp_key_handle_t key, const std::string &context) -> std::optional<std::string> {
        if (context == "decrypt (symmetric)") {
            if (!symmetricAsked)
                c.con.print("\nFile is conventionally encrypted.  \nYou need a pass phrase to decrypt this file. \n");
            symmetricAsked = true;
            return c.askPass("Enter pass phrase: ");
        }
        // Requests for any other purpose, or without a key, are refused.
        if (context != "decrypt" || !key)
            return std::nullopt;
        RnpString id;
        rnp_key_get_keyid(key, id.out());
        auto primary = ring->keyById(id.str());
        c.con.print("\nFile is encrypted.  Secret key is required to read it. \n");
        if (primary)
            c.con.print("Key for user ID: " + (primary->uids.empty() ? std::string() : primary->uids.front()) + "\n" +
                        keySummary(*primary) + "\n");
        c.con.print("\nYou need a pass phrase to unlock your RSA secret key. \n");
        keyAsked = true;
        for (int i = 0; i < keyTries; ++i) {
            auto p = c.askPass("Enter pass phrase: ");
            if (!p)
                return std::nullopt;
            // The unlock only tests the pass phrase. The key is locked again at once and librnp
            // receives the phrase for its own use, so no key stays unlocked because of the test.
            if (rnp_key_unlock(key, p->c_str()) == RNP_SUCCESS) {
                rnp_key_lock(key);
                c.con.print("Pass phrase is good.  Just a moment......\n");
                return p;
            }
            clearSecret(*p);
            c.con.print("\nError:  Bad pass phrase.\n");
        }
        return std::nullopt;
    });

    // Conventionally encrypted data in the usual layout is decrypted here (see symmetric.h).
    std::unique_ptr<ConventionalReader> conv;
    int convFd = -1;
    // Holds a reference, not a copy, so a descriptor opened further down is closed on each way
    // out; -1 means there is none.
    struct FdGuard { int &fd; ~FdGuard() { if (fd >= 0) ::close(fd); } } convGuard{convFd};
    if (kind == Kind::Encrypted) {
        if (src.memory) {
            conv = ConventionalReader::open(-1, *src.memory);
        } else {
            convFd = ::open(in.c_str(), O_RDONLY | O_CLOEXEC);
            if (convFd >= 0)
                conv = ConventionalReader::open(convFd, {});
        }
        // Without a reader the data is left to the librnp loop below, which asks through the
        // provider.
        if (conv) {
            // The provider is not called on this path, so the flag is set by hand; a later failure
            // is then reported as a damaged file.
            symmetricAsked = true;
            c.con.print("\nFile is conventionally encrypted.  \nYou need a pass phrase to decrypt this file. \n");
            int tries = c.fixedPass() ? 1 : 3;
            bool good = false;
            for (int i = 0; i < tries && !good; ++i) {
                auto p = c.askPass("Enter pass phrase: ");
                if (!p)
                    break;
                // The reader judges the phrase here, before any data is decrypted to the output,
                // so a wrong one costs no new run.
                good = conv->setPassPhrase(*p);
                clearSecret(*p);
                if (!good)
                    c.con.print("\nError:  Bad pass phrase.\n");
            }
            if (!good)
                return ExitError;
        }
    }

    rnp_result_t r = RNP_SUCCESS;
    SigReport rep;
    std::string storedName;
    uint32_t storedTime = 0;
    bool noKey = false;
    std::vector<std::string> recipientsIds;
    ConvInput convInput;
    // Set when the literal path has produced the whole result, which skips the librnp loop.
    bool done = false;
    if (conv) {
        convInput.conv = conv.get();
        ByteSource convSrc = [&](void *b, std::size_t n, std::size_t *got) { return conv->read(b, n, got); };
        // If the inside is not plain literal data, open gives nothing and the bytes it has read
        // remain in convInput.head, from where convReader serves them again to librnp.
        if (auto lit = LiteralReader::open(convSrc, convInput.head)) {
            // Plain data: straight to the output file.
            std::string buf(1 << 18, '\0');
            bool ok = true;
            for (;;) {
                std::size_t got = 0;
                if (!lit->read(buf.data(), buf.size(), &got)) {
                    ok = false;
                    break;
                }
                if (got == 0)
                    break;
                if (!tmp.write(buf.data(), got)) {
                    ok = false;
                    break;
                }
            }
            char sink[4096];
            std::size_t got = 0;
            // The literal can end before the encrypted data does. The rest is read and dropped,
            // because intact() can only be judged once the reader has reached its end.
            while (ok && conv->read(sink, sizeof sink, &got) && got > 0) {
            }
            storedName = lit->name();
            storedTime = lit->mtime();
            // RNP_ERROR_BAD_STATE stands for a failed read, write or integrity check. It is not
            // among the codes accepted for produced below, so the user gets the "damaged or
            // incomplete" message and no output file.
            r = ok && conv->intact() ? RNP_SUCCESS : RNP_ERROR_BAD_STATE;
            done = true;
        }
    }
    // Runs once, except that a wrong conventional pass phrase under librnp repeats the whole
    // operation with a fresh input.
    for (int attempt = 0; !done; ++attempt) {
        // An earlier try may have written part of its output; without this the next one would be
        // added behind it.
        tmp.truncate();
        rnp_input_t rin = nullptr;
        if (conv)
            rnp_input_from_callback(&rin, convReader, convCloser, &convInput);
        else
            rin = src.open();
        rnp_output_t rout = nullptr;
        rnp_output_to_callback(&rout, fileWriter, fileCloser, &tmp);
        rnp_op_verify_t op = nullptr;
        r = rnp_op_verify_create(&op, ring->ffi(), rin, rout);
        if (r == RNP_SUCCESS) {
            // With this flag a bad signature inside encrypted data does not fail the run: r can be
            // RNP_SUCCESS while rep.bad is above zero. The exit code is therefore taken from rep.
            rnp_op_verify_set_flags(op, RNP_VERIFY_IGNORE_SIGS_ON_DECRYPT);
            r = rnp_op_verify_execute(op);
            RnpString fname;
            rnp_op_verify_get_file_info(op, fname.out(), &storedTime);
            storedName = fname.str();
            size_t nrec = 0;
            rnp_op_verify_get_recipient_count(op, &nrec);
            // Starts afresh, or a repeated run would list the recipients twice.
            recipientsIds.clear();
            for (size_t i = 0; i < nrec; ++i) {
                rnp_recipient_handle_t rh = nullptr;
                if (rnp_op_verify_get_recipient_at(op, i, &rh) == RNP_SUCCESS) {
                    RnpString kid;
                    rnp_recipient_get_keyid(rh, kid.out());
                    recipientsIds.push_back(kid.str());
                }
            }
            // With other results there is no usable plaintext, so nothing is said about its
            // signatures.
            if (r == RNP_SUCCESS || r == RNP_ERROR_SIGNATURE_INVALID || r == RNP_ERROR_KEY_NOT_FOUND)
                rep = reportSignatures(c, *ring, op);
            rnp_op_verify_destroy(op);
        }
        rnp_output_destroy(rout);
        rnp_input_destroy(rin);
        if (conv) {
            // Read to the end, where the modification detection code is checked.
            char sink[4096];
            size_t got = 0;
            while (conv->read(sink, sizeof sink, &got) && got > 0) {
            }
            // Failed integrity overrides a success or a mere signature problem; a more specific
            // error from librnp is kept.
            if (!conv->intact() && (r == RNP_SUCCESS || r == RNP_ERROR_SIGNATURE_INVALID || r == RNP_ERROR_KEY_NOT_FOUND))
                r = RNP_ERROR_BAD_STATE;
            // No second try here: the reader's stream is used up, and its pass phrase was accepted
            // before.
            break;
        }
        // Three runs at most. With three wrong phrases, attempts 0 and 1 print the error here and
        // go round again; attempt 2 falls through and the message comes from the error branch
        // below.
        if (r == RNP_ERROR_BAD_PASSWORD && symmetricAsked && !keyAsked && !c.fixedPass() && attempt < 2) {
            c.con.print("\nError:  Bad pass phrase.\n");
            continue;
        }
        // Recipients are listed but no pass phrase was asked for, so no secret key matched any of
        // them.
        noKey = !keyAsked && !symmetricAsked && !recipientsIds.empty() &&
                (r == RNP_ERROR_NO_SUITABLE_KEY || r == RNP_ERROR_DECRYPT_FAILED || r == RNP_ERROR_KEY_NOT_FOUND);
        break;
    }
    // The two signature errors leave readable plaintext only if a bad or missing signature
    // explains them. RNP_ERROR_KEY_NOT_FOUND with an empty report counts as a failure.
    bool produced = r == RNP_SUCCESS || ((r == RNP_ERROR_SIGNATURE_INVALID || r == RNP_ERROR_KEY_NOT_FOUND) &&
                                         (rep.bad + rep.missing) > 0);
    if (!produced || tmp.failed()) {
        if (noKey) {
            c.con.print("\nThis message can only be read by:\n");
            for (const auto &id : recipientsIds)
                c.con.print("  keyID: " + (id.size() >= 8 ? id.substr(id.size() - 8) : id) + "\n");
            c.con.print("\nYou do not have the secret key needed to decrypt this file.\n");
        } else if (r == RNP_ERROR_BAD_PASSWORD) {
            c.con.print("\nError:  Bad pass phrase.\n");
        } else if (symmetricAsked || keyAsked) {
            c.con.print("\nError: decryption failed; file '" + o.operands[0] + "' is damaged or incomplete.\n");
        } else {
            c.con.print("\nError: file '" + o.operands[0] + "' is damaged or incomplete (" +
                        rnp_result_to_string(r) + ").\n");
        }
        return ExitError;
    }
    int status = (rep.bad + rep.missing) > 0 ? ExitBadSignature : ExitOk;

    // What to do with the plaintext.
    if (o.more || storedName == "_CONSOLE") {
        if (storedName == "_CONSOLE")
            c.con.print("\n\nThis message is marked \"For your eyes only\".  Display now.\n");
        // The text is taken into memory so that the temp file can be discarded before the pager
        // starts. This branch comes before the choice of a name, so no output file is made even if
        // one was given.
        auto text = readFile(tmp.tempPath());
        tmp.discard();
        c.con.print("\n\nPlaintext message follows...\n------------------------------\n");
        c.con.page(text.value_or(""), c.cfg.get("pager"));
        c.con.print("\nDone...hit any key\n");
        return status;
    }
    std::string outPath;
    if (o.outFile) {
        outPath = nativePath(*o.outFile);
    } else if (o.preserveName && !safeStoredName(storedName).empty()) {
        outPath = outDir + "/" + safeStoredName(storedName);
    } else {
        outPath = stripExtension(in);
        // No extension was removed, so the name in the message is tried next, and the user is
        // asked if that is empty or is the input itself.
        if (outPath == in) {
            std::string stored = safeStoredName(storedName);
            if (!stored.empty() && outDir + "/" + stored != in) {
                outPath = outDir + "/" + stored;
            } else {
                auto a = c.con.ask("\nEnter filename for plaintext output file: ");
                if (!a || trim(*a).empty())
                    return ExitUserAbort;
                outPath = nativePath(trim(*a));
            }
        }
    }
    // Catches the input's own name however it was chosen: given as an option, stored in the
    // message or typed in.
    if (outPath == in) {
        c.con.print("\nError: the output file would replace the input file '" + c.display(in) + "'.\n");
        return ExitError;
    }

    if (o.keepSig && !rep.raw.empty()) {
        // The plaintext with its signature: [signature][literal], as PGP 2.x wrote it.
        auto data = readFile(tmp.tempPath());
        tmp.discard();
        if (!data)
            return ExitError;
        std::string signedMsg;
        for (const auto &s : rep.raw)
            signedMsg += s;
        // The literal body is built in packet order: format, name length, name, four-byte time,
        // data.
        std::string lit;
        lit += rep.text ? 't' : 'b';
        // The length must fit in one byte, hence the cut at 255. "a.txt" is written as 5 followed
        // by its five letters.
        std::string name = safeStoredName(storedName).substr(0, 255);
        lit += static_cast<char>(name.size());
        lit += name;
        putU32(lit, storedTime);
        lit += *data;
        signedMsg += newHeader(TagLiteral, lit.size()) + lit;
        clearSecret(lit);
        clearSecret(*data);
        if (!c.mayWrite(outPath))
            return ExitUserAbort;
        if (!writeOutputText(c, outPath, signedMsg, false, "Plaintext filename"))
            return ExitError;
        return status;
    }

    if (!c.mayWrite(outPath))
        return ExitUserAbort;
    std::string sigPath;
    if (o.detach && !rep.raw.empty()) {
        // Both names are confirmed before either file is written, so a refusal leaves neither of
        // them behind.
        sigPath = forceExtension(outPath, ".sig");
        if (sigPath == in || !c.mayWrite(sigPath))
            return ExitUserAbort;
    }
    ::fchmod(tmp.fd(), 0644 & ~[] { mode_t m = ::umask(0); ::umask(m); return m; }());
    // The mode set just above is 0644 less the umask: with 027 the file gets 0640. Only now does
    // the plaintext appear under its own name.
    if (!tmp.commitAs(outPath, false)) {
        c.con.print("\nError: can't write output file '" + c.display(outPath) + "'\n");
        return ExitError;
    }
    c.con.print("\nPlaintext filename: " + c.display(outPath) + "\n");
    if (!sigPath.empty()) {
        std::string sigs;
        for (const auto &s : rep.raw)
            sigs += s;
        // The plaintext is already in place here, so a failure returns ExitError but leaves that
        // file.
        if (!writeFileAtomic(sigPath, sigs)) {
            c.con.print("\nError: can't write signature file '" + c.display(sigPath) + "'\n");
            return ExitError;
        }
        c.con.print("\nWriting signature certificate to '" + c.display(sigPath) + "'\n");
    }
    return status;
}

} // namespace pgp

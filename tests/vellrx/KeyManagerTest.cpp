// The Key Manager end to end: the real pgp.exe in the DOS window lists, adds,
// disables and certifies keys; GnuPG makes and checks them.
#include "KeyManagerSandbox.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using e2e::Sandbox;

using KeyManager = e2e::KeyManagerSandbox;

// Three listings are compared: the first before Carol is added, the second after, the third once
// Carol is disabled and Bob is certified. Rows count from 0, so select 2 takes Carol and select 1
// takes Bob.
TEST_F(KeyManager, AddsDisablesAndCertifiesAndKeepsTheRecipientListInStep)
{
    gpgKey("Carol <carol@x.org>", box.home() + "/carol.asc");
    // This text could not come from a key listing, so the comparison of the whole file further
    // down passes only if the program has rewritten it.
    box.writeFile(programDir + "/recip.lst", "untouched\r\n");
    const QStringList log = run({
        "command 114",
        "in \"Key Manager\" list",                  // the first listing leaves recip.lst alone
        "in \"Key Manager\" command 111",
        "ZONE1BRW_DIALOG 160=c:\\carol.asc press 169",
        "in \"Key Manager\" list",
        "in \"Key Manager\" select 2",
        "in \"Key Manager\" command 119",
        "type y",
        "in \"Key Manager\" select 1",
        "in \"Key Manager\" command 113",
        "type y",
        "type pw",
        "in \"Key Manager\" select 1",
        "in \"Key Manager\" list",
        "in \"Key Manager\" command 206",
        "in \"Vellora 1.4d\" quit",
    });
    // The star marks the selected row, here Bob from the last select 1. Carol stays in the
    // window's list after being disabled; she drops out of recip.lst only.
    EXPECT_EQ(entries(log), (QStringList{"list 2", "entry Alice Example", "entry Bob",
                                         "list 3", "entry Alice Example", "entry Bob", "entry Carol",
                                         "list 3", "entry Alice Example", "entry* Bob", "entry Carol"}))
        << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains("exec c:\\pgp\\pgp.exe -ka c:\\carol.asc"));
    EXPECT_TRUE(log.contains("exec c:\\pgp\\pgp.exe -kd \"Carol\""));
    EXPECT_TRUE(log.contains("exec c:\\pgp\\pgp.exe -ks \"Bob\""));
    // Disabled: out of recip.lst (rewritten by the -kd listing), shown as pub@.
    EXPECT_EQ(recipients(), QByteArray("Alice Example <alice@x.org>\r\nBob <bob@x.org>\r\n"));
    // pgp.exe is run directly here, outside the program, so the disabled mark is read from the key
    // ring itself and not from what the window shows.
    QByteArray listing;
    tool(box.pgpDir() + "/pgp.exe", {"-kv"}, {}, &listing);
    EXPECT_TRUE(listing.contains("pub@ 1024/")) << listing.toStdString();
    // Alice's certification of Bob, as GnuPG checks it.
    QByteArray sigs;
    // The certification was written to pubring.pgp, which is not GnuPG's own ring, so it has to be
    // imported before --check-sigs can see it.
    tool("gpg", {"--import", box.pgpDir() + "/pubring.pgp"});
    tool("gpg", {"--check-sigs", "bob@x.org"}, {}, &sigs);
    // GnuPG prints sig! only for a signature it has verified. The dot does not match a line break,
    // so the mark and Alice's name must stand on the same line; Bob's own signature on his key
    // does not satisfy this.
    EXPECT_TRUE(QString::fromUtf8(sigs).contains(QRegularExpression("sig!.* Alice Example <alice@x.org>")))
        << sigs.toStdString();
    // Bob was selected again after the -ks command, and the signer pane must then name Alice.
    EXPECT_TRUE(log.contains("pane signer Alice Example  -  <alice@x.org>")) << log.join('\n').toStdString();
}

// Two failures in turn: a file that gives no key, then a ring that cannot be listed. The recipient
// list is read after both, so one comparison covers the two runs.
TEST_F(KeyManager, ADamagedKeyringKeepsTheListAndTheRecipientList)
{
    // Only Bob is written, though the ring holds Alice too. A rewrite from a good listing would
    // add Alice and one from an empty listing would drop Bob, so either would show.
    box.writeFile(programDir + "/recip.lst", "Bob <bob@x.org>\r\n");
    const QStringList log = run({
        "command 114",
        "in \"Key Manager\" list",
        "in \"Key Manager\" command 111",
        "ZONE1BRW_DIALOG 160=c:\\nothing.asc press 169",
        "box OK",
        "in \"Key Manager\" command 206",
        "in \"Vellora 1.4d\" quit",
    });
    // A box is logged as title, text, icon and buttons with a bar between them, then the answer
    // the script gave.
    EXPECT_TRUE(log.contains("box Add from a File|No key was added to your keyrings.|exclamation|OK -> OK"))
        << log.join('\n').toStdString();

    // A ring that is no key ring at all (a damaged packet in the middle still lists).
    const QByteArray damaged(300, '\xff');
    box.writeFile(box.pgpDir() + "/pubring.pgp", damaged);
    // The answer to the box comes straight after command 114, because the listing fails as soon as
    // the Key Manager opens, before the script can ask for the list.
    const QStringList second = run({
        "command 114",
        "box OK",
        "in \"Key Manager\" list",
        "in \"Key Manager\" command 206",
        "in \"Vellora 1.4d\" quit",
    });
    // The doubled backslash stands for a backslash and an n in the log, where the box's line break
    // is written out so that the entry stays on one line.
    EXPECT_TRUE(second.contains("box Key Manager|Error : PGP could not list your public keyring.\\nThe key list was "
                                "not updated.|stop|OK -> OK"))
        << second.join('\n').toStdString();
    EXPECT_TRUE(second.contains("list 0"));
    // A failed listing must leave the ring byte for byte as it was.
    EXPECT_EQ(box.readFile(box.pgpDir() + "/pubring.pgp"), damaged);
    EXPECT_EQ(recipients(), QByteArray("Bob <bob@x.org>\r\n"));
}

// The first run certifies Bob and takes the certification back, which must leave recip.lst alone;
// the second removes Bob's key, which must rewrite it.
TEST_F(KeyManager, RemoveRewritesTheRecipientListAndRemoveSignatureDoesNot)
{
    box.writeFile(programDir + "/recip.lst", "untouched\r\n");
    run({
        "command 114",
        "in \"Key Manager\" select 1",
        "in \"Key Manager\" command 113",  // Alice certifies Bob
        "type y",
        "type pw",
        "in \"Key Manager\" select 1",
        "in \"Key Manager\" command 120",  // and the certification goes again
        "type y",
        "in \"Key Manager\" command 206",
        "in \"Vellora 1.4d\" quit",
    });
    // The filter keeps the pgp.exe commands and leaves out the batch file runs, which are counted
    // separately below.
    QStringList execs = box.log().filter("exec c:\\pgp");
    EXPECT_EQ(execs, (QStringList{"exec c:\\pgp\\pgp.exe -ks \"Bob\"", "exec c:\\pgp\\pgp.exe -krs \"Bob\""}));
    EXPECT_EQ(box.log().filter("exec vellora.bat").size(), 3) << box.log().join('\n').toStdString();
    EXPECT_EQ(recipients(), QByteArray("untouched\r\n"));

    // Bob is still row 1, since the first run changed only the signatures on his key.
    run({
        "command 114",
        "in \"Key Manager\" select 1",
        "in \"Key Manager\" command 118",
        "type y",
        "type y",
        "in \"Key Manager\" list",
        "in \"Key Manager\" command 206",
        "in \"Vellora 1.4d\" quit",
    });
    EXPECT_TRUE(box.log().contains("exec c:\\pgp\\pgp.exe -kr \"Bob\""));
    EXPECT_EQ(recipients(), QByteArray("Alice Example <alice@x.org>\r\n"));
    // Only the part from the last one-key listing on is compared, so listings made while Bob was
    // still there do not matter. If there is no such listing, the result cannot equal the expected
    // list and the check fails.
    EXPECT_EQ(entries(box.log()).mid(entries(box.log()).lastIndexOf("list 1")),
              (QStringList{"list 1", "entry Alice Example"}));
}

// Each press in KEYMNG_DIALOG picks a command, whose own dialog then asks for the fields: 160 and
// 161 fill them, 169 accepts, 2 cancels.
TEST_F(KeyManager, PanoramaBuildsItsCommandLines)
{
    box.writeFile(programDir + "/recip.lst", "Alice Example <alice@x.org>\r\nBob <bob@x.org>\r\n");
    run({
        "command 114",
        "in \"Key Manager\" command 121",
        "KEYMNG_DIALOG press 128",
        "ZONE2BRW_DIALOG press 169",                 // both fields empty
        "in \"Key Manager\" command 121",
        "KEYMNG_DIALOG press 129",
        "ZONE2BRW_DIALOG \"160=Bob <bob@x.org>\" \"161=c:\\my rings\\pub.pgp\" press 169",
        "in \"Key Manager\" command 121",
        "KEYMNG_DIALOG press 131",
        "ZONE3BRL_DIALOG \"160=Bob <bob@x.org>\" \"161=c:\\bob<1>.asc\" press 169",
        "in \"Key Manager\" command 121",
        "KEYMNG_DIALOG press 135",
        "ZONE2BRW_DIALOG press 2",                    // cancelled: nothing runs
        "in \"Key Manager\" command 121",
        "KEYMNG_DIALOG press 2",
        "in \"Key Manager\" command 121",
        "KEYMNG_DIALOG press 126",
        "ZONE3BLL_DIALOG 160=Bob \"161=Alice Example <alice@x.org>\" press 169",
        "type y",
        "type pw",
        "in \"Key Manager\" command 206",
        "in \"Vellora 1.4d\" quit",
    });
    EXPECT_EQ(box.log().filter("exec c:\\pgp"),
              (QStringList{"exec c:\\pgp\\pgp.exe -mkv ",
                           "exec c:\\pgp\\pgp.exe -mkvv \"<bob@x.org>\" \"c:\\my rings\\pub.pgp\"",
                           "exec c:\\pgp\\pgp.exe -kx \"<bob@x.org>\" c:\\bob<1>.asc",
                           "exec c:\\pgp\\pgp.exe -ks \"Bob\" -u \"<alice@x.org>\""}))
        << box.log().join('\n').toStdString();
    EXPECT_TRUE(box.log().contains("dialog KEYMNG_DIALOG \"Panorama of Key Management commands...\" -> press 2"));
}

TEST_F(KeyManager, GenerateMakesAKeyGnuPGTakesAndAFileKeyShowsGnuPGsIdAndFingerprint)
{
    gpgKey("Carol <carol@x.org>", box.home() + "/carol.asc");
    // The four typed lines answer -kg in order: key size, user ID, then the pass phrase twice.
    // Erin is added before Carol, so Carol is row 3 after Alice, Bob and Erin.
    const QStringList log = run({
        "command 114",
        "in \"Key Manager\" command 110",
        "type 1024",
        "type Erin <erin@x.org>",
        "type pw",
        "type pw",
        "in \"Key Manager\" command 111",
        "ZONE1BRW_DIALOG 160=c:\\carol.asc press 169",
        "in \"Key Manager\" select 3",
        "in \"Key Manager\" list",
        "in \"Key Manager\" command 206",
        "in \"Vellora 1.4d\" quit",
    });
    EXPECT_TRUE(log.contains("exec c:\\pgp\\pgp.exe -kg"));
    EXPECT_TRUE(log.contains("entry Erin")) << log.join('\n').toStdString();
    // Carol's panes carry GnuPG's own key ID and fingerprint.
    QByteArray colons;
    tool("gpg", {"--with-colons", "--fingerprint", "carol@x.org"}, {}, &colons);
    QString fpr;
    // In the colon format the tenth field of an fpr record, index 9, is the fingerprint. Only the
    // first record is kept, because later ones can belong to subkeys.
    for (const QByteArray &line : colons.split('\n'))
        if (line.startsWith("fpr:") && fpr.isEmpty())
            fpr = QString::fromLatin1(line.split(':').value(9));
    // The loop below cuts exactly 40 digits, so the test stops here if GnuPG gave no fingerprint
    // or one of another length.
    ASSERT_EQ(fpr.size(), 40);
    QString spaced;
    // Ten groups of four digits with one space between them; the test on i keeps a space from
    // leading the first group.
    for (int i = 0; i < 40; i += 4)
        spaced += (i ? " " : "") + fpr.mid(i, 4);
    // The short key ID is the last eight digits of the fingerprint.
    EXPECT_TRUE(log.contains("pane " + fpr.right(8))) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains("pane " + spaced)) << spaced.toStdString();
    // Erin's key, exported by pgp.exe, imports into GnuPG.
    ASSERT_EQ(tool(box.pgpDir() + "/pgp.exe", {"-kxa", "Erin", box.root() + "/erin.asc"}), 0);
    EXPECT_EQ(tool("gpg", {"--batch", "--import", box.root() + "/erin.asc"}), 0);
    QByteArray keys;
    tool("gpg", {"--list-keys", "erin@x.org"}, {}, &keys);
    EXPECT_TRUE(keys.contains("Erin <erin@x.org>")) << keys.toStdString();
}

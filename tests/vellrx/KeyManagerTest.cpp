// The Key Manager end to end: the real pgp.exe in the DOS window lists, adds,
// disables and certifies keys; GnuPG makes and checks them.
#include "KeyManagerSandbox.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using e2e::Sandbox;

using KeyManager = e2e::KeyManagerSandbox;

TEST_F(KeyManager, AddsDisablesAndCertifiesAndKeepsTheRecipientListInStep)
{
    gpgKey("Carol <carol@x.org>", box.home() + "/carol.asc");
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
    EXPECT_EQ(entries(log), (QStringList{"list 2", "entry Alice Example", "entry Bob",
                                         "list 3", "entry Alice Example", "entry Bob", "entry Carol",
                                         "list 3", "entry Alice Example", "entry* Bob", "entry Carol"}))
        << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains("exec c:\\pgp\\pgp.exe -ka c:\\carol.asc"));
    EXPECT_TRUE(log.contains("exec c:\\pgp\\pgp.exe -kd \"Carol\""));
    EXPECT_TRUE(log.contains("exec c:\\pgp\\pgp.exe -ks \"Bob\""));
    // Disabled: out of recip.lst (rewritten by the -kd listing), shown as pub@.
    EXPECT_EQ(recipients(), QByteArray("Alice Example <alice@x.org>\r\nBob <bob@x.org>\r\n"));
    QByteArray listing;
    tool(box.pgpDir() + "/pgp.exe", {"-kv"}, {}, &listing);
    EXPECT_TRUE(listing.contains("pub@ 1024/")) << listing.toStdString();
    // Alice's certification of Bob, as GnuPG checks it.
    QByteArray sigs;
    tool("gpg", {"--import", box.pgpDir() + "/pubring.pgp"});
    tool("gpg", {"--check-sigs", "bob@x.org"}, {}, &sigs);
    EXPECT_TRUE(QString::fromUtf8(sigs).contains(QRegularExpression("sig!.* Alice Example <alice@x.org>")))
        << sigs.toStdString();
    EXPECT_TRUE(log.contains("pane signer Alice Example  -  <alice@x.org>")) << log.join('\n').toStdString();
}

TEST_F(KeyManager, ADamagedKeyringKeepsTheListAndTheRecipientList)
{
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
    EXPECT_TRUE(log.contains("box Add from a File|No key was added to your keyrings.|exclamation|OK -> OK"))
        << log.join('\n').toStdString();

    // A ring that is no key ring at all (a damaged packet in the middle still lists).
    const QByteArray damaged(300, '\xff');
    box.writeFile(box.pgpDir() + "/pubring.pgp", damaged);
    const QStringList second = run({
        "command 114",
        "box OK",
        "in \"Key Manager\" list",
        "in \"Key Manager\" command 206",
        "in \"Vellora 1.4d\" quit",
    });
    EXPECT_TRUE(second.contains("box Key Manager|Error : PGP could not list your public keyring.\\nThe key list was "
                                "not updated.|stop|OK -> OK"))
        << second.join('\n').toStdString();
    EXPECT_TRUE(second.contains("list 0"));
    EXPECT_EQ(box.readFile(box.pgpDir() + "/pubring.pgp"), damaged);
    EXPECT_EQ(recipients(), QByteArray("Bob <bob@x.org>\r\n"));
}

// The Key Manager's clipboard commands on the real X11 clipboard: a GnuPG key
// put there by xclip is added, and a key extracted to the clipboard is read back
// by xclip and imported into GnuPG. Needs DISPLAY and xclip (else skipped, 77).
#include "KeyManagerSandbox.h"
#include "X11TestMain.h"

#include <QDir>
#include <QFileInfo>

using e2e::Sandbox;
using KeyManagerClipboard = e2e::KeyManagerSandbox;

namespace {

// Whether a process runs the program `path` (its keeper hand-over may outlast vellora).
bool running(const QString &path)
{
    // The exe link of a process names its program file, so path must be absolute. Entries of /proc
    // that are no processes have no such link and give an empty target, which matches nothing.
    for (const QString &pid : QDir("/proc").entryList(QDir::Dirs))
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == path)
            return true;
    return false;
}

// Asks the clipboard afresh with each call, which lets the callers poll it. If xclip has no text
// to print, the result is empty.
QByteArray clipboardText()
{
    QProcess p;
    p.start("xclip", {"-selection", "clipboard", "-o"});
    p.waitForFinished(10000);
    return p.readAllStandardOutput();
}

} // namespace

TEST_F(KeyManagerClipboard, AddsFromAndExtractsToTheClipboard)
{
    gpgKey("Dan <dan@x.org>", box.home() + "/dan.asc");
    // The clipboard under test is that of the X server, so the programs must run on the xcb
    // platform and on the same display as xclip.
    box.setEnv("QT_QPA_PLATFORM", "xcb");
    box.setEnv("DISPLAY", qEnvironmentVariable("DISPLAY"));
    QProcess in;
    in.setStandardInputFile(box.home() + "/dan.asc");
    // xclip leaves a process in the background that serves the clipboard. Without the null device
    // it would keep hold of the output pipe.
    in.setStandardOutputFile(QProcess::nullDevice());
    in.start("xclip", {"-selection", "clipboard", "-i"});
    ASSERT_TRUE(in.waitForStarted());
    in.waitForFinished(2000);

    // The first list must show the key added from the clipboard. The second one comes after the
    // extraction and serves as the sign that it is done.
    box.writeScript({
        "command 114",
        "in \"Key Manager\" command 112",
        "in \"Key Manager\" list",
        "in \"Key Manager\" select 0",
        "in \"Key Manager\" command 117",
        "in \"Key Manager\" list",
    });
    QProcess *vellora = box.start(programDir + "/vellora");
    // Script lines run in order, so two list lines mean that the extraction has been carried out.
    // Only then are the closing commands appended.
    ASSERT_TRUE(e2e::waitUntil([&] { return box.log().filter("list ").size() == 2; }, 60000))
        << box.log().join('\n').toStdString();
    box.appendScript("in \"Key Manager\" command 206");
    box.appendScript("in \"Vellora 1.4d\" quit");
    const Sandbox::Result r = Sandbox::finish(vellora, 60000);
    EXPECT_TRUE(r.finished);
    // Read after both programs have ended: the extracted key outlives them.
    EXPECT_TRUE(e2e::waitUntil([&] { return !running(programDir + "/vellrx"); }, 30000));
    QByteArray extracted;
    // The text is assigned inside the condition, so the last reading is kept for the checks and
    // their messages even when the wait runs out.
    e2e::waitUntil([&] { return (extracted = clipboardText()).startsWith("-----BEGIN"); }, 10000);
    const QStringList log = box.log();
    EXPECT_TRUE(log.contains("entry Dan")) << log.join('\n').toStdString();
    EXPECT_TRUE(extracted.startsWith("-----BEGIN PGP PUBLIC KEY BLOCK-----")) << extracted.toStdString();

    // The extracted key of Alice imports into GnuPG.
    box.writeFile(box.root() + "/alice.asc", extracted);
    // tool runs with the sandbox's environment, so the key goes into its own GnuPG home and not
    // into the user's.
    EXPECT_EQ(tool("gpg", {"--batch", "--import", box.root() + "/alice.asc"}), 0);
    QByteArray keys;
    tool("gpg", {"--list-keys", "alice@x.org"}, {}, &keys);
    EXPECT_TRUE(keys.contains("Alice Example <alice@x.org>")) << keys.toStdString();
}

TEST_F(KeyManagerClipboard, NoTextOnTheClipboardIsNoKey)
{
    box.setEnv("QT_QPA_PLATFORM", "xcb");
    box.setEnv("DISPLAY", qEnvironmentVariable("DISPLAY"));
    // A picture only.
    QProcess in;
    in.setStandardInputFile(Sandbox::program("ICON0.png"));
    in.setStandardOutputFile(QProcess::nullDevice());
    // Offers the data under the type image/png only, so a request for text finds nothing.
    in.start("xclip", {"-selection", "clipboard", "-t", "image/png", "-i"});
    ASSERT_TRUE(in.waitForStarted());
    in.waitForFinished(2000);
    // Kept for a comparison byte by byte at the end: the refused command must leave the key ring
    // as it was.
    const QByteArray ring = box.readFile(box.pgpDir() + "/pubring.pgp");
    box.writeScript({
        "command 114",
        "in \"Key Manager\" command 112",
        "box OK",
        "in \"Key Manager\" command 206",
        "in \"Vellora 1.4d\" quit",
    });
    const Sandbox::Result r = box.run(programDir + "/vellora", {}, 60000);
    EXPECT_TRUE(r.finished);
    EXPECT_TRUE(box.log().contains("box Add from the Clipboard|There is no valid key in the clipboard !|exclamation|OK -> OK"))
        << box.log().join('\n').toStdString();
    EXPECT_EQ(box.readFile(box.pgpDir() + "/pubring.pgp"), ring);
}

TEST_F(KeyManagerClipboard, ExtractionsUpTo256KiBReachTheClipboard)
{
    box.setEnv("QT_QPA_PLATFORM", "xcb");
    box.setEnv("DISPLAY", qEnvironmentVariable("DISPLAY"));
    // A stand-in pgp.exe that extracts a key of a given size and is the real one otherwise.
    ASSERT_TRUE(QFile::rename(box.pgpDir() + "/pgp.exe", box.pgpDir() + "/real-pgp"));
    // For -kxa the empty loop leaves the last argument, the output file, in last. The sed call
    // drops a leading z: and turns backslashes round, so z:\tmp\a.asc becomes /tmp/a.asc. The file
    // is then filled with KX_SIZE letters k. Every other call goes on to the renamed program with
    // its arguments unchanged, so listing the keys still works.
    box.writeFile(box.pgpDir() + "/pgp.exe",
                  "#!/bin/sh\n"
                  "if [ \"$1\" = -kxa ]; then\n"
                  "  for last; do :; done\n"
                  "  out=$(printf '%s' \"$last\" | sed 's/^[zZ]://; s/\\\\/\\//g')\n"
                  "  head -c \"$KX_SIZE\" /dev/zero | tr '\\0' k > \"$out\"\n"
                  "  exit 0\n"
                  "fi\n"
                  "exec \"$(dirname \"$0\")/real-pgp\" \"$@\"\n");
    QFile::setPermissions(box.pgpDir() + "/pgp.exe", QFile::permissions(box.pgpDir() + "/pgp.exe") | QFileDevice::ExeOwner);
    // 262144 is 256 * 1024, the largest size that is accepted; one byte more must be refused.
    for (const int size : {262144, 262145}) {
        QProcess in; // a text that an extraction replaces, or keeps
        in.setStandardOutputFile(QProcess::nullDevice());
        in.start("xclip", {"-selection", "clipboard", "-i"});
        in.write("before");
        // xclip reads its input to the end, so the channel has to be closed before it takes over
        // the clipboard.
        in.closeWriteChannel();
        in.waitForFinished(2000);
        box.setEnv("KX_SIZE", QString::number(size));
        QStringList script{"command 114", "in \"Key Manager\" select 0", "in \"Key Manager\" command 117"};
        // Only the refused size shows a box, so only that round has an answer for it in the
        // script.
        if (size > 262144)
            script << "box OK";
        box.writeScript(script << "in \"Key Manager\" list");
        QProcess *vellora = box.start(programDir + "/vellora");
        ASSERT_TRUE(e2e::waitUntil([&] { return box.log().filter("list ").size() >= 1; }, 60000))
            << box.log().join('\n').toStdString();
        // Read while the Key Manager is still open, unlike in the first test, so here the text
        // must arrive without the program ending.
        const QByteArray text = clipboardText();
        box.appendScript("in \"Key Manager\" command 206");
        box.appendScript("in \"Vellora 1.4d\" quit");
        EXPECT_TRUE(Sandbox::finish(vellora, 60000).finished);
        // The next round starts the same programs from the same directory, so the test waits until
        // none of this round is left.
        EXPECT_TRUE(e2e::waitUntil([&] { return !running(programDir + "/vellrx"); }, 30000));
        if (size == 262144) {
            EXPECT_EQ(text, QByteArray(size, 'k'));
        } else {
            EXPECT_EQ(text, QByteArray("before"));
            EXPECT_TRUE(box.log().contains("box Extract to the Clipboard|Too much data to send to the clipboard (Max 256 "
                                           "KB)|stop|OK -> OK"))
                << box.log().join('\n').toStdString();
        }
        // Holds for both sizes: the file must be gone after a refusal too.
        EXPECT_FALSE(QFile::exists(programDir + "/~cbdump.asc"));
        // The next round waits for a list line; one left over from this round would end that wait
        // at once.
        QFile::remove(box.logPath());
    }
}

int main(int argc, char **argv)
{
    return e2e::runX11Tests(argc, argv, {"xclip"});
}

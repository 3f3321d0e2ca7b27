// The clipboard commands on the real X11 clipboard: xclip puts the text there and
// reads what is left after vellora has ended, the real pgp.exe runs in its DOS
// window, GnuPG reads and writes the PGP side. Needs DISPLAY and xclip (else 77).
#include "PgpFixture.h"
#include "X11TestMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

using namespace e2e;

namespace {

const QByteArray kIni = "[Settings]\r\nCheckPassword=0\r\n";
const QString kKeyPassLine = QString("PASSWORD1_DIALOG 125=%1 press 141").arg(kKeyPass);
const QString kConventionalLine =
    QString("PASSWORD2_DIALOG 125=%1 126=%1 press 141").arg(kConventionalPass);
// Text that is not Latin-1: each character must come back as the same bytes.
const QByteArray kText = "Gr\xc3\xbc\xc3\x9f" "e, na\xc3\xafve caf\xc3\xa9 \xe2\x80\x94 \xe2\x9c\x93\nsecond line\n";

QByteArray xclip(const QStringList &args, const QByteArray &input = {}, bool wait = true)
{
    QProcess p;
    p.setStandardOutputFile(wait ? QString() : QProcess::nullDevice());
    p.start("xclip", QStringList{"-selection", "clipboard"} + args);
    p.waitForStarted(10000);
    p.write(input);
    p.closeWriteChannel();
    // "xclip -i" stays in the background to serve the text; its first process ends.
    p.waitForFinished(10000);
    return wait ? p.readAllStandardOutput() : QByteArray();
}

void setClipboard(const QByteArray &data, const QString &type = "UTF8_STRING")
{
    xclip({"-t", type, "-i"}, data, false);
    // Served once the X server has made xclip the owner.
    EXPECT_TRUE(waitUntil([&] { return xclip({"-t", "TARGETS", "-o"}).contains(type.toLatin1()); }, 10000));
}

QByteArray clipboard()
{
    return xclip({"-t", "UTF8_STRING", "-o"});
}

QString stopBox(const QString &caption, const QString &text)
{
    return "box " + caption + "|" + text + "|stop|OK -> OK";
}
QString infoBox(const QString &caption, const QString &text)
{
    return "box " + caption + "|" + text + "|information|OK -> OK";
}

// A process running the program file `path`.
bool runningFrom(const QString &path)
{
    for (const QString &pid : QDir("/proc").entryList(QDir::Dirs))
        if (QFileInfo(QString("/proc/%1/exe").arg(pid)).symLinkTarget() == path)
            return true;
    return false;
}

class ClipboardTest : public PgpFixture {
protected:
    void SetUp() override
    {
        PgpFixture::SetUp();
        box.setEnv("QT_QPA_PLATFORM", "xcb");
        box.setEnv("DISPLAY", qEnvironmentVariable("DISPLAY"));
        box.isolatedProgramDirectory({"clipkeep", "clipbrd"});
        box.writeIni(kIni);
    }
    void TearDown() override
    {
        // Another program takes the clipboard: a keeper of ours ends with that.
        QProcess taker;
        taker.setStandardOutputFile(QProcess::nullDevice());
        taker.start("xclip", {"-selection", "clipboard", "-i", "-l", "1"});
        taker.waitForStarted(10000);
        taker.write("end");
        taker.closeWriteChannel();
        taker.waitForFinished(10000);
        clipboard();
        PgpFixture::TearDown();
    }

    // vellora started with `argument` over the script; the log afterwards.
    QStringList run(const QString &argument, const QStringList &script)
    {
        box.writeScript(script);
        const Sandbox::Result r =
            box.run(programDir + "/vellora", argument.isEmpty() ? QStringList{} : QStringList{argument}, 120000);
        EXPECT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0);
        return box.log();
    }
    QString dosProgramDir() const { return "z:" + QString(programDir).replace('/', '\\') + "\\"; }
    QStringList dumpsLeft() const
    {
        return QDir(programDir).entryList({"~cbdump*"}, QDir::Files | QDir::Hidden);
    }
    // pgp.exe notes the dump's mode and its own umask, then runs the real engine.
    void watchDumpMode()
    {
        const QString wrapper = box.pgpDir() + "/pgp.exe";
        QFile::remove(wrapper);
        box.writeFile(wrapper, QString("#!/bin/sh\nstat -c %a '%1/~cbdump.tmp' > '%2/mode'\n"
                                       "umask > '%2/umask'\nexec '%3' \"$@\"\n")
                                   .arg(programDir, box.root(), Sandbox::program("pgp.exe"))
                                   .toUtf8());
        QFile::setPermissions(wrapper, QFile::permissions(wrapper) | QFileDevice::ExeOwner);
    }
};

} // namespace

TEST_F(ClipboardTest, ConventionalEncryptionOutlivesVellora)
{
    setClipboard(kText);
    watchDumpMode();
    const QStringList log = run("/ec", {"ENCRCLIP_DIALOG press 230", kConventionalLine});
    EXPECT_TRUE(log.contains("exec c:\\pgp\\pgp.exe -cwa " + dosProgramDir() + "~cbdump.tmp -z \"***\""))
        << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains(infoBox("Encrypt Clipboard", "Encryption completed !")));
    EXPECT_TRUE(dumpsLeft().isEmpty()) << dumpsLeft().join(' ').toStdString();
    EXPECT_EQ(box.readFile(box.root() + "/mode").trimmed(), "600");
    EXPECT_EQ(box.readFile(box.root() + "/umask").trimmed(), "0077");

    // vellora has ended; the armour is still on the clipboard.
    const QByteArray armour = clipboard();
    ASSERT_TRUE(armour.startsWith("-----BEGIN PGP MESSAGE-----")) << armour.toStdString();
    box.writeFile(box.root() + "/c.asc", armour);
    const GpgResult r = gpg({"-d", box.root() + "/c.asc"}, kConventionalPass);
    EXPECT_EQ(r.out, kText) << r.err.toStdString();
}

TEST_F(ClipboardTest, SignedEncryptionToTheKey)
{
    setClipboard(kText);
    // The original saved beside; the armour's save path cannot be written, which is said.
    const QStringList log = run("/ec", {"ENCRCLIP_DIALOG 234=1 press 232",
                                        "CLIPENCS_DIALOG 285=kh \"286=Key Holder\" 288=c:\\orig.txt "
                                        "289=z:\\proc\\vellora.asc press 141",
                                        kKeyPassLine});
    EXPECT_EQ(box.readFile(box.home() + "/orig.txt"), kText);
    EXPECT_EQ(boxes(log),
              (QStringList{stopBox("Encrypt Clipboard", "The file \"z:\\proc\\vellora.asc\" could not be written !"),
                           infoBox("Encrypt Clipboard", "Encryption completed !")}));
    EXPECT_TRUE(log.contains("exec c:\\pgp\\pgp.exe -eswam " + dosProgramDir() +
                             "~cbdump.tmp \"Key Holder\" -u \"kh\" -z \"***\""))
        << log.join('\n').toStdString();
    box.writeFile(box.root() + "/c.asc", clipboard());
    const GpgResult r = gpg({"-d", box.root() + "/c.asc"});
    EXPECT_EQ(r.out, kText) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Good signature")) << r.err.toStdString();
    EXPECT_TRUE(dumpsLeft().isEmpty());
}

TEST_F(ClipboardTest, ClearSignedTextVerifiesWithGnuPG)
{
    setClipboard(kText);
    const QStringList log = run("/sc", {"SIGNCLIP_DIALOG 286=kh press 141", kKeyPassLine});
    EXPECT_TRUE(log.contains("exec c:\\pgp\\pgp.exe -sta " + dosProgramDir() +
                             "~cbdump.tmp +clearsig -z \"***\" -u \"kh\""))
        << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains(infoBox("Sign Clipboard", "Signing completed !")));
    const QByteArray signedText = clipboard();
    EXPECT_TRUE(signedText.startsWith("-----BEGIN PGP SIGNED MESSAGE-----")) << signedText.toStdString();
    box.writeFile(box.root() + "/s.asc", signedText);
    const GpgResult r = gpg({"--verify", box.root() + "/s.asc"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(dumpsLeft().isEmpty());
}

TEST_F(ClipboardTest, DecryptsAGnuPGMessage)
{
    box.writeFile(box.root() + "/plain.txt", kText);
    const GpgResult made = gpg({"-a", "-e", "-r", "kh@example.org", "-o", box.root() + "/m.asc",
                                box.root() + "/plain.txt"});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    setClipboard(box.readFile(box.root() + "/m.asc"));
    const QStringList log = run("/dc", {kKeyPassLine});
    EXPECT_TRUE(log.contains(infoBox("Decrypt Clipboard", "Decryption completed !")))
        << log.join('\n').toStdString();
    EXPECT_EQ(clipboard(), kText);
    EXPECT_TRUE(dumpsLeft().isEmpty());
}

// What is refused or fails leaves the clipboard as it was and no dump behind.
struct Refusal {
    const char *name;
    std::function<QByteArray()> text; // empty: a picture only
    const char *leftover;             // a ~cbdump file an interrupted run left, or null
    const char *argument;
    QStringList script;
    QString expectedBox;
    bool ranPgp;
};

class ClipboardRefusalTest : public ClipboardTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(ClipboardRefusalTest, LeavesTheClipboardAndNoDump)
{
    const Refusal &c = GetParam();
    const QByteArray text = c.text ? c.text() : QByteArray();
    if (c.text)
        setClipboard(text);
    else
        setClipboard(box.readFile(Sandbox::program("ICON0.png")), "image/png");
    // The armour in one piece, however long.
    box.writeFile(box.pgpDir() + "/config.txt", "Armorlines = 0\n");
    // Left read-only, which must not keep it from being wiped.
    if (c.leftover) {
        box.writeFile(programDir + "/" + c.leftover, "-----BEGIN PGP MESSAGE-----\nan old output\n");
        QFile::setPermissions(programDir + "/" + c.leftover, QFileDevice::ReadOwner);
    }
    const QStringList log = run(c.argument, c.script);
    EXPECT_EQ(boxes(log), c.expectedBox.isEmpty() ? QStringList{} : QStringList{c.expectedBox}) << log.join('\n').toStdString();
    EXPECT_EQ(!pgpExecs(log).isEmpty(), c.ranPgp);
    if (c.text) {
        EXPECT_TRUE(clipboard() == text) << "the clipboard changed";
    }
    EXPECT_TRUE(dumpsLeft().isEmpty()) << dumpsLeft().join(' ').toStdString();
}

namespace {

// Printable characters at random: PGP's compression cannot make them much smaller.
QByteArray randomText(int size)
{
    QByteArray t(size, ' ');
    for (char &c : t)
        c = static_cast<char>(33 + QRandomGenerator::global()->bounded(94));
    return t;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(
    Clipboard, ClipboardRefusalTest,
    ::testing::Values(
        Refusal{"PictureOnly", nullptr, nullptr, "/dc", {},
                "box Decrypt Clipboard|There is no PGP text in the clipboard !|exclamation|OK -> OK", false},
        Refusal{"BlockOneOverTheLimit", [] { return randomText(262144); }, nullptr, "/ec", {},
                stopBox("Encrypt Clipboard", "Too much data in the clipboard (Max 256 KB)"), false},
        // A block of exactly 256 KB is taken; its armour is too large to come back, and
        // with no second save path there is no completion.
        Refusal{"BlockAtTheLimitArmourTooLarge", [] { return randomText(262143); }, nullptr, "/ec",
                {"ENCRCLIP_DIALOG press 230", kConventionalLine},
                stopBox("Encrypt Clipboard", "Too much encrypted data to send to the clipboard (Max 256 KB)"), true},
        // An old decrypted output must not pass for this run's.
        Refusal{"PlainTextWithAnOldOutput", [] { return QByteArray("just some words\n"); }, "~cbdump", "/dc",
                {kKeyPassLine},
                stopBox("Decrypt Clipboard", "No output file created during decryption. Original clipboard intact."),
                true},
        // Refused before the dump is written.
        Refusal{"CommandLineTooLong", [] { return QByteArray("words\n"); }, nullptr, "/ec",
                {"ENCRCLIP_DIALOG press 231", "CLIPENCU_DIALOG \"286=" + QString(230, 'k') + "\" press 141"},
                stopBox("Encrypt Clipboard", "The PGP command line would be longer than 255 characters: the "
                                             "recipients, the user ID or the pass phrase are too long."),
                false},
        Refusal{"LeftoverArmourEscape", [] { return QByteArray("words\n"); }, "~cbdump.asc", "/ec",
                {"ENCRCLIP_DIALOG press 127"}, QString(), false}),
    [](const ::testing::TestParamInfo<Refusal> &info) { return std::string(info.param.name); });

TEST_F(ClipboardTest, SaveClipboardContentsAndView)
{
    setClipboard(kText);
    const QStringList log = run({}, {
        "command 162", "FMSIMPLE_DIALOG 220=notes.txt press 141", "box OK",
        "command 162", "FMSIMPLE_DIALOG 220=x press 141", "box OK", "box OK",
        "command 162", "FMSIMPLE_DIALOG 220=z:\\proc\\vellora-save.txt press 141", "box OK",
        "command 163",
        "quit",
    });
    EXPECT_EQ(box.readFile(programDir + "/notes.txt"), kText);
    const QStringList expected{
        infoBox("Save Clipboard Contents", "Clipboard contents saved."),
        "box Save Clipboard Contents|Nothing to do !|exclamation|OK -> OK",
        stopBox("Vellora", "Invalid file name !"),
        stopBox("Save Clipboard Contents", "The file \"z:\\proc\\vellora-save.txt\" could not be written !"),
    };
    EXPECT_EQ(boxes(log), expected) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains("exec clipbrd.exe"));
    // The viewer ends with the script; it must not outlive the sandbox.
    EXPECT_TRUE(waitUntil([&] { return !runningFrom(programDir + "/clipbrd"); }));
    EXPECT_EQ(log.filter("status Saving...").size(), 2) << "the name is asked for first";
}

int main(int argc, char **argv)
{
    return e2e::runX11Tests(argc, argv, {"xclip"});
}

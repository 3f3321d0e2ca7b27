// A sandbox with the real pgp.exe, two key pairs made by it, a GnuPG home, and a
// program directory of its own for vellora and vellrx.
#pragma once

#include "Sandbox.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace e2e {

// Copied into each test's own directory. The PIF files are not among them because SetUp takes
// those from the source tree.
inline const QStringList kProgramFiles = {"vellora", "vellrx", "libvellkit.so", "doswindow", "clipkeep"};

// GoogleTest makes a new fixture object for each test, so every test has its own sandbox, key ring
// and GnuPG home.
class KeyManagerSandbox : public ::testing::Test {
protected:
    // A failed ASSERT here ends the setup, and GoogleTest then skips the body of the test.
    void SetUp() override
    {
        programDir = box.isolatedProgramDirectory(kProgramFiles);
        // The PIFs from the sources: another test's PGP run may have moved the build's away.
        for (const char *pif : {"pgp.pif", "vellora.pif"})
            ASSERT_TRUE(QFile::copy(qEnvironmentVariable("VELLORA_SOURCE_DIR") + "/resources/vellkit/" + pif,
                                    programDir + "/" + pif));
        // QFile::copy does not overwrite an existing file, so the old one has to go first.
        QFile::remove(box.pgpDir() + "/pgp.exe");
        ASSERT_TRUE(QFile::copy(Sandbox::program("pgp.exe"), box.pgpDir() + "/pgp.exe"));
        QFile::setPermissions(box.pgpDir() + "/pgp.exe", QFile::permissions(box.pgpDir() + "/pgp.exe") | QFileDevice::ExeOwner);
        QDir().mkpath(box.root() + "/g");
        // gpg complains about a home directory that others can enter, so only the owner gets
        // access.
        QFile::setPermissions(box.root() + "/g", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        box.setEnv("GNUPGHOME", box.root() + "/g");
        // Answers the questions of the key generation in turn: the size, the user ID, and the pass
        // phrase twice.
        for (const char *uid : {"Alice Example <alice@x.org>", "Bob <bob@x.org>"})
            ASSERT_EQ(tool(box.pgpDir() + "/pgp.exe", {"-kg"}, QString("1024\n%1\npw\npw\n").arg(uid).toUtf8()), 0);
    }
    // gpg starts its agent in the background; without this it would outlast the test.
    void TearDown() override { tool("gpgconf", {"--kill", "gpg-agent"}); }

    // Runs a program to its end in the sandbox's environment. Closing the input lets programs that
    // read to the end of it finish. Only standard output is handed back.
    int tool(const QString &program, const QStringList &args, const QByteArray &input = {}, QByteArray *out = nullptr)
    {
        QProcess p;
        p.setProcessEnvironment(box.environment());
        p.start(program, args);
        p.write(input);
        p.closeWriteChannel();
        p.waitForFinished(60000);
        if (out)
            *out = p.readAllStandardOutput();
        return p.exitCode();
    }
    void gpgKey(const QString &uid, const QString &file)
    {
        ASSERT_EQ(tool("gpg", {"--batch", "--passphrase", "", "--quick-gen-key", uid, "rsa1024", "default", "never"}), 0);
        QByteArray armored;
        ASSERT_EQ(tool("gpg", {"--armor", "--export", uid}, {}, &armored), 0);
        box.writeFile(file, armored);
    }
    QStringList run(const QStringList &script)
    {
        box.writeScript(script);
        const Sandbox::Result r = box.run(programDir + "/vellora", {}, 120000);
        EXPECT_TRUE(r.finished);
        return box.log();
    }
    // Keeps the list headings and their entries in the order of the log, so that tests can compare
    // several listings at once.
    static QStringList entries(const QStringList &log)
    {
        QStringList out;
        for (const QString &line : log)
            if (line.startsWith("list ") || line.startsWith("entry"))
                out << line;
        return out;
    }
    QByteArray recipients() const { return box.readFile(programDir + "/recip.lst"); }

    e2e::Sandbox box;
    QString programDir;
};

} // namespace e2e

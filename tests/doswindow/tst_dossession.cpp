// The batch interpreter and the window, in process: the batch files the system
// writes (with hostile directory and file names), echo at a pass phrase prompt,
// command.com, unknown commands and closing the window.
#include "fixture.h"

#include "platform/dosfs/dosfs.h"
#include "platform/doswindow/DosWindow.h"
#include "platform/doswindow/terminal.h"

#include <QtTest>

#include <csignal>

using namespace platform::doswindow;
using namespace doswtest;

namespace {

// DOS name of a directory under C:, as the system would write it.
QString dos(const QString &rel)
{
    // Works on a copy because replace() changes the string in place.
    QString r = rel;
    return "c:\\" + r.replace('/', '\\');
}

// The last command ends with the file and not with a line end, so the interpreter has to run an
// unfinished last line too. In most of these batches that is the line deleting the file itself.
QByteArray batch(const QStringList &lines)
{
    return lines.join("\r\n").toUtf8(); // text mode, no line end after the last
}

QStringList argsLogged(const QString &dir)
{
    QStringList out;
    for (const QByteArray &l : readFile(cPath(dir + "/args.log")).split('\n'))
        if (!l.isEmpty())
            out << QString::fromUtf8(l);
    return out;
}

} // namespace

class DosSessionTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(root().isValid());
        setUpDesktop();
    }

    // Four forms of batch file times three pairs of directories give twelve rows.
    void systemBatchFiles_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("progDir");
        QTest::addColumn<QString>("pgpDir");
        const QStringList forms{"check", "prompt", "recipients", "keymanager"};
        // Every character that a shell or command.com would read as syntax.
        const QList<QPair<QString, QString>> dirs{
            {"vellora", "pgp"},
            {"v l<r>|a\"b", "p g&x;y$z`w`%P%"},
            {"a > b", "c >> d"},
        };
        int i = 0;
        for (const QString &form : forms)
            for (const auto &d : dirs) {
                // The running number is added to both directory names as well, "vellora0" and
                // "pgp0" for the first row, so no row finds the logs or batch files of another.
                const QString n = QString::number(i++);
                QTest::newRow(qPrintable(form + n)) << form << d.first + n << d.second + n;
            }
    }

    void systemBatchFiles()
    {
        QFETCH(QString, form);
        QFETCH(QString, progDir);
        QFETCH(QString, pgpDir);
        writeFile(cPath(pgpDir + "/pgp.exe"), kStandInPgp, true);
        QDir().mkpath(cPath(progDir));
        // Goes into the batch without quotes, even where the directory holds blanks, quotes or
        // redirection signs. The interpreter has to find out by itself where the program's name
        // ends.
        const QString pgpExe = dos(pgpDir) + "\\pgp.exe";
        const QString bat = dos(progDir) + "\\vellora.bat";
        // A file to check, whose name holds the characters of a second command.
        const QString target = "f;rm -rf ~&$HOME`id`|x<y>z%PATH%.txt";
        writeFile(cPath(progDir + "/" + target), "signed text\n");
        QStringList lines;
        if (form == "check")
            lines << "@" + pgpExe + " " + dos(progDir) + "\\" + target << "@pause" << "@del " + bat;
        else if (form == "prompt")
            lines << "@cd " + dos(pgpDir) << "@c:" << "@cls" << "@echo Type \"exit\" to return to Vellora..."
                  << "@command.com" << "@del " + bat;
        else if (form == "recipients")
            lines << "@" + pgpExe + " -kv > recip.tmp" << "@del " + bat;
        else
            lines << "@" + pgpExe + " -kc" << "@cls" << "@" + pgpExe + " -kvc > dump.tmp"
                  << "@echo #VelloraSeparator >> dump.tmp" << "@" + pgpExe + " -kc >> dump.tmp"
                  << "@ren dump.tmp recip.tmp" << "@del " + dos(progDir) + "\\vellora.bat > nul";
        writeFile(cPath(progDir + "/vellora.bat"), batch(lines));
        // The batch is run by its bare name, and the listing forms write recip.tmp and dump.tmp
        // without a path.
        QVERIFY(platform::dosfs::changeDirectory(dos(progDir).toStdString()));
        const QString shellLog = cPath(progDir + "/shell.log");
        // command.com starts the program named by SHELL. Together with the log variable this has
        // to be set before run(), as the started shell takes them from this process.
        qputenv("SHELL", cPath("shell.sh").toUtf8());
        qputenv("DOSW_SHELL_LOG", shellLog.toUtf8());
        writeFile(cPath("shell.sh"), kStandInShell, true);

        DosWindow w("Pretty Good Privacy", false);
        w.run("vellora.bat");
        if (form == "check") {
            QTRY_VERIFY_WITH_TIMEOUT(w.terminal().screenText().contains(kPressAnyKey), 20000);
            // pause stands between the check and the del line, so the file must still be there
            // until a key arrives.
            QVERIFY(QFile::exists(cPath(progDir + "/vellora.bat")));
            w.session().input(" ");
            QTRY_VERIFY_WITH_TIMEOUT(w.session().isFinished(), 20000);
            // The target comes through as one argument, with its blanks and special characters
            // unchanged. Had a shell read the line, it would have been split or expanded.
            QCOMPARE(argsLogged(pgpDir), QStringList{"[" + dos(progDir) + "\\" + target + "]"});
        } else if (form == "prompt") {
            QTRY_VERIFY_WITH_TIMEOUT(w.terminal().screenText().contains("shell$"), 20000);
            // The text must stand at the very top: cls has cleared the screen, and the lines
            // starting with @ have not shown themselves.
            QVERIFY(w.terminal().screenText().startsWith("Type \"exit\" to return to Vellora..."));
            // The log's first line is the directory the shell started in, which shows that the
            // batch's cd also holds for programs started after it.
            QCOMPARE(QString::fromUtf8(readFile(shellLog)).trimmed(), cPath(pgpDir));
            // "\r" is what the Enter key sends to a terminal.
            w.session().input("dir\r");
            QTRY_VERIFY_WITH_TIMEOUT(w.terminal().screenText().contains("you typed dir"), 20000);
            QVERIFY(!w.session().isFinished());
            w.session().input("exit\r");
            QTRY_VERIFY_WITH_TIMEOUT(w.session().isFinished(), 20000);
            QCOMPARE(readFile(shellLog), (cPath(pgpDir) + "\ndir\n").toUtf8());
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(w.session().isFinished(), 20000);
            const QByteArray listing = readFile(cPath(progDir + "/recip.tmp"));
            // The lines with this beginning appear in the -kvc listing and not in the -kc one, so
            // the Key Manager's combined file also counts 300.
            QCOMPARE(listing.count("\npub  1024/"), 300);
            QVERIFY(listing.contains("300 matching keys found."));
            if (form == "keymanager") {
                QVERIFY(listing.contains("found.\n#VelloraSeparator \r\n  KeyID    Trust"));
                QVERIFY(!QFile::exists(cPath(progDir + "/dump.tmp")));
                // line 2 cleared what the first -kc showed; nothing else reached the screen
                QCOMPARE(w.terminal().screenText(), QString());
                // Three runs of the program, in the order of the batch lines, with the
                // redirections kept out of their arguments.
                QCOMPARE(argsLogged(pgpDir), (QStringList{"[-kc]", "[-kvc]", "[-kc]"}));
            }
        }
        QVERIFY(!w.terminal().allText().contains(kBadCommand));
        QVERIFY2(!QFile::exists(cPath(progDir + "/vellora.bat")), "the batch file deletes itself");
        // Constructed with false, the window stays after its program has ended and says so in its
        // title.
        QCOMPARE(w.windowTitle(), QString("Inactive Pretty Good Privacy"));
    }

    void unknownCommandIsReportedAndTheBatchGoesOn()
    {
        QDir().mkpath(cPath("unk"));
        // The first line has no @, so it is shown after the prompt before it runs; the second
        // shows just its output.
        writeFile(cPath("unk/go.bat"), batch({"nosuchprog.exe a > out.txt", "@echo after"}));
        QVERIFY(platform::dosfs::changeDirectory("c:\\unk"));
        DosWindow w("T", true);
        w.run("go.bat");
        QTRY_VERIFY_WITH_TIMEOUT(w.session().isFinished(), 20000);
        const QString text = w.terminal().screenText();
        // The prompt gives the current directory in capitals although it was entered in small
        // letters. "after" shows that an unknown command does not stop the batch.
        QVERIFY2(text.contains("C:\\UNK>nosuchprog.exe a > out.txt\n" + QString(kBadCommand) + "\nafter"),
                 qPrintable(text));
        QVERIFY(QFile::exists(cPath("unk/out.txt"))); // made all the same, so waits for it end
    }

    void builtinsReportTheirFailures()
    {
        QDir().mkpath(cPath("bi"));
        writeFile(cPath("bi/a.txt"), "a");
        // Eight lines with four messages expected. The second del sends its message to nul, the
        // first ren succeeds and so makes the second one fail for want of a.txt, and the two echo
        // lines go to a file.
        writeFile(cPath("bi/go.bat"),
                  batch({"@del nothere.txt", "@del nothere.txt > nul", "@ren a.txt b.txt", "@ren a.txt b.txt",
                         "@cd c:\\nodir", "@q:", "@echo x > c:\\bi\\e.txt", "@echo y >> c:\\bi\\e.txt"}));
        QVERIFY(platform::dosfs::changeDirectory("c:\\bi"));
        DosWindow w("T", true);
        w.run("go.bat");
        QTRY_VERIFY_WITH_TIMEOUT(w.session().isFinished(), 20000);
        QCOMPARE(w.terminal().screenText(),
                 QString("%1\n%2\n%3\n%4").arg(kFileNotFound, kRenameFailed, kInvalidDirectory, kInvalidDrive));
        QVERIFY(QFile::exists(cPath("bi/b.txt")));
        // echo keeps the blank before the redirection sign, so "x" is stored as "x", a blank and
        // the line end. ">>" adds the second line to the first.
        QCOMPARE(readFile(cPath("bi/e.txt")), QByteArray("x \r\ny \r\n"));
    }

    void renTakesANameOnly()
    {
        QDir().mkpath(cPath("rn/sub"));
        writeFile(cPath("rn/a.txt"), "a");
        // Each target names another directory or a drive: by "..", by a subdirectory with either
        // slash, by a drive alone and by a full path.
        const QStringList moves{"..\\up.txt", "sub\\in.txt", "sub/in.txt", "c:up.txt", "c:\\rn\\sub\\in.txt"};
        QStringList lines;
        for (const QString &to : moves)
            lines << "@ren c:\\rn\\a.txt " + to;
        lines << "@ren c:\\rn\\a.txt b.txt";
        writeFile(cPath("rn/go.bat"), batch(lines));
        QVERIFY(platform::dosfs::changeDirectory("c:\\rn"));
        DosWindow w("T", true);
        w.run("go.bat");
        QTRY_VERIFY_WITH_TIMEOUT(w.session().isFinished(), 20000);
        // One message for each of the five refused moves, and none for the last line, which
        // renames within the directory.
        QCOMPARE(w.terminal().screenText(), QStringList(moves.size(), kInvalidParameter).join('\n'));
        QCOMPARE(QDir(cPath("rn/sub")).entryList(QDir::Files), QStringList());
        QVERIFY(!QFile::exists(cPath("up.txt")) && !QFile::exists(cPath("rn/up.txt")));
        QCOMPARE(readFile(cPath("rn/b.txt")), QByteArray("a")); // a plain name still renames
    }

    void passPhrasePromptDoesNotEcho()
    {
        writeFile(cPath("echo/pgp.exe"), kStandInPgp, true);
        QVERIFY(platform::dosfs::changeDirectory("c:\\echo"));
        DosWindow w("Pretty Good Privacy", true);
        w.run("c:\\echo\\pgp.exe -prompt");
        QTRY_VERIFY_WITH_TIMEOUT(w.terminal().screenText().contains("Enter pass phrase:"), 20000);
        QVERIFY(w.terminal().screenText().startsWith("TERM=xterm PGPPASSFD=none size 25 80\n"));
        // Sent to the widget as key events, so the path from the keyboard through the window to
        // the program is covered.
        QTest::keyClicks(&w, "hidden words");
        QTest::keyClick(&w, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(w.session().isFinished(), 20000);
        // Shows that the words did arrive, so their absence from the screen below is due to the
        // echo being off and not to lost input.
        QCOMPARE(readFile(cPath("echo/typed.got")), QByteArray("hidden words"));
        QVERIFY(w.terminal().allText().contains("Pass phrase is good."));
        QVERIFY2(!w.terminal().allText().contains("hidden"), qPrintable(w.terminal().allText()));
    }

    void passPhraseReachesPgpThroughItsPipeOnly()
    {
        writeFile(cPath("zz/pgp.exe"), kStandInPgp, true);
        // Here the phrase is written in the batch line itself; in the first run below it is handed
        // to run() apart from the command line.
        writeFile(cPath("zz/go.bat"), batch({"@c:\\zz\\pgp.exe -es c:\\zz\\f.txt \"bob\" -z \"in batch\""}));
        QVERIFY(platform::dosfs::changeDirectory("c:\\zz"));
        {
            DosWindow w("T", true);
            w.run("c:\\zz\\pgp.exe -s c:\\zz\\f.txt", std::string("from channel"));
            QTRY_VERIFY_WITH_TIMEOUT(w.session().isFinished(), 20000);
        }
        QCOMPARE(readFile(cPath("zz/pass.got")), QByteArray("from channel"));
        // Removed so that the comparison at the end sees the arguments of the second run alone.
        QFile::remove(cPath("zz/args.log"));
        {
            DosWindow w("T", true);
            w.run("go.bat");
            QTRY_VERIFY_WITH_TIMEOUT(w.session().isFinished(), 20000);
        }
        QCOMPARE(readFile(cPath("zz/pass.got")), QByteArray("in batch"));
        // "-z" and the phrase are gone from the arguments, and "bob" has lost its quotes.
        QCOMPARE(argsLogged("zz"), (QStringList{"[-es]", "[c:\\zz\\f.txt]", "[bob]"}));
    }

    // The window's first program may start before the window exists: what the
    // window shows, the arguments and the pass phrase are as if the window had
    // started it, and whatever it cannot take over is left to the window.
    void firstProgramStartedBeforeTheWindow_data()
    {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<bool>("startsEarly");
        QTest::newRow("program") << "c:\\pf\\pgp.exe -kc c:\\pf\\f.txt" << true;
        QTest::newRow("redirected") << "c:\\pf\\pgp.exe -kvc > c:\\pf\\out.txt" << true;
        QTest::newRow("batch, quiet line") << "quiet.bat" << true;
        QTest::newRow("batch, line shown") << "shown.bat" << true;
        // A batch whose first line is a builtin has no program to start ahead, so everything is
        // left to the window.
        QTest::newRow("batch, echo first") << "echo.bat" << false;
        QTest::newRow("no such program") << "c:\\pf\\nothere.exe -kc" << false;
        QTest::newRow("batch, no such program") << "missing.bat" << false;
    }

    void firstProgramStartedBeforeTheWindow()
    {
        QFETCH(QString, commandLine);
        QFETCH(bool, startsEarly);
        writeFile(cPath("pf/pgp.exe"), kStandInPgp, true);
        writeFile(cPath("pf/quiet.bat"),
                  batch({"@c:\\pf\\pgp.exe -kc c:\\pf\\f.txt -z \"in batch\"", "@echo after"}));
        writeFile(cPath("pf/shown.bat"), batch({"c:\\pf\\pgp.exe -kc", "@echo after"}));
        writeFile(cPath("pf/echo.bat"), batch({"@echo before", "@c:\\pf\\pgp.exe -kc"}));
        writeFile(cPath("pf/missing.bat"), batch({"@nothere.exe", "@echo after"}));
        struct Run {
            QString screen;
            QByteArray args, pass, out;
        };
        // Runs the command once and collects all it leaves behind. With early set, the program is
        // started first and handed to the window; without it the window does the starting.
        auto runOnce = [&](bool early) {
            // Cleared before each run, or the second run could be compared with files that the
            // first one left.
            for (const char *f : {"args.log", "pass.got", "out.txt"})
                QFile::remove(cPath(QString("pf/") + f));
            platform::dosfs::changeDirectory("c:\\pf");
            std::optional<std::string> pass = std::string("from channel");
            std::optional<FirstProgram> first;
            if (early) {
                first = startFirstProgram(commandLine.toStdString(), pass);
                // QCOMPARE returns without a value when it fails, which does not fit a lambda that
                // returns a Run, so each check gets a small lambda of its own. A failure is still
                // recorded, but runOnce carries on.
                [&] { QCOMPARE(first.has_value(), startsEarly); }();
                [&] { QCOMPARE(pass.has_value(), !startsEarly); }(); // taken only when started
            }
            DosWindow w("T", true);
            // When nothing was started early, first is empty and pass still holds the phrase, so
            // this call does the same as in the late run.
            w.run(commandLine.toStdString(), pass, std::move(first));
            [&] { QTRY_VERIFY_WITH_TIMEOUT(w.session().isFinished(), 20000); }();
            return Run{w.terminal().screenText(), readFile(cPath("pf/args.log")), readFile(cPath("pf/pass.got")),
                       readFile(cPath("pf/out.txt"))};
        };
        const Run late = runOnce(false);
        const Run early = runOnce(true);
        // Guards the comparisons below, which two empty runs would pass as well.
        QVERIFY(!late.screen.isEmpty() || !late.out.isEmpty());
        QCOMPARE(early.screen, late.screen);
        QCOMPARE(early.args, late.args);
        QCOMPARE(early.pass, late.pass);
        QCOMPARE(early.out, late.out);
        QVERIFY(endChildren());
    }

    void closingTheWindowEndsTheProgram()
    {
        writeFile(cPath("cl/pgp.exe"), kStandInPgp, true);
        writeFile(cPath("cl/go.bat"), batch({"@c:\\cl\\pgp.exe -wait", "@echo never > c:\\cl\\never.txt"}));
        QVERIFY(platform::dosfs::changeDirectory("c:\\cl"));
        DosWindow w("T", false);
        w.show();
        w.run("go.bat");
        // Waits for the text too, so that the program is known to be at its prompt and not just
        // starting.
        QTRY_VERIFY_WITH_TIMEOUT(w.session().isProgramRunning() &&
                                 w.terminal().screenText().contains("Waiting"), 20000);
        // Taken before close(), while the session still has a running program to name.
        const pid_t pid = w.session().programPid();
        w.close();
        // Checked without going through the event loop, so close() itself has to end the session.
        QVERIFY(w.session().isFinished());
        QCOMPARE(::kill(pid, 0), -1); // ended and reaped
        // Gives the event loop 50 ms in which a batch that went on would run its second line and
        // create never.txt.
        QTest::qWait(50);
        QVERIFY(!QFile::exists(cPath("cl/never.txt")));
    }

    void scrollBackKeepsWhatScrolledOff()
    {
        QDir().mkpath(cPath("sb"));
        QStringList lines;
        for (int i = 0; i < 60; ++i)
            lines << QString("@echo line %1").arg(i);
        writeFile(cPath("sb/go.bat"), batch(lines));
        QVERIFY(platform::dosfs::changeDirectory("c:\\sb"));
        DosWindow w("T", false);
        w.run("go.bat");
        // No waiting here: the batch consists of builtins alone, and run() has carried them all
        // out when it returns.
        QVERIFY(w.session().isFinished());
        // Sixty lines do not fit into 25 rows, so the first must have left the screen and be found
        // in the whole text, as checked next.
        QVERIFY(!w.terminal().screenText().contains("line 0\n"));
        QVERIFY(w.terminal().allText().startsWith("line 0\nline 1\n"));
        QCOMPARE(w.terminal().row(0, 1000).front().ch, U'l');
    }
};

int main(int argc, char **argv)
{
    setUpDesktop(); // before Qt looks at the runtime directory
    // The DosWindow widgets live in this process, so a full QApplication is needed and has to
    // exist before the first case creates one.
    QApplication app(argc, argv);
    DosSessionTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_dossession.moc"

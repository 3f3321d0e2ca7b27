// What the tools' end-to-end tests share: a program directory of their own (the
// DOS prompt and the dictionaries are written there), a removable drive A:, runs
// under a faked date, and the List read back from the log.
#pragma once

#include "Sandbox.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace e2e {

class ToolsSandbox : public Sandbox {
public:
    ToolsSandbox()
    {
        QDir().mkpath(driveA());
        QDir().mkpath(programDir());
        for (const char *name : {"vellora", "libvellkit.so", "libvellkitui.so", "libvellorasound.so", "doswindow",
                                 "libdoswindow.so",
                                 "pgp.pif", "vellora.pif",
                                 "computer.dct", "literate.dct", "misc.dct", "names.dct", "personal.dct",
                                 "places.dct"}) {
            const QString target = programDir() + "/" + name;
            QFile::copy(program(QString::fromLatin1(name)), target);
            QFile::setPermissions(target, QFile::permissions(program(QString::fromLatin1(name))) |
                                              QFileDevice::WriteOwner);
        }
        QDir().mkpath(programDir() + "/page");
        setDrives("");
        setEnv("FAKETIME_DONT_FAKE_MONOTONIC", "1");
        // faketime preloads its library ahead of a sanitizer build's runtime.
        const QString asan = environment().value("ASAN_OPTIONS");
        setEnv("ASAN_OPTIONS", (asan.isEmpty() ? "" : asan + ":") + "verify_asan_link_order=0");
        setEnv("SHELL", "/bin/sh");
    }

    QString driveA() const { return root() + "/a"; }
    QString programDir() const { return home() + "/prog"; } // c:\prog
    QString vellora() const { return programDir() + "/vellora"; }

    // C: = home, A: = driveA() (removable), then `more`.
    void setDrives(const QString &more)
    {
        setEnv("VELLORA_DRIVES", "C=" + home() + ";A=" + driveA() + ",removable" + more);
    }

    // Runs vellora over `lines` (quit added unless they hold it) on `date` ("2026-12-22",
    // empty: today).
    QStringList runScript(QStringList lines, const QStringList &args = {}, const QString &date = {})
    {
        if (!lines.contains("quit"))
            lines << "quit";
        writeScript(lines);
        QFile::remove(logPath());
        const Result r = date.isEmpty() ? run(vellora(), args)
                                        : run("faketime", QStringList{date + " 12:00:00", vellora()} + args);
        EXPECT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0);
        return log();
    }

    static QStringList boxes(const QStringList &log) { return log.filter(QRegularExpression("^box ")); }

    // The paths of the last "list" of the log: the directory from column 64, the name first.
    static QStringList listedPaths(const QStringList &log)
    {
        int at = -1;
        for (int i = 0; i < log.size(); ++i)
            if (log[i].startsWith("list "))
                at = i;
        QStringList paths;
        if (at < 0)
            return paths;
        const int count = log[at].mid(5).toInt();
        for (int j = at + 1; j <= at + count && j < log.size(); ++j) {
            const QString entry = log[j].mid(log[j].startsWith("entry* ") ? 7 : 6);
            paths << entry.mid(64) + "\\" + entry.section(' ', 0, 0, QString::SectionSkipEmpty);
        }
        return paths;
    }

    QByteArray iniValue(const QByteArray &key) const
    {
        for (const QByteArray &line : ini().split('\n'))
            if (line.startsWith(key + "="))
                return line.trimmed().mid(key.size() + 1);
        return {};
    }
};

} // namespace e2e

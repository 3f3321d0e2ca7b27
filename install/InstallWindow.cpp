/*
 * Leads the user through the welcome and destination pages, then copies the distribution into the
 * chosen directory and does the setup that follows. run() loops over the modal pages and hands the
 * directory to install(), which stages every file in a StagedCopy and commits them together. A
 * RemoveList then passes through the later steps and is saved again as they add to it, so that
 * remove.lst keeps up with what is on disk. Failed copying ends in fail(), whose return value is
 * the exit status.
 */
#include "InstallWindow.h"

#include "CompletePage.h"
#include "Destination.h"
#include "DestinationPage.h"
#include "Distribution.h"
#include "InstallingPage.h"
#include "ProgramSync.h"
#include "RemoveList.h"
#include "StagedCopy.h"
#include "WelcomePage.h"

#include "kitcore.h"
#include "platform/base/paths.h"
#include "platform/base/replace.h"
#include "platform/base/text.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dosfs/dosfs.h"
#include "platform/lzexpand/lzexpand.h"
#include "platform/progman/progman.h"

#include <QCloseEvent>
#include <QIcon>
#include <QPainter>
#include <QGuiApplication>
#include <QScreen>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace dlg = platform::dialogs;
namespace dosfs = platform::dosfs;
namespace fs = std::filesystem;

namespace install {

namespace {

std::string sourcePath(const DistFile &f)
{
    return platform::programDirectoryNative() + "/" + std::string(f.source);
}

// The directory must already end in a backslash, since the parts are joined as they are:
// "C:\VELLORA\" and "doc/a.txt" give "C:\VELLORA\doc\a.txt".
std::string dosTarget(const std::string &dosDirectory, std::string_view target)
{
    std::string path = dosDirectory + std::string(target);
    for (char &c : path)
        if (c == '/')
            c = '\\';
    return path;
}

} // namespace

InstallWindow::InstallWindow()
{
    setWindowTitle(QString::fromUtf8(kCaption.data(), static_cast<qsizetype>(kCaption.size())));
    setWindowIcon(QIcon(":/install/INSTALL_ICON.png"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    // paintEvent fills the whole window, so Qt need not erase the background first. If paintEvent
    // ever left an area out, old pixels would stay visible there.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void InstallWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 128, 128));
    p.drawPixmap(20, 15, QPixmap(":/install/TITLE.png"));
}

void InstallWindow::closeEvent(QCloseEvent *event)
{
    // The pages are modal, so this comes only between them; they close as Cancel.
    event->ignore();
}

// Compressed files count with the expanded length from their header, since that is what they take
// up once installed. A file whose header or size can't be read adds nothing here. The sum is
// raised to at least 1,200,000: 900,000 becomes 1,200,000, while 1,500,000 stays.
uint64_t InstallWindow::requiredBytes()
{
    uint64_t total = 0;
    for (const DistFile &f : distribution()) {
        if (f.compressed) {
            if (auto header = platform::lzexpand::readHeader(sourcePath(f)))
                total += header->length;
        } else {
            // The error_code overload keeps a missing file from throwing here; install() reports
            // it by name when its turn comes.
            std::error_code ec;
            const auto size = fs::file_size(sourcePath(f), ec);
            if (!ec)
                total += size;
        }
    }
    return std::max<uint64_t>(1200000, total);
}

int InstallWindow::aborted()
{
    return fail("Installation aborted.");
}

// Returns 1 in every case, so that a caller can show the message and leave with the exit status in
// one statement.
int InstallWindow::fail(const std::string &text)
{
    inform(this, text);
    return 1;
}

int InstallWindow::run()
{
    // Maximised also where no window manager does it.
    if (const QScreen *s = screen())
        setGeometry(s->availableGeometry());
    showMaximized();
    WelcomePage welcome(this);
    DestinationPage destination(this, requiredBytes());
    // Back on the destination page returns to the welcome page, and Next there is the only way on
    // to the installation. Both pages are built before the loop, so going back and forth shows the
    // same objects again.
    for (bool atWelcome = true;;) {
        if (atWelcome) {
            if (welcome.run() != Next)
                return aborted();
            atWelcome = false;
            continue;
        }
        const int pressed = destination.run();
        if (pressed == Back) {
            atWelcome = true;
            continue;
        }
        if (pressed != Next)
            return aborted();
        break;
    }
    return install(destination.installDirectory());
}

int InstallWindow::install(const std::string &dosDirectory)
{
    const std::string ioError = "Error : I/O Error.\nInstallation aborted.";
    InstallingPage page(this);
    page.setStatus("Copying files...");
    page.setTarget("");
    page.showCentred();

    // dosDirectory ends in a backslash. It comes off for the conversion to a native path, but
    // stays in the string because dosTarget() and createGroup() append names directly to it.
    const auto native = dosfs::toNative(dosDirectory.substr(0, dosDirectory.size() - 1));
    if (!native)
        return fail(ioError);
    // Each return between here and the commit relies on the destructor of this object to clear
    // away the staged files, so the error paths below need no cleanup of their own.
    auto staged = StagedCopy::begin(*native);
    if (!staged)
        return fail(ioError);

    const auto files = distribution();
    for (std::size_t k = 0; k < files.size(); ++k) {
        const DistFile &f = files[k];
        const std::string source = sourcePath(f);
        const std::string name(f.source);
        if (::access(source.c_str(), F_OK) != 0)
            return fail("Error : can't open " + name + "\nInstallation aborted.");
        page.setTarget(kit::condense(dosTarget(dosDirectory, f.target), 27));
        // Counts the files already finished, not the current one: with four files the bar goes 0,
        // 0.25, 0.5, 0.75. It is createGroup() that sets it to 1.
        page.setProgress(static_cast<double>(k) / static_cast<double>(files.size()));
        const std::string target(f.target);
        const CopyError error = f.compressed ? staged->expand(source, target, f.mode)
                                             : staged->copy(source, target, f.mode, distributionTime());
        switch (error) {
        case CopyError::None:
            break;
        case CopyError::CantOpen:
            return fail("Error : can't open " + name + "\nInstallation aborted.");
        case CopyError::Invalid:
            return fail("Error : can't copy " + name + "\nCause : invalid compressed file.");
        case CopyError::Io:
            return fail(ioError);
        }
    }
    RemoveList list;
    // A commit that fails midway has already moved some files into place, and list.files names
    // exactly those. The list is saved even then, so that `remove` can find them.
    if (!staged->commit("vellora", list.files)) {
        list.save(*native);
        return fail(ioError);
    }
    // Saved before the optional steps, so that the copied files are on record even if one of those
    // steps ends the installation.
    if (!list.save(*native))
        return fail(ioError);

    resetSettings();

    if (dlg::messageBox(this, "Create Vellora program group and icons?", kCaption, dlg::Icon::Question,
                        dlg::Buttons::YesNo)
        == dlg::IdYes) {
        // Without a connection the installation ends with status 1, but the copied files stay in
        // place and listed.
        if (!createGroup(page, dosDirectory, list))
            return 1;
        list.save(*native);
    }

    // An empty result means that nothing was placed, and save() then writes no "pgp" line.
    list.placedPgp = placePgp(*native + "/pgp.exe");
    list.save(*native);

    page.hide();
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) // which cannot raise
        raise();
    // pgpInstalled() is asked after placePgp(), so a pgp.exe placed a moment ago already counts.
    CompletePage complete(this, !pgpInstalled());
    complete.run();
    return 0;
}

// Returns false only when there is no connection. A command that fails is reported and the next
// one is still sent. The old group is deleted before the new one is created, so that a repeated
// installation starts from an empty group, and the items follow once the group exists.
bool InstallWindow::createGroup(InstallingPage &page, const std::string &dosDirectory, RemoveList &list)
{
    page.setStatus("Program Manager");
    page.setTarget("Creating group and icons ...", false);
    page.setProgress(1);
    auto dde = platform::progman::Conversation::connect();
    if (!dde) {
        inform(this, "Error : can't start DDE conversation.\nMake sure PROGMAN is running.\nInstallation aborted.");
        return false;
    }
    const std::string kit = dosDirectory + "libvellkit.so";
    const std::vector<std::string> commands = {
        "[DeleteGroup(Vellora)]",
        "[CreateGroup(Vellora)][AddItem(" + dosDirectory + "vellora,Vellora 1.4d)]",
        "[AddItem(" + dosDirectory + "vellora.hlp,Vellora Online Help 1.4d," + kit + ",1)]",
        "[AddItem(" + dosDirectory + "pgpstart.txt,PGP Startup Guide," + kit + ",2)]",
        "[AddItem(" + dosDirectory + "remove,Remove Vellora 1.4d)]",
    };
    for (const std::string &command : commands)
        if (!dde->execute(command))
            inform(this, "Error : a critical DDE error has occured.");
    list.menuFiles = dde->written();
    return true;
}

// Copies the lines from a [Drives] header up to the next header and drops the rest. From "[Main]",
// "a=1", "[Drives]", "C=x", "[Fonts]" it keeps "[Drives]" and "C=x". With no such section the file
// is deleted rather than left empty.
void resetSettings()
{
    const std::string ini = platform::windowsDirectory() + "/vellora.ini";
    std::ifstream in(ini, std::ios::binary);
    if (!in)
        return;
    std::string kept, line;
    bool inDrives = false;
    while (std::getline(in, line)) {
        // The trimmed view serves only to recognise headers. The line itself is kept untrimmed, so
        // a carriage return at its end survives the rewrite.
        std::string_view t = platform::text::trim(line, " \t\r");
        if (!t.empty() && t.front() == '[')
            inDrives = platform::text::equalNoCase(t, "[Drives]");
        if (inDrives)
            kept += line + "\n";
    }
    in.close();
    if (kept.empty())
        ::unlink(ini.c_str());
    else
        platform::replaceFile(ini, kept);
}

bool pgpInstalled()
{
    bool pgpSet = false, tzSet = false;
    const std::string pgpPath = platform::getEnv("PGPPATH", &pgpSet);
    const std::string tz = platform::getEnv("TZ", &tzSet);
    // A variable that is set but empty counts the same as one that is not set.
    if (pgpPath.empty() || tz.empty())
        return false;
    std::string exe = dosfs::dosPathFromEnv(pgpPath);
    // Adds a backslash only where one is needed: "C:\PGP" gives "C:\PGP\pgp.exe" and "C:\" gives
    // "C:\pgp.exe".
    exe += (exe.back() == '\\') ? "pgp.exe" : "\\pgp.exe";
    // Opening the file is the test itself, so one that exists but can't be read counts as not
    // installed. Paths longer than 255 characters are not tried.
    const int handle = exe.size() <= 255 ? dosfs::lopen(exe, dosfs::OfRead) : -1;
    if (handle < 0)
        return false;
    dosfs::lclose(handle);
    return true;
}

} // namespace install

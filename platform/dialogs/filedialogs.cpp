/*
 * Asks for file names, from a script line or through a Qt dialog, and hands back DOS paths. Open
 * and save share one route: run() picks the source, makes the chosen file's directory current,
 * logs the answer and returns it. The Qt dialog works on native paths, so the start directory is
 * mapped to native on the way in and the selected files to DOS on the way out. A choice the
 * request's flags rule out is explained and the dialog shown again, while a scripted choice is
 * only completed to a full name.
 */
#include "platform/dialogs/dialogs.h"

#include "platform/base/text.h"
#include "platform/dosfs/dosfs.h"
#include "platform/script/script.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

#include <cerrno>
#include <cstdio>

namespace platform::dialogs {

namespace {

// Passes the length because a string_view need not end in a null byte.
QString fromBytes(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// "*.txt; *.doc" as Qt patterns. DOS matches without regard to case and "*.*"
// matches every name, with or without a dot.
QStringList qtPatterns(const std::string &patterns)
{
    QStringList out;
    for (const QString &p : fromBytes(patterns).split(';', Qt::SkipEmptyParts)) {
        QString pattern = p.trimmed();
        if (pattern.isEmpty())
            continue;
        if (pattern == "*.*") {
            out << "*";
            continue;
        }
        out << pattern;
        // Adds both case forms to the pattern as written: "*.Doc" gives "*.Doc", "*.doc" and
        // "*.DOC".
        if (pattern.toLower() != pattern)
            out << pattern.toLower();
        if (pattern.toUpper() != pattern)
            out << pattern.toUpper();
    }
    // "*.txt; *.TXT" yields both forms twice; one of each stays.
    out.removeDuplicates();
    return out;
}

// The filter text Qt shows and parses: the description, its own parenthesised
// pattern list (if any) replaced by the patterns that apply.
QString qtFilter(const FileFilter &filter)
{
    QString description = fromBytes(filter.description).trimmed();
    // "Text files (*.txt)" with the pattern "*.txt" becomes "Text files (*.txt *.TXT)". Qt takes
    // its patterns from the parentheses, so the old list must go.
    if (description.endsWith(')')) {
        qsizetype open = description.lastIndexOf('(');
        if (open >= 0)
            description = description.left(open).trimmed();
    }
    return description + " (" + qtPatterns(filter.patterns).join(' ') + ")";
}

std::string startDirectory(const FileDialog &request)
{
    std::string dos = request.initialDir.empty() ? dosfs::currentDirectory() : request.initialDir;
    auto native = dosfs::toNative(dos);
    if (native && QFileInfo(QString::fromStdString(*native)).isDir())
        return *native;
    // An initial directory that maps to no drive or doesn't exist gives way to the current one. An
    // empty result means that one has no native path either.
    auto current = dosfs::toNative(dosfs::currentDirectory());
    return current ? *current : std::string();
}

// As the common dialog does unless OFN_NOCHANGEDIR: the chosen file's directory
// becomes the current drive and directory.
void followChoice(const FileDialog &request, const std::string &dosPath)
{
    if (request.flags & OfnNoChangeDir)
        return;
    size_t slash = dosPath.find_last_of('\\');
    if (slash == std::string::npos || dosPath.size() < 2 || dosPath[1] != ':')
        return;
    // The root keeps its backslash, since "C:" alone means the current directory of that drive:
    // "C:\A.TXT" gives "C:\", while "C:\DOCS\A.TXT" gives "C:\DOCS".
    std::string dir = dosPath.substr(0, slash == 2 ? 3 : slash);
    auto attributes = dosfs::attributes(dir);
    if (!attributes || !(*attributes & dosfs::AttrDirectory))
        return;
    // DOS keeps a current directory per drive, apart from the current drive, so both are set.
    dosfs::setCurrentDrive(dosPath[0]);
    dosfs::changeDirectory(dir);
}

// "file <DOS path>" / "file cancel"; several quoted paths for a multiple selection.
std::optional<std::vector<std::string>> scriptedFiles(const FileDialog &request, bool multiple)
{
    auto line = script::takeLine();
    if (!line) {
        script::logScriptEnded();
        return std::nullopt;
    }
    // A bare "file" passes this test so that it gets the more exact message about naming no file.
    // Both accepted forms have the four characters skipped next.
    std::string_view rest = *line;
    if (rest.substr(0, 5) != "file " && rest != "file")
        script::fail("expected a file line for the dialog \"" + request.title + "\", found \"" + *line + "\"");
    std::string operand(text::trim(rest.substr(4)));
    if (operand.empty())
        script::fail("the line \"" + *line + "\" names no file");
    // Compared with its quotes still on, so a file really called cancel can be given as "cancel"
    // in quotes.
    if (operand == "cancel")
        return std::nullopt;
    std::vector<std::string> paths;
    // Only an operand starting with a quote is split into words. Unquoted, C:\MY DOCS\A.TXT stays
    // one path, blanks included.
    if (operand.front() == '"')
        paths = script::words(operand);
    else
        paths.push_back(operand);
    if (paths.size() > 1 && !multiple)
        script::fail("the dialog \"" + request.title + "\" takes one file, the line \"" + *line + "\" names several");
    // What the dialog makes of a typed name: a full path, the default extension added.
    for (std::string &p : paths) {
        if (p.empty())
            script::fail("the line \"" + *line + "\" names an empty file");
        if (!(p.size() >= 3 && p[1] == ':' && p[2] == '\\'))
            p = dosfs::fullPath(p);
        // The dot is looked for from the last separator on, so one in a directory name doesn't
        // count: with the extension "txt", C:\V1.0\NOTES becomes C:\V1.0\NOTES.txt. A name ending
        // in a dot is left alone.
        size_t name = p.find_last_of("\\:");
        if (!request.defaultExt.empty() && p.find('.', name == std::string::npos ? 0 : name) == std::string::npos)
            p += "." + request.defaultExt;
    }
    return paths;
}

// The real dialog, over the drive map's directories, until the choice is acceptable.
std::optional<std::vector<std::string>> askPerson(QWidget *owner, const FileDialog &request, bool save)
{
    // Widgets need a QApplication; a core application or none at all ends as a cancelled dialog,
    // with a note on stderr.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        std::fprintf(stderr, "%s: %s: no window system to ask in\n", program_invocation_short_name,
                     request.title.c_str());
        return std::nullopt;
    }

    QFileDialog dialog(owner, fromBytes(request.title), QString::fromStdString(startDirectory(request)));
    // Set ahead of the other properties, as Qt asks for this option.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // The order decides when flags combine: saving accepts a new name whatever the flags, and
    // multiple selection comes before the single existing file.
    if (save)
        dialog.setFileMode(QFileDialog::AnyFile);
    else if (request.flags & OfnAllowMultiSelect)
        dialog.setFileMode(QFileDialog::ExistingFiles);
    else if (request.flags & OfnFileMustExist)
        dialog.setFileMode(QFileDialog::ExistingFile);
    else
        dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(request.flags & OfnOverwritePrompt));
    if (!request.defaultExt.empty())
        dialog.setDefaultSuffix(fromBytes(request.defaultExt));

    QStringList filters;
    for (const FileFilter &f : request.filters)
        filters << qtFilter(f);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // With three filters, index 2 selects filters[1]; 0 or 4 is out of range and selects the
        // first.
        int index = request.filterIndex >= 1 && request.filterIndex <= filters.size() ? request.filterIndex - 1 : 0;
        dialog.selectNameFilter(filters[index]);
    }

    QList<QUrl> sidebar;
    for (const dosfs::Drive &d : dosfs::drives())
        sidebar << QUrl::fromLocalFile(QString::fromStdString(d.root));
    if (!sidebar.isEmpty())
        dialog.setSidebarUrls(sidebar);
    if (!request.fileName.empty())
        dialog.selectFile(fromBytes(request.fileName));

    // The same dialog object is shown again after a refusal, and one unacceptable file refuses the
    // whole selection. An accepted but empty selection also comes back here, without a message.
    for (;;) {
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        std::vector<std::string> paths;
        QString refused;
        for (const QString &file : dialog.selectedFiles()) {
            auto dos = dosfs::toDos(file.toStdString());
            if (!dos) {
                refused = file + "\nThis file is on no drive.";
                break;
            }
            // Tests the directory only; whether the file itself must exist is left to the file
            // mode chosen above.
            if ((request.flags & (OfnPathMustExist | OfnFileMustExist)) && !QFileInfo(file).absoluteDir().exists()) {
                refused = file + "\nThe path does not exist.";
                break;
            }
            // A name that doesn't exist yet has no attributes to check.
            if ((request.flags & OfnNoReadOnlyReturn) && QFileInfo::exists(file)) {
                auto attributes = dosfs::attributes(*dos);
                if (attributes && (*attributes & dosfs::AttrReadOnly)) {
                    refused = file + "\nThis file is write-protected.";
                    break;
                }
            }
            paths.push_back(*dos);
        }
        if (refused.isEmpty() && !paths.empty())
            return paths;
        if (!refused.isEmpty())
            QMessageBox::warning(&dialog, dialog.windowTitle(), refused);
    }
}

std::optional<std::vector<std::string>> run(QWidget *owner, const FileDialog &request, bool save)
{
    // Saving yields one file even if the request carries the multiple selection flag.
    bool multiple = !save && (request.flags & OfnAllowMultiSelect);
    auto paths = script::scripted() ? scriptedFiles(request, multiple) : askPerson(owner, request, save);
    std::string answer;
    if (paths) {
        for (const std::string &p : *paths)
            answer += (answer.empty() ? "" : " ") + p;
        // A result that isn't nullopt must hold at least one path: front() is used here and in
        // getSaveFileName.
        followChoice(request, paths->front());
    } else {
        answer = "cancel";
    }
    script::log("file " + request.title + " -> " + answer);
    return paths;
}

} // namespace

std::vector<FileFilter> parseFilterList(std::string_view list)
{
    std::vector<FileFilter> out;
    std::vector<std::string> parts;
    size_t start = 0;
    // Empty parts inside the list are kept so the pairs stay aligned: "A||B|*.b" gives A with no
    // pattern, then B with "*.b". A closing bar adds no part, because start has then reached the
    // end.
    while (start < list.size()) {
        size_t bar = list.find('|', start);
        if (bar == std::string_view::npos)
            bar = list.size();
        parts.emplace_back(list.substr(start, bar - start));
        start = bar + 1;
    }
    // A description without its pattern (a list cut short) names nothing to show.
    for (size_t i = 0; i + 1 < parts.size(); i += 2)
        out.push_back({parts[i], parts[i + 1]});
    return out;
}

std::optional<std::vector<std::string>> getOpenFileName(QWidget *owner, const FileDialog &dialog)
{
    return run(owner, dialog, false);
}

std::optional<std::string> getSaveFileName(QWidget *owner, const FileDialog &dialog)
{
    auto paths = run(owner, dialog, true);
    if (!paths)
        return std::nullopt;
    return paths->front();
}

} // namespace platform::dialogs

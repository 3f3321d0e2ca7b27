// The selection rule of the file tools: the highlighted entries of the List, or
// all of them when none is; each processed once in List order, even as processed
// entries leave the List; the highlight made for the command cleared at its end.
// With KeepList the List is saved to ~fldump.tmp and loaded again at the end.
#pragma once

#include "FileOperationDialog.h"

#include <optional>
#include <string>
#include <vector>

class FileListBox;
class MainWindow;
class QWidget;

class ToolSelection {
public:
    explicit ToolSelection(MainWindow &window);
    ~ToolSelection();
    ToolSelection(const ToolSelection &) = delete;
    ToolSelection &operator=(const ToolSelection &) = delete;

    // How many entries are highlighted now, and their paths in List order.
    int highlighted() const;
    std::vector<std::string> highlightedPaths() const;
    // The path of the next highlighted entry; nullopt when all have been taken
    // (or 2,048 of them).
    std::optional<std::string> next();
    // Removes the entry last returned by next() from the List.
    void removeCurrent();

    // KeepList: writes the List to ~fldump.tmp (when the setting is on).
    void keepList();

    // The file operation dialog of `form` for each highlighted file in turn: Stop
    // ends the command, Cancel goes on with the next file, and Ok calls
    // act(path, dialog).
    template <typename Act>
    void forEachAccepted(const FileOperationDialog::Form &form, Act act)
    {
        while (std::optional<std::string> path = next()) {
            FileOperationDialog dialog(form, *path, owner());
            const FileOperationDialog::Outcome outcome = dialog.run();
            if (outcome == FileOperationDialog::Outcome::Stopped)
                break;
            if (outcome == FileOperationDialog::Outcome::Accepted)
                act(*path, dialog);
        }
    }

private:
    QWidget *owner() const;

    MainWindow &window_;
    FileListBox &list_;
    int autoSelected_ = 0;
    int cursor_ = 0;
    int current_ = -1;
    int taken_ = 0;
    bool listKept_ = false;
};

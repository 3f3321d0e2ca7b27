// What one operation on files (Encrypt, Decrypt, Sign / Check) supplies to the
// drivers that run it over the List or over one dropped file.
#pragma once

#include <cstdint>
#include <string>

class CommandLineBuffer;

// Which pass phrase dialog a choice needs.
enum class PassPhraseMode { None, Single, Twice };
class QWidget;

class FileOperation {
public:
    virtual ~FileOperation() = default;

    // The options dialog for program().currentFile; leaves operationState().dialogChoice.
    virtual void optionsDialog(QWidget *owner) = 0;
    virtual PassPhraseMode passPhraseFor(int16_t choice) const = 0;
    virtual std::string statusText(const std::string &path) const = 0;
    // The command line of one file for the current choice and options.
    virtual void buildCommandLine(const std::string &path, CommandLineBuffer &line) = 0;
    virtual void prepare(const std::string &path) { (void)path; }
    // Runs the built command line and waits for PGP; false when PGP could not start.
    virtual bool run(const CommandLineBuffer &line);
    virtual const char *completionText() const = 0;
    virtual const char *completionCaption() const = 0;
    // Sign / Check holds CheckPassword at 0 for the whole run.
    virtual bool holdsCheckPassword() const { return false; }
};

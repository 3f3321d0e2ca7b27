// The three operations on files: Encrypt, Decrypt and Sign / Check.
#pragma once

#include "FileOperation.h"

class EncryptOperation : public FileOperation {
public:
    void optionsDialog(QWidget *owner) override;
    PassPhraseMode passPhraseFor(int16_t choice) const override;
    std::string statusText(const std::string &path) const override;
    void buildCommandLine(const std::string &path, CommandLineBuffer &line) override;
    const char *completionText() const override { return "Encryption completed !"; }
    const char *completionCaption() const override { return "Encryption"; }
};

class DecryptOperation : public FileOperation {
public:
    void optionsDialog(QWidget *owner) override;
    PassPhraseMode passPhraseFor(int16_t choice) const override;
    std::string statusText(const std::string &path) const override;
    void buildCommandLine(const std::string &path, CommandLineBuffer &line) override;
    // PGP runs in the file's directory, so its output lands beside the file.
    void prepare(const std::string &path) override;
    const char *completionText() const override { return "Decryption completed !"; }
    const char *completionCaption() const override { return "Decryption"; }
};

class SignOperation : public FileOperation {
public:
    void optionsDialog(QWidget *owner) override;
    PassPhraseMode passPhraseFor(int16_t choice) const override;
    std::string statusText(const std::string &path) const override;
    void buildCommandLine(const std::string &path, CommandLineBuffer &line) override;
    // Check runs through the batch file; every choice waits for both titles.
    bool run(const CommandLineBuffer &line) override;
    const char *completionText() const override { return "Action completed !"; }
    const char *completionCaption() const override { return "Sign / Check"; }
    bool holdsCheckPassword() const override { return true; }
};

// The directory part of a file's full path as PGP's working directory: everything
// before the last backslash, or the drive's root for a file in a root directory.
std::string workingDirectoryOf(const std::string &path);

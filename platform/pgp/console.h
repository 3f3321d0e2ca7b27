// The console: messages and questions on stderr, answers from the terminal or,
// when standard input is not a terminal, line by line from it; pass phrases
// with echo off, from -z, or from the descriptor named by PGPPASSFD.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pgp {

class Console {
public:
    Console();
    void print(std::string_view text);          // stderr
    void out(std::string_view text);            // stdout (listings)
    // One answer line without its line end; nullopt at end of input.
    std::optional<std::string> readLine();
    std::optional<std::string> ask(std::string_view prompt);
    bool askYesNo(std::string_view prompt, bool defaultYes = false);
    // A pass phrase: from PGPPASSFD once, else the console with echo off.
    std::optional<std::string> readPassPhrase(std::string_view prompt, bool showPass = false);
    bool passFromDescriptor() const;
    bool interactiveInput() const { return tty_; }
    // +batchmode: questions take their default answer without reading one.
    void setBatch(bool on) { batch_ = on; }

    // Shows text page by page: the Pager setting runs a program, else a
    // built-in pager on a terminal, else plain output.
    void page(std::string_view text, const std::string &pager);

private:
    bool tty_ = false;
    bool fdUsed_ = false;
    bool batch_ = false;
    std::string buffer_;
    bool eof_ = false;
};

// Sends the library's own stderr chatter to /dev/null; messages still reach the console.
void silenceLibraryOutput();

// Wipes a string's bytes before it goes.
void clearSecret(std::string &s);

} // namespace pgp

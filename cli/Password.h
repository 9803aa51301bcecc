#pragma once
// Passwords for dorvek-cli: the first line of a password file, or a question
// on the terminal without echo. A password never comes from an argument, where
// other users could read it in the process list.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace dorvek::cli {

// Reads the password from the first line of a file, without its line end (LF
// or CR LF). Raises Exception with a Turkish message naming the file when the
// file cannot be read or its first line is empty.
std::string ReadPasswordFile(const std::string& path);

// The terminal as the question needs it; tests give a fake.
class TTerminal {
public:
    virtual ~TTerminal() = default;
    // True when standard input is a terminal a person types on.
    virtual bool IsTerminal() const = 0;
    // Turns the echo of typed characters off or back on; false when it cannot.
    virtual bool SetEcho(bool on) = 0;
    virtual void Write(std::string_view text) = 0;
    // One line without its end; nullopt when the input has ended.
    virtual std::optional<std::string> ReadLine() = 0;
};

// Standard input, with the question on the controlling terminal (standard
// error when there is none). The echo comes back on when the program is
// interrupted while it is off.
std::unique_ptr<TTerminal> StandardTerminal();

// Asks for a table's password with the echo off; nullopt when the input ended
// (Ctrl-D), which counts as a cancel.
std::optional<std::string> AskPasswordOnTerminal(TTerminal& terminal, const std::string& tablePath);

// The password prompt dorvek-cli installs on its session. With a password file
// the file's password is in the session's list and is the only one tried: the
// prompt then only notes that it did not fit. Without one it asks on the
// terminal when standard input is one, and otherwise notes that there was no
// way to ask.
class TCliPasswordPrompt {
public:
    TCliPasswordPrompt(bool havePasswordFile, TTerminal* terminal);

    std::optional<std::string> operator()(const std::string& tablePath);

    // What to tell the user after a table failed to open for want of its
    // password (Turkish); empty when the prompt was not involved. Forget
    // clears it before the next table.
    const std::string& Hint() const { return hint_; }
    void Forget() { hint_.clear(); }

private:
    bool havePasswordFile_;
    TTerminal* terminal_;
    std::string hint_;
};

} // namespace dorvek::cli

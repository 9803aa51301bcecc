#pragma once
// Passwords for dorvek-cli: the first line of a password file, or a question
// on the terminal without echo. A password never comes from an argument, where
// other users could read it in the process list.

#include "engine/OpenOptions.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace dorvek::cli {

// From the call on, the process is no longer dumpable: no core file and no
// other process of the user reading its memory, so that neither a password
// nor a protected table's decrypted records end up in a core dump. It stays
// so for the rest of the run; copies the program cannot reach (the stack, the
// terminal's buffers) may outlive the wipe of a password.
void KeepSecretsOutOfCoreDumps();

// Reads the password from the first line of a file, without its line end (LF
// or CR LF); the process is made undumpable first. At most a few KiB are read,
// in large reads. Raises Exception with a Turkish message naming the file when
// the file cannot be read, its first line does not end within what is read or
// is longer than a password can be, or is empty or holds a zero byte (a
// password is text: the bytes before the zero would be taken for it). The file
// may be a pipe ("<(...)" of a shell).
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

// Asks for a table's password with the echo off, the process made undumpable
// first; nullopt when the input ended (Ctrl-D), which counts as a cancel.
std::optional<std::string> AskPasswordOnTerminal(TTerminal& terminal, const std::string& tablePath);

// The password prompt of dorvek-cli's tables. With a password file
// the file's password is in the table's list and is the only one tried: the
// prompt then raises EDatabaseError saying that it does not open the table,
// and the open fails with that message. Without one it asks on the terminal when
// standard input is one, and otherwise raises EDatabaseError saying that the
// table is protected and no password was given, naming --password-file.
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

// The passwords of the whole command: the password file's (when there is
// one), given to every table, and the prompt above. Raises Exception
// (Turkish, naming the file) when the password file cannot be used. Nothing
// process-wide is set: each table opens with what Apply gives it.
class TPasswordSession {
public:
    explicit TPasswordSession(const std::string& passwordFile);
    ~TPasswordSession();
    TPasswordSession(const TPasswordSession&) = delete;
    TPasswordSession& operator=(const TPasswordSession&) = delete;

    TCliPasswordPrompt& Prompt() { return prompt_; }
    // The passwords a table is to try (a copy of the file's: wipe it with
    // WipePasswords when done) and the prompt that asks after them.
    void Apply(TOpenOptions& open);
    // Wipes the file's password: for a run whose one table is open and needs
    // it no more.
    void DropPassword();

private:
    std::unique_ptr<TTerminal> terminal_;
    TCliPasswordPrompt prompt_;
    std::string password_;
};

// Overwrites and forgets the passwords of open options.
void WipePasswords(TOpenOptions& open);

} // namespace dorvek::cli

#pragma once
// The password check of a password-protected table: the passwords known
// (the session's, as a rule) first, then the program's prompt, a few times. A table opens only with a
// password whose checksum equals its key word; the format would let anyone
// decrypt it with the stored key alone, so this check is its whole protection.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dorvek {

// Asks the user for the password of a table. Receives the table's path and
// returns the password typed, or nullopt when the user cancelled. The caller
// wipes the returned text once it has been checked.
using TPasswordPrompt = std::function<std::optional<std::string>(const std::string& tablePath)>;

// The program's prompt on the engine's session: what an opening table asks
// when none of the session's passwords fits. Like the session object of a
// class library it outlives the engine's start and shut-down. Empty: no
// prompt (a protected table then fails to open).
void SetSessionPasswordPrompt(TPasswordPrompt prompt);
const TPasswordPrompt& SessionPasswordPrompt();

// Wrong answers the prompt may give before the open fails.
inline constexpr int kPasswordAsks = 3;

// Returns when one of the passwords, or an answer of the prompt, matches the
// key; raises EDatabaseError ("password required", the table named) when none
// does, the prompt was cancelled, or there is no prompt. A key of 0 (not
// encrypted) always passes. tableCodePage is the code page the table's text
// is read in (0 when unknown), ansiCodePage the machine's (0: none): a
// password with letters beyond ASCII is also tried in both, since which one
// the table's creator typed it in is not recorded.
void CheckTablePassword(std::uint32_t key, const std::vector<std::string>& passwords, const TPasswordPrompt& prompt,
                        const std::string& tablePath, int tableCodePage, int ansiCodePage = 0);

} // namespace dorvek

#include "PasswordCheck.h"

#include "engine/CodePage.h"
#include "engine/Exceptions.h"
#include "engine/Utf8.h"
#include "engine/crypto/Crypto.h"

#include <array>
#include <optional>

namespace dorvek {

namespace {

// The byte of a single-byte code page for each of its characters above ASCII,
// from the code page's own table (no password passes through the converter).
std::optional<std::string> EncodeSingleByte(const std::string& utf8, int codePage) {
    std::array<char32_t, 128> upper{};
    for (int b = 0x80; b <= 0xFF; ++b) {
        const std::string one = ConvertCodePage(std::string(1, static_cast<char>(b)), codePage, kCodePageUtf8);
        std::size_t i = 0;
        const auto cp = NextUtf8(one, i);
        upper[b - 0x80] = cp && i == one.size() && one != "?" ? *cp : 0;
    }
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto cp = NextUtf8(utf8, i);
        if (!cp) { crypto::Wipe(out.data(), out.size()); return std::nullopt; }
        if (*cp < 0x80) { out.push_back(static_cast<char>(*cp)); continue; }
        std::size_t k = 0;
        while (k < upper.size() && upper[k] != *cp) ++k;
        if (k == upper.size()) { crypto::Wipe(out.data(), out.size()); return std::nullopt; }
        out.push_back(static_cast<char>(0x80 + k));
    }
    return out;
}

bool IsAscii(const std::string& text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

bool MatchesIn(const std::string& password, std::uint32_t key, int codePage) {
    if (codePage == 0 || codePage == kCodePageUtf8 || !IsKnownCodePage(codePage) ||
        !IsSingleByteCodePage(codePage))
        return false;
    auto encoded = EncodeSingleByte(password, codePage);
    if (!encoded) return false;
    const bool ok = crypto::PasswordMatches(*encoded, key);
    crypto::Wipe(encoded->data(), encoded->size());
    return ok;
}

bool TablePasswordMatches(const std::string& password, std::uint32_t key, int tableCodePage, int ansiCodePage) {
    if (crypto::PasswordMatches(password, key)) return true;
    if (IsAscii(password)) return false;
    if (MatchesIn(password, key, tableCodePage)) return true;
    return ansiCodePage != tableCodePage && MatchesIn(password, key, ansiCodePage);
}

[[noreturn]] void Refuse(const std::string& tablePath, const std::string& why) {
    throw EDatabaseError("Table '" + tablePath + "' is password-protected: password required (" + why + ")");
}

// The answer of a prompt goes when the check is done with it, whichever way it leaves.
struct WipeOnExit {
    std::string& text;
    ~WipeOnExit() { crypto::Wipe(text.data(), text.size()); }
};

TPasswordPrompt& PromptSlot() {
    static TPasswordPrompt prompt;
    return prompt;
}

} // namespace

void SetSessionPasswordPrompt(TPasswordPrompt prompt) { PromptSlot() = std::move(prompt); }

const TPasswordPrompt& SessionPasswordPrompt() { return PromptSlot(); }

void CheckTablePassword(std::uint32_t key, const std::vector<std::string>& passwords, const TPasswordPrompt& prompt,
                        const std::string& tablePath, int tableCodePage, int ansiCodePage) {
    if (key == 0) return;
    for (const std::string& password : passwords)
        if (TablePasswordMatches(password, key, tableCodePage, ansiCodePage)) return;
    if (!prompt) Refuse(tablePath, "no password of the session opens it");
    for (int ask = 1; ask <= kPasswordAsks; ++ask) {
        std::optional<std::string> answer = prompt(tablePath);
        if (!answer) Refuse(tablePath, "the password prompt was cancelled");
        const WipeOnExit wipe{*answer};
        if (TablePasswordMatches(*answer, key, tableCodePage, ansiCodePage)) return;
    }
    Refuse(tablePath, "wrong password given " + std::to_string(kPasswordAsks) + " times");
}

} // namespace dorvek

#include "engine/crypto/PasswordCheck.h"

#include "engine/Exceptions.h"
#include "engine/crypto/Crypto.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace dorvek {
namespace {

constexpr std::uint32_t kRparadox = 0x8848F16E;  // the checksum of "rparadox"
constexpr std::uint32_t kFixtureKey = 0x0A25E09A;  // encrypted.db, password unknown
const std::string kTable = "/data/MUSTERI.DB";

// A prompt that gives its answers in turn and records what it was asked.
struct ScriptedPrompt {
    std::vector<std::optional<std::string>> answers;
    std::vector<std::string> asked;
    TPasswordPrompt Prompt() {
        return [this](const std::string& table) -> std::optional<std::string> {
            asked.push_back(table);
            if (asked.size() > answers.size()) return std::nullopt;
            return answers[asked.size() - 1];
        };
    }
};

std::string FailureOf(std::uint32_t key, const std::vector<std::string>& list, const TPasswordPrompt& prompt) {
    try {
        CheckTablePassword(key, list, prompt, kTable, 1252);
    } catch (const EDatabaseError& e) {
        return e.what();
    }
    return "";
}

TEST(PasswordCheck, OpensWithoutAskingWhenNotEncryptedOrTheSessionKnowsThePassword) {
    ScriptedPrompt p;
    EXPECT_NO_THROW(CheckTablePassword(0, {}, p.Prompt(), kTable, 1252));
    EXPECT_NO_THROW(CheckTablePassword(kRparadox, {"abc", "rparadox"}, p.Prompt(), kTable, 1252));
    EXPECT_NO_THROW(CheckTablePassword(kRparadox, {"rparadox"}, nullptr, kTable, 1252));
    EXPECT_TRUE(p.asked.empty());
}

TEST(PasswordCheck, AsksUntilRightUpToThreeTimes) {
    ScriptedPrompt p{{"yanlis", "Rparadox", "rparadox"}, {}};
    EXPECT_NO_THROW(CheckTablePassword(kRparadox, {"abc"}, p.Prompt(), kTable, 1252));
    EXPECT_EQ(p.asked, std::vector<std::string>(3, kTable));
}

TEST(PasswordCheck, FailuresNameTheTableAndSayAPasswordIsRequired) {
    struct Case {
        const char* what;
        std::vector<std::optional<std::string>> answers;
        bool hasPrompt;
        std::size_t asks;
        const char* reason;
    };
    const Case cases[] = {
        {"three wrong", {"a", "b", "c", "rparadox"}, true, 3, "wrong password given 3 times"},
        {"cancel at once", {std::nullopt}, true, 1, "cancelled"},
        {"cancel after a wrong one", {"a", std::nullopt}, true, 2, "cancelled"},
        {"empty answers", {"", "", ""}, true, 3, "wrong password"},
        {"no prompt", {}, false, 0, "no password of the session opens it"},
    };
    for (const auto& c : cases) {
        ScriptedPrompt p{c.answers, {}};
        const std::string message = FailureOf(kRparadox, {"abc"}, c.hasPrompt ? p.Prompt() : nullptr);
        EXPECT_NE(message.find(kTable), std::string::npos) << c.what << ": " << message;
        EXPECT_NE(message.find("password required"), std::string::npos) << c.what << ": " << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << c.what << ": " << message;
        EXPECT_EQ(p.asked.size(), c.asks) << c.what;
        // The message never carries what was typed.
        for (const auto& a : c.answers) {
            if (a && !a->empty()) {
                EXPECT_EQ(message.find("\"" + *a + "\""), std::string::npos) << c.what;
            }
        }
    }
}

TEST(PasswordCheck, FixtureKeyStaysClosedToGuesses) {
    ScriptedPrompt p{{"rparadox", "password", "paradox"}, {}};
    const std::string message = FailureOf(kFixtureKey, {"", "a", "abc", "QUILT"}, p.Prompt());
    EXPECT_NE(message.find("password required"), std::string::npos);
    EXPECT_EQ(p.asked.size(), 3u);
}

// Which code page a password was typed in is not recorded: a typed (UTF-8)
// password is tried in the table's code page and in the machine's ANSI one.
TEST(PasswordCheck, NonAsciiPasswordTriedInTheTableAndAnsiCodePages) {
    const std::string typed = "\xC5\x9F" "ifre";            // "şifre" in UTF-8
    const std::uint32_t in1254 = crypto::PasswordChecksum("\xFE" "ifre");  // ş = FE in 1254
    const std::uint32_t in857 = crypto::PasswordChecksum("\x9F" "ifre");   // ş = 9F in 857
    struct Case {
        const char* what;
        std::string password;
        std::uint32_t key;
        int tableCodePage, ansiCodePage;
        bool opens;
    };
    const Case cases[] = {
        {"in the table's code page", typed, in1254, 1254, 1252, true},
        {"in the table's DOS code page", typed, in857, 857, 1252, true},
        {"typed in another code page", typed, in1254, 857, 1252, false},
        {"no table code page", typed, in857, 0, 1252, false},
        {"a Western machine", typed, in1254, 437, 1252, false},
        // A Turkish machine's ANSI code page is tried too.
        {"a Turkish machine", typed, in1254, 437, 1254, true},
        // Malformed UTF-8 and the raw bytes themselves.
        {"malformed", "\xC5", in1254, 1254, 1254, false},
        // "i" written in two bytes (C1 A9) is no "i".
        {"an overlong form", "\xC5\x9F" "\xC1\xA9" "fre", in1254, 1254, 1254, false},
        {"raw bytes", "\xFE" "ifre", in1254, 437, 1254, true},
    };
    for (const Case& c : cases) {
        const std::string failure = [&]() -> std::string {
            try {
                CheckTablePassword(c.key, {c.password}, nullptr, kTable, c.tableCodePage, c.ansiCodePage);
            } catch (const EDatabaseError& e) {
                return e.what();
            }
            return "";
        }();
        EXPECT_EQ(failure.empty(), c.opens) << c.what << ": " << failure;
    }
}

} // namespace
} // namespace dorvek

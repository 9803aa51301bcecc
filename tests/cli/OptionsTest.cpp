// dorvek-cli's arguments read in-process: what each accepted line asks for,
// and each refused line's own usage error.

#include "cli/Options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using dorvek::cli::ParseArguments;
using dorvek::cli::TCommand;
using dorvek::cli::TOptions;

namespace {

using Args = std::vector<std::string>;

std::string Shown(const Args& args) {
    std::string text;
    for (const std::string& a : args) text += "[" + a + "]";
    return text;
}

} // namespace

TEST(CliOptions, EachRefusalHasItsOwnMessage) {
    struct Case {
        Args args;
        std::string error;
    };
    const std::string oneTable = "bir kaynak tablo ve bir hedef dosya gerekli.";
    const Case cases[] = {
        // Operands.
        {{}, oneTable},
        {{"only-one.db"}, oneTable},
        {{"a.db", "b", "c"}, oneTable},
        {{"--", "a.db"}, oneTable},
        {{"--out-dir", "dir"}, "--out-dir ile en az bir tablo gerekli."},
        {{"--out-dir=dir", "--"}, "--out-dir ile en az bir tablo gerekli."},
        // A value that looks like an option is still the value.
        {{"--out-dir", "--verbose"}, "--out-dir ile en az bir tablo gerekli."},
        // Unknown options, also near misses of known ones.
        {{"--verbose", "a.db", "b"}, "bilinmeyen seçenek: --verbose"},
        {{"a.db", "b", "-x"}, "bilinmeyen seçenek: -x"},
        {{"--out-dirs", "d", "a.db"}, "bilinmeyen seçenek: --out-dirs"},
        {{"--OUT-DIR", "d", "a.db"}, "bilinmeyen seçenek: --OUT-DIR"},
        {{"--help=yes"}, "bilinmeyen seçenek: --help=yes"},
        {{"-h=1"}, "bilinmeyen seçenek: -h=1"},
        // A fault before --help is not hidden by it.
        {{"--verbose", "--help"}, "bilinmeyen seçenek: --verbose"},
        // Missing values: at the end, empty, or empty after "=".
        {{"--out-dir"}, "--out-dir için bir klasör gerekli."},
        {{"--out-dir", ""}, "--out-dir için bir klasör gerekli."},
        {{"--out-dir=", "a.db"}, "--out-dir için bir klasör gerekli."},
        {{"a.db", "b", "--password-file"}, "--password-file için bir dosya gerekli."},
        {{"--password-file=", "a.db", "b"}, "--password-file için bir dosya gerekli."},
        // Given twice, in either spelling; the second time counts before a missing value.
        {{"--out-dir", "d1", "--out-dir", "d2", "a.db"}, "--out-dir bir kez verilebilir."},
        {{"--out-dir=d1", "a.db", "--out-dir=d2"}, "--out-dir bir kez verilebilir."},
        {{"--out-dir", "d1", "a.db", "--out-dir"}, "--out-dir bir kez verilebilir."},
        {{"--password-file", "p", "--password-file=q", "a.db", "b"}, "--password-file bir kez verilebilir."},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseArguments(c.args);
        EXPECT_FALSE(parsed.Options) << Shown(c.args);
        EXPECT_EQ(parsed.UsageError, c.error) << Shown(c.args);
    }
}

TEST(CliOptions, AcceptedArgumentsSayWhatToDo) {
    struct Case {
        Args args;
        Args sources;
        std::string target, outDir, passwordFile;
    };
    const Case cases[] = {
        {{"a.db", "b.csv"}, {"a.db"}, "b.csv", "", ""},
        // Options anywhere among the operands, in both spellings.
        {{"a.db", "--out-dir", "d", "b.db"}, {"a.db", "b.db"}, "", "d", ""},
        {{"--out-dir=d", "a.db"}, {"a.db"}, "", "d", ""},
        {{"a.db", "--password-file=p w", "b"}, {"a.db"}, "b", "", "p w"},
        {{"--password-file", "p", "--out-dir", "d", "x.db", "y.db", "z.db"},
         {"x.db", "y.db", "z.db"}, "", "d", "p"},
        // Only the first "=" ends the name.
        {{"--out-dir=a=b", "t.db"}, {"t.db"}, "", "a=b", ""},
        // After "--" everything is an operand; "-" alone always is one.
        {{"--", "--help", "-x"}, {"--help"}, "-x", "", ""},
        {{"-", "b"}, {"-"}, "b", "", ""},
        {{"a.db", "--", "--out-dir"}, {"a.db"}, "--out-dir", "", ""},
        // The value of an option may start with "-".
        {{"--out-dir", "-d", "a.db"}, {"a.db"}, "", "-d", ""},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseArguments(c.args);
        ASSERT_TRUE(parsed.Options) << Shown(c.args) << ": " << parsed.UsageError;
        EXPECT_EQ(parsed.UsageError, "") << Shown(c.args);
        const TOptions& o = *parsed.Options;
        EXPECT_EQ(o.Command, TCommand::Convert) << Shown(c.args);
        EXPECT_EQ(o.Sources, c.sources) << Shown(c.args);
        EXPECT_EQ(o.Target, c.target) << Shown(c.args);
        EXPECT_EQ(o.OutDir, c.outDir) << Shown(c.args);
        EXPECT_EQ(o.PasswordFile, c.passwordFile) << Shown(c.args);
    }
}

// Help stops the reading: whatever follows, even a fault, is not looked at.
TEST(CliOptions, HelpWinsOverWhatFollows) {
    for (const Args& args : {Args{"--help"}, Args{"-h"}, Args{"a.db", "-h"}, Args{"--help", "--verbose"},
                             Args{"-h", "--out-dir"}, Args{"--out-dir", "d", "--help", "--out-dir", "e"}}) {
        const auto parsed = ParseArguments(args);
        ASSERT_TRUE(parsed.Options) << Shown(args) << ": " << parsed.UsageError;
        EXPECT_EQ(parsed.Options->Command, TCommand::Help) << Shown(args);
    }
}

TEST(CliOptions, SalvageIsAFlag) {
    EXPECT_FALSE(ParseArguments({"a.db", "b"}).Options->Salvage);
    for (const Args& args : {Args{"--salvage", "a.db", "b"}, Args{"a.db", "b", "--salvage"},
                             Args{"--out-dir", "d", "--salvage", "a.db", "c.db"}}) {
        const auto parsed = ParseArguments(args);
        ASSERT_TRUE(parsed.Options) << Shown(args) << ": " << parsed.UsageError;
        EXPECT_TRUE(parsed.Options->Salvage) << Shown(args);
    }
    EXPECT_EQ(ParseArguments({"--salvage", "a.db", "b", "--salvage"}).UsageError, "--salvage bir kez verilebilir.");
    EXPECT_EQ(ParseArguments({"--salvage=yes", "a.db", "b"}).UsageError, "bilinmeyen seçenek: --salvage=yes");
    // A flag takes no value: what follows is an operand.
    const auto parsed = ParseArguments({"--salvage", "a.db"});
    EXPECT_EQ(parsed.UsageError, "bir kaynak tablo ve bir hedef dosya gerekli.");
}

TEST(CliOptions, UsageTextNamesEveryOption) {
    const std::string usage = dorvek::cli::UsageText();
    EXPECT_EQ(usage.rfind("Kullanım:\n", 0), 0u);
    for (const char* option : {"--out-dir KLASÖR", "--password-file DOSYA", "--salvage", "-h, --help"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

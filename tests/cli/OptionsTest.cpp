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
    const std::string unknownCodePage =
        " (--code-page bir DOS ya da Windows kod sayfasının numarasını alır: 857, 1254, 1251 ...)";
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
        // The info command.
        {{"info"}, "info için en az bir tablo ya da klasör gerekli."},
        {{"info", "--json", "--"}, "info için en az bir tablo ya da klasör gerekli."},
        // Options of the conversion are not the description's, nor the other way round.
        {{"info", "--out-dir", "d", "a.db"}, "bilinmeyen seçenek: --out-dir"},
        {{"info", "--password-file", "p", "a.db"}, "bilinmeyen seçenek: --password-file"},
        {{"--json", "a.db", "b"}, "bilinmeyen seçenek: --json"},
        {{"info", "--json", "--json", "a.db"}, "--json bir kez verilebilir."},
        {{"info", "--json=yes", "a.db"}, "bilinmeyen seçenek: --json=yes"},
        {{"--recursive=1", "--out-dir", "d", "a.db"}, "bilinmeyen seçenek: --recursive=1"},
        // A code page is a number the engine reads text in.
        {{"--code-page", "a.db", "b", "c"}, "bilinmeyen kod sayfası: a.db" + unknownCodePage},
        {{"--code-page=0", "a.db", "b"}, "bilinmeyen kod sayfası: 0" + unknownCodePage},
        {{"--code-page=12345", "a.db", "b"}, "bilinmeyen kod sayfası: 12345" + unknownCodePage},
        {{"--code-page=1254x", "a.db", "b"}, "bilinmeyen kod sayfası: 1254x" + unknownCodePage},
        {{"--code-page=-1254", "a.db", "b"}, "bilinmeyen kod sayfası: -1254" + unknownCodePage},
        {{"--code-page=+857", "a.db", "b"}, "bilinmeyen kod sayfası: +857" + unknownCodePage},
        {{"--code-page= 857", "a.db", "b"}, "bilinmeyen kod sayfası:  857" + unknownCodePage},
        {{"--code-page=99999999999999999999", "a.db", "b"}, "bilinmeyen kod sayfası: 99999999999999999999" + unknownCodePage},
        {{"info", "--code-page", "cp1254", "a.db"}, "bilinmeyen kod sayfası: cp1254" + unknownCodePage},
        {{"a.db", "b", "--code-page"}, "--code-page için bir kod sayfası gerekli."},
        {{"--code-page=857", "--code-page=857", "a.db", "b"}, "--code-page bir kez verilebilir."},
        // Folders stand for many tables: they need an output folder.
        {{"--recursive", "a.db", "b"}, "--recursive yalnızca --out-dir ile kullanılır."},
        {{".", "b.csv"},
         "kaynak bir klasör: . (bir klasördeki tabloları dönüştürmek için --out-dir KLASÖR verin)."},
        {{"/", "b.csv"},
         "kaynak bir klasör: / (bir klasördeki tabloları dönüştürmek için --out-dir KLASÖR verin)."},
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

TEST(CliOptions, UsageTextNamesEveryOption) {
    const std::string usage = dorvek::cli::UsageText();
    EXPECT_EQ(usage.rfind("Kullanım:\n", 0), 0u);
    for (const char* option : {"--out-dir KLASÖR", "--password-file DOSYA", "-h, --help", "--recursive",
                               "--code-page N", "--json", "info"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

TEST(CliOptions, InfoFoldersAndCodePagesAccepted) {
    struct Case {
        Args args;
        TCommand command;
        Args sources;
        std::string target, outDir;
        bool recursive, json;
        int codePage;
    };
    const Case cases[] = {
        {{"info", "a.db"}, TCommand::Info, {"a.db"}, "", "", false, false, 0},
        {{"info", "--json", "a.db", "dir", "--recursive"}, TCommand::Info, {"a.db", "dir"}, "", "", true, true, 0},
        {{"info", "--code-page=1251", "a.db"}, TCommand::Info, {"a.db"}, "", "", false, false, 1251},
        // "info" names the command only as the first word; after "--" it is a table again.
        {{"info", "info"}, TCommand::Info, {"info"}, "", "", false, false, 0},
        {{"a.db", "info"}, TCommand::Convert, {"a.db"}, "info", "", false, false, 0},
        {{"--", "info", "t.csv"}, TCommand::Convert, {"info"}, "t.csv", "", false, false, 0},
        {{"./info", "t.csv"}, TCommand::Convert, {"./info"}, "t.csv", "", false, false, 0},
        {{"--code-page", "857", "a.db", "b"}, TCommand::Convert, {"a.db"}, "b", "", false, false, 857},
        {{"--code-page=01254", "a.db", "b"}, TCommand::Convert, {"a.db"}, "b", "", false, false, 1254},
        {{"--out-dir", "d", "--recursive", ".", "a.db"}, TCommand::Convert, {".", "a.db"}, "", "d", true, false, 0},
        // A folder as the target of one table is the target file's business.
        {{"a.db", "."}, TCommand::Convert, {"a.db"}, ".", "", false, false, 0},
        {{"info", "-h", "--out-dir"}, TCommand::Help, {}, "", "", false, false, 0},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseArguments(c.args);
        ASSERT_TRUE(parsed.Options) << Shown(c.args) << ": " << parsed.UsageError;
        const TOptions& o = *parsed.Options;
        EXPECT_EQ(o.Command, c.command) << Shown(c.args);
        EXPECT_EQ(o.Sources, c.sources) << Shown(c.args);
        EXPECT_EQ(o.Target, c.target) << Shown(c.args);
        EXPECT_EQ(o.OutDir, c.outDir) << Shown(c.args);
        EXPECT_EQ(o.Recursive, c.recursive) << Shown(c.args);
        EXPECT_EQ(o.Json, c.json) << Shown(c.args);
        EXPECT_EQ(o.CodePage, c.codePage) << Shown(c.args);
    }
}

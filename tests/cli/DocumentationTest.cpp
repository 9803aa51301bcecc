// Every option and format dorvek-cli takes is documented where users look:
// --help, both manual pages and the shell completion. An option added without
// its documentation fails here.

#include "cli/Options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

using namespace dorvek;
using namespace dorvek::cli;

namespace {

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A name as groff writes it: every "-" escaped.
std::string Groff(const std::string& name) {
    std::string out;
    for (char c : name) out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
}

} // namespace

TEST(CliDocumentation, EveryOptionIsInTheHelpTheManualsAndTheCompletion) {
    const std::string help = UsageText();
    EXPECT_EQ(help.rfind("Kullanım:\n", 0), 0u);
    const std::string manuals[] = {Read(DORVEK_SOURCE_DIR "/dist/man/dorvek-cli.1"),
                                   Read(DORVEK_SOURCE_DIR "/dist/man/en/dorvek-cli.1")};
    const std::string completion = Read(DORVEK_SOURCE_DIR "/dist/bash-completion/dorvek-cli");
    for (TCommand command : {TCommand::Convert, TCommand::Info}) {
        for (const std::string& name : OptionNames(command)) {
            EXPECT_NE(help.find(name), std::string::npos) << name << " is not in --help";
            for (const std::string& manual : manuals)
                EXPECT_NE(manual.find(Groff(name)), std::string::npos) << name << " is not in a manual page";
            EXPECT_NE(completion.find("[" + name + "]="), std::string::npos) << name << " is not completed";
        }
    }
    // --code-page's word beside its numbers.
    EXPECT_NE(help.find("--code-page auto"), std::string::npos);
    for (const std::string& manual : manuals) EXPECT_NE(manual.find(Groff("--code-page") + " auto"), std::string::npos);
    EXPECT_NE(completion.find("codepages=\"auto "), std::string::npos);
    for (const TOutputFormat& format : OutputFormats()) {
        const std::string name(format.Name);
        EXPECT_NE(help.find(name), std::string::npos) << name << " is not in --help";
        for (const std::string& manual : manuals)
            EXPECT_NE(manual.find(Groff(name)), std::string::npos) << name << " is not in a manual page";
        const std::string key = "[--format]=\"";
        const std::size_t formats = completion.find(key);
        ASSERT_NE(formats, std::string::npos);
        const std::size_t from = formats + key.size();
        const std::string words = " " + completion.substr(from, completion.find('"', from) - from) + " ";
        EXPECT_NE(words.find(" " + name + " "), std::string::npos) << name << " is not completed";
    }
}

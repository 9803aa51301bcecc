#pragma once
// What dorvek-cli says about a table's characters, once per table, on
// standard error: text the padded layout's code page could not hold, text
// that looks like another code page than the one it was read in, and what
// --code-page auto made of the table. The texts are Turkish, without the
// program's name; none changes the exit status.

#include "Options.h"
#include "engine/CodePage.h"
#include "engine/OpenOptions.h"
#include "engine/TableCodePage.h"

#include <optional>
#include <string>
#include <vector>

namespace dorvek::cli {

// "1254 (Windows Türkçe)"; the number alone for a code page without a name here.
std::string ShownCodePage(int codePage);

// Where the code page of a table's text came from, in words; fixed: the
// format reads a table that records none in one code page on every machine
// (the csv layout: 437), not in the locale's.
std::string CodePageSourceWords(TCodePageSource source, bool fixed);

// The padded layout's loss: characters the target code page lacks and bytes
// the table's code page leaves undefined, both written as "?". Empty when none.
std::string LostCharactersWarning(const std::string& shownSource, int targetCodePage,
                                  const TConversionCounts& lost);

// Without --code-page: the text looks confidently like another code page
// than the one it was read in, and the options that read it so. Empty when
// the detection does not disagree.
std::string CodePageMismatchWarning(const std::string& shownSource, const TCodePageDetection& detection, bool fixed);

// With --code-page auto: the code page found, or that the table's own stayed
// and why. Empty where the table's own stayed because the guess reads the
// text alike.
std::string AutoCodePageNote(const std::string& shownSource, const TCodePageDetection& detection, bool fixed);

// The notes of one table's run: Prepare before the open, Lines once the run
// is over.
class TCharsetNotes {
public:
    explicit TCharsetNotes(const TOptions& options) : options_(options) {}

    // Asks the table to find its code page from its text where no code page
    // is given (open as the format has prepared it).
    void Prepare(TOpenOptions& open) const;
    // Every line for the table at path, opened with open, once converted:
    // counts what the table source's conversion could not carry (names and
    // values), detection what the table found its text to be in.
    std::vector<std::string> Lines(const std::string& path, const TOpenOptions& open,
                                   const TConversionCounts& counts,
                                   const std::optional<TCodePageDetection>& detection,
                                   const std::string& shownSource) const;

private:
    const TOptions& options_;
};

} // namespace dorvek::cli

#pragma once
// How a table is opened: the code pages its text is read and delivered in,
// the passwords to try and what to do with damage. A value left 0 or unset is
// filled in when the table opens: code pages from the user's locale, passwords
// and prompt from the engine's session. The window and dorvek-cli leave
// everything as it is, which is the program's standard behaviour.

#include "engine/crypto/PasswordCheck.h"

#include <optional>
#include <string>
#include <vector>

namespace dorvek {

// Where the code page of a table's text came from.
enum class TCodePageSource {
    Header,         // the code page word of a 4.x or later header
    LanguageDriver, // the name of the language driver in the header
    SortOrder,      // the sort-order byte of a 3.x header, a driver with its own code page
    Locale,         // none recorded: the DOS code page of the user's locale
    Option,         // SourceCodePage of the open options
    Detection,      // found from the table's text (SourceCodePage kCodePageAuto)
};

// The source's name where outputs record it ("header", "language driver",
// "sort order", "locale", "option", "detection"): info's JSON, a database's metadata.
const char* CodePageSourceName(TCodePageSource source);

// A SourceCodePage: the code page is found from the table's own text (see
// CodePageDetect); where that is unsure, what the table records.
inline constexpr int kCodePageAuto = -1;

// The code pages of one open. Code pages go by their Windows numbers.
struct TCodePageOptions {
    // What the table's text is read in; 0: what the table records;
    // kCodePageAuto: found from the text.
    int SourceCodePage = 0;
    // Find the code page from the text also when it is not used, for what
    // the table then tells of it (TTable::CodePageDetection).
    bool DetectCodePage = false;
    // What names and text are delivered in: TargetCharset when it is not
    // empty (an iconv name such as "UTF-8"), else this code page; 0: the
    // locale's ANSI code page.
    int TargetCodePage = 0;
    std::string TargetCharset;
    // The user's locale: the ANSI code page (messages; passwords with letters
    // beyond ASCII are also tried in it) and the DOS code page (the text of
    // tables that record none). 0: read from the environment.
    int LocaleAnsiCodePage = 0;
    int LocaleOemCodePage = 0;
};

enum class TDamage {
    Fail,    // damage ends the walk with EDamagedTable
    Salvage, // the walk passes damage by and records it (TTable::SalvageReport)
};

struct TOpenOptions : TCodePageOptions {
    using TDamage = dorvek::TDamage;
    // Passwords to try before asking, and the prompt that asks. Unset: the
    // engine session's; set, they are used as given (an empty prompt: none).
    std::optional<std::vector<std::string>> Passwords;
    std::optional<TPasswordPrompt> PasswordPrompt;
    TDamage Damage = TDamage::Fail;
    // Without salvage: a walk to the end that found fewer records than the
    // header counts raises EDamagedTable there, as damage in the blocks does;
    // otherwise the table only says so (TTable::CountWarning).
    bool MissingRecordsAreDamage = false;
};

// The code pages with those left 0 filled in from the locale; the one place
// the engine reads the locale for a table. The target code page is 0 only
// when TargetCharset is given.
TCodePageOptions WithLocaleDefaults(const TCodePageOptions& options);

} // namespace dorvek

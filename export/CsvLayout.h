#pragma once
// The standard csv layout (RFC 4180): every field of the table, one fixed text
// per type, cells quoted only where they must be, the same bytes under every
// locale.

#include "CsvValueText.h"
#include "LineLayout.h"
#include "engine/CodePage.h"
#include "engine/DataSet.h"
#include "engine/TypedValue.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dorvek {

struct TCsvOptions {
    // The iconv name of the output encoding. The layout does not convert: the
    // table source delivers names and text in it (open it with this target).
    std::string Encoding = "UTF-8";
    // EF BB BF before the first line; only with UTF-8.
    bool Bom = false;
    char Delimiter = ',';
    // "\r\n" or "\n", after every line, the last one included.
    std::string Eol = "\r\n";
    bool Header = true;
    // Written, unquoted, for a blank value; in the output encoding.
    std::string NullText;
    TBinaryText Binary = TBinaryText::Hex;
    // Numbers, money and BCD values with "," for their decimal point, as
    // spreadsheets of decimal-comma locales read them.
    bool DecimalComma = false;
};

// What makes options unusable; None when they are fine.
enum class TCsvOptionsFault {
    None,
    UnknownEncoding,     // iconv does not know the name
    EncodingNotAscii,    // delimiters, quotes and digits would not be single ASCII bytes (UTF-16 ...)
    EncodingStateful,    // a character's bytes depend on a shift state (ISO-2022-JP, UTF-7 ...)
    BomNeedsUtf8,        // a byte-order mark before text that is not UTF-8
    BadDelimiter,        // a double quote, CR, LF, a zero byte or a byte above 0x7F
    BadEol,              // neither CR LF nor LF
    NullTextNeedsQuotes, // it holds the delimiter, a double quote, CR or LF
    CommaIsDelimiter,    // a decimal comma with "," as the delimiter
};
TCsvOptionsFault CheckCsvOptions(const TCsvOptions& options);

// The option words: "tab" or one character; "crlf" or "lf"; "hex", "base64"
// or "omit". False for anything else.
bool ParseCsvDelimiter(std::string_view word, char& delimiter);
bool ParseCsvEol(std::string_view word, std::string& eol);
bool ParseBinaryText(std::string_view word, TBinaryText& binary);

// True when the encoding name means UTF-8 ("UTF-8", "utf8" ...).
bool IsUtf8Name(std::string_view encoding);

// The lines of one csv run. Begin takes every field of the table in field
// order, with the names the table gives them (it makes them unique); the table
// must stay open and its field list unchanged while the layout is in use.
class TCsvLayout final : public TLineLayout {
public:
    explicit TCsvLayout(TCsvOptions options);

    void Begin(const TDataSet& table) override;
    void AppendPreamble(std::string& out) override;
    bool AppendHeaderLine(std::string& line) override;
    void AppendRecordLine(std::string& line) override;
    void SetSpill(TLineSpill* spill) override { spill_ = spill; }

    const TCsvOptions& Options() const { return options_; }
    // What the table source's conversion into the output encoding could not
    // carry so far (for the one warning at the end); zero before Begin.
    TConversionCounts Replacements() const;

private:
    // Encloses line[start...] in double quotes when it must be, doubling the
    // quotes inside it.
    void QuoteFrom(std::string& line, std::size_t start) const;
    bool HoldsSpecial(const char* p, std::size_t n) const;
    void EndLine(std::string& line, std::size_t start) const;
    template <typename TCell>
    void AppendLine(std::string& line, TCell appendCell) const;

    struct Cell;
    TCsvOptions options_;
    TLineSpill* spill_ = nullptr;
    bool special_[256] = {}; // bytes that make a cell quoted
    std::uint64_t specialWords_[4] = {}; // each of them eight times
    // The kinds of text that may hold a byte that makes a cell quoted.
    bool mayNeedQuotes_[kCsvTextKinds] = {};
    const TDataSet* table_ = nullptr;
    struct Column {
        const TField* field;
        TValueVisit<Cell> visit;
    };
    std::vector<Column> columns_;
};

} // namespace dorvek

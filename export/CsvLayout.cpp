#include "CsvLayout.h"

namespace dorvek {

bool IsUtf8Name(std::string_view encoding) {
    std::string name;
    for (char c : encoding)
        if (c != '-' && c != '_') name += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return name == "UTF8";
}

TCsvOptionsFault CheckCsvOptions(const TCsvOptions& options) {
    if (!IsKnownCharset(options.Encoding)) return TCsvOptionsFault::UnknownEncoding;
    if (!CharsetKeepsAscii(options.Encoding)) return TCsvOptionsFault::EncodingNotAscii;
    if (options.Bom && !IsUtf8Name(options.Encoding)) return TCsvOptionsFault::BomNeedsUtf8;
    const auto d = static_cast<unsigned char>(options.Delimiter);
    if (d == 0 || d == '"' || d == '\r' || d == '\n' || d >= 0x80) return TCsvOptionsFault::BadDelimiter;
    if (options.Eol != "\r\n" && options.Eol != "\n") return TCsvOptionsFault::BadEol;
    if (options.NullText.find_first_of(std::string{options.Delimiter, '"', '\r', '\n'}) != std::string::npos)
        return TCsvOptionsFault::NullTextNeedsQuotes;
    return TCsvOptionsFault::None;
}

bool ParseCsvDelimiter(std::string_view word, char& delimiter) {
    if (word == "tab") {
        delimiter = '\t';
        return true;
    }
    if (word.size() != 1) return false;
    delimiter = word[0];
    return true;
}

bool ParseCsvEol(std::string_view word, std::string& eol) {
    if (word == "crlf") eol = "\r\n";
    else if (word == "lf") eol = "\n";
    else return false;
    return true;
}

bool ParseBinaryText(std::string_view word, TBinaryText& binary) {
    if (word == "hex") binary = TBinaryText::Hex;
    else if (word == "base64") binary = TBinaryText::Base64;
    else if (word == "omit") binary = TBinaryText::Omit;
    else return false;
    return true;
}

TCsvLayout::TCsvLayout(TCsvOptions options) : options_(std::move(options)) {
    for (unsigned char c : {static_cast<unsigned char>(options_.Delimiter), static_cast<unsigned char>('"'),
                            static_cast<unsigned char>('\r'), static_cast<unsigned char>('\n')})
        special_[c] = true;
}

void TCsvLayout::Begin(const TDataSet& table) {
    table_ = &table;
    fields_.clear();
    const int count = table.FieldCount();
    for (int i = 0; i < count; ++i) fields_.push_back(table.Fields(i));
}

void TCsvLayout::AppendPreamble(std::string& out) {
    if (options_.Bom) out += "\xEF\xBB\xBF";
}

void TCsvLayout::QuoteFrom(std::string& line, std::size_t start) const {
    const std::size_t n = line.size() - start;
    if (n == 0) return;
    const char* p = line.data() + start;
    bool quote = p[0] == ' ' || p[n - 1] == ' ';
    std::size_t quotes = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (special_[c]) {
            quote = true;
            quotes += c == '"';
        }
    }
    if (!quote) return;
    // Widen in place, from the back.
    line.resize(line.size() + quotes + 2);
    char* q = line.data() + start;
    std::size_t from = n, to = n + quotes + 2;
    q[--to] = '"';
    while (from > 0) {
        const char c = q[--from];
        q[--to] = c;
        if (c == '"') q[--to] = '"';
    }
    q[--to] = '"';
}

// One cell per field, joined by the delimiter. A line with nothing in it
// would be skipped by many readers: "" keeps the record.
template <typename TCell>
void TCsvLayout::AppendLine(std::string& line, TCell appendCell) const {
    const std::size_t start = line.size();
    bool first = true;
    for (const TField* field : fields_) {
        if (!first) line += options_.Delimiter;
        first = false;
        appendCell(*field);
    }
    if (line.size() == start) line += "\"\"";
    line += options_.Eol;
}

bool TCsvLayout::AppendHeaderLine(std::string& line) {
    if (!options_.Header) return false;
    AppendLine(line, [&](const TField& field) {
        const std::size_t cell = line.size();
        line += field.FieldName();
        QuoteFrom(line, cell);
    });
    return true;
}

void TCsvLayout::AppendRecordLine(std::string& line) {
    AppendLine(line, [&](const TField& field) {
        const std::size_t cell = line.size();
        if (AppendCsvValue(line, field, options_.Binary))
            QuoteFrom(line, cell);
        else
            line += options_.NullText;
    });
}

TConversionCounts TCsvLayout::Replacements() const {
    return table_ ? table_->ConversionCounts() : TConversionCounts{};
}

} // namespace dorvek

#include "CsvLayout.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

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
    if (CharsetHasShiftStates(options.Encoding)) return TCsvOptionsFault::EncodingStateful;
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
    const unsigned char specials[] = {static_cast<unsigned char>(options_.Delimiter), '"', '\r', '\n'};
    for (std::size_t i = 0; i < 4; ++i) {
        special_[specials[i]] = true;
        specialWords_[i] = specials[i] * 0x0101010101010101ull;
    }
}

void TCsvLayout::Begin(const TDataSet& table) {
    table_ = &table;
    columns_.clear();
    const int count = table.FieldCount();
    for (int i = 0; i < count; ++i) {
        const TField* field = table.Fields(i);
        const char* bytes = CsvTextBytes(field->DataType(), options_.Binary);
        bool mayNeedQuotes = bytes == nullptr;
        for (; bytes && *bytes; ++bytes) mayNeedQuotes |= special_[static_cast<unsigned char>(*bytes)];
        columns_.push_back({field, mayNeedQuotes, IsShortCsvType(field->DataType()) && !mayNeedQuotes});
    }
}

void TCsvLayout::AppendPreamble(std::string& out) {
    if (options_.Bom) out += "\xEF\xBB\xBF";
}

// Eight bytes at a time: a byte equal to a special one leaves the top bit of
// its place in the word set, and no other byte does. The last eight bytes
// make the last word, also where it overlaps the one before.
bool TCsvLayout::HoldsSpecial(const char* p, std::size_t n) const {
    if (n < 8) {
        for (std::size_t i = 0; i < n; ++i)
            if (special_[static_cast<unsigned char>(p[i])]) return true;
        return false;
    }
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    auto holds = [this](const char* at) {
        std::uint64_t word;
        std::memcpy(&word, at, 8);
        std::uint64_t found = 0;
        for (const std::uint64_t special : specialWords_) {
            const std::uint64_t x = word ^ special;
            found |= ~(((x & kLow7) + kLow7) | x | kLow7);
        }
        return found != 0;
    };
    for (std::size_t i = 0; i + 8 < n; i += 8)
        if (holds(p + i)) return true;
    return holds(p + n - 8);
}

void TCsvLayout::QuoteFrom(std::string& line, std::size_t start) const {
    const std::size_t n = line.size() - start;
    if (n == 0) return;
    const char* p = line.data() + start;
    if (!(p[0] == ' ' || p[n - 1] == ' ' || HoldsSpecial(p, n))) return;
    const auto quotes = static_cast<std::size_t>(std::count(p, p + n, '"'));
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

// A line with nothing in it would be skipped by many readers: "" keeps the record.
void TCsvLayout::EndLine(std::string& line, std::size_t start) const {
    if (line.size() == start) line += "\"\"";
    line += options_.Eol;
}

// One cell per field, joined by the delimiter.
template <typename TCell>
void TCsvLayout::AppendLine(std::string& line, TCell appendCell) const {
    const std::size_t start = line.size();
    bool first = true;
    for (const Column& c : columns_) {
        if (!first) line += options_.Delimiter;
        first = false;
        appendCell(*c.field);
    }
    EndLine(line, start);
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
    const std::size_t start = line.size();
    // The cells of short texts gather here, with their delimiters, and go
    // into the line together.
    char gathered[1024];
    std::size_t used = 0;
    auto flush = [&] {
        line.append(gathered, used);
        used = 0;
    };
    bool first = true;
    for (const Column& c : columns_) {
        const bool delimited = !first;
        first = false;
        if (c.gathered) {
            if (used + 1 + kMaxShortCsvText > sizeof gathered) flush();
            char* p = gathered + used;
            if (delimited) *p++ = options_.Delimiter;
            if (char* end = WriteShortCsvValue(p, *c.field)) {
                used = static_cast<std::size_t>(end - gathered);
                continue;
            }
            used = static_cast<std::size_t>(p - gathered);
            if (used + options_.NullText.size() <= sizeof gathered) {
                std::memcpy(gathered + used, options_.NullText.data(), options_.NullText.size());
                used += options_.NullText.size();
                continue;
            }
            flush();
            line += options_.NullText;
            continue;
        }
        flush();
        if (delimited) line += options_.Delimiter;
        const std::size_t cell = line.size();
        if (AppendCsvValue(line, *c.field, options_.Binary)) {
            if (c.mayNeedQuotes) QuoteFrom(line, cell);
        } else {
            line += options_.NullText;
        }
    }
    flush();
    EndLine(line, start);
}

TConversionCounts TCsvLayout::Replacements() const {
    return table_ ? table_->ConversionCounts() : TConversionCounts{};
}

} // namespace dorvek

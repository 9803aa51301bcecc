#include "CsvLayout.h"

#include "ValueText.h"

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
    if (options.DecimalComma && options.Delimiter == ',') return TCsvOptionsFault::CommaIsDelimiter;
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
    for (std::size_t k = 0; k < kCsvTextKinds; ++k) {
        const char* bytes = CsvTextBytes(static_cast<TCsvText>(k), options_.Binary);
        bool may = bytes == nullptr;
        for (; bytes && *bytes; ++bytes) may |= special_[static_cast<unsigned char>(*bytes)];
        mayNeedQuotes_[k] = may;
    }
    // The comma takes the point's place: it is never the delimiter then.
    if (options_.DecimalComma) mayNeedQuotes_[static_cast<std::size_t>(TCsvText::Float)] |= special_[static_cast<unsigned char>(',')];
}

void TCsvLayout::Begin(const TDataSet& table) {
    table_ = &table;
    columns_.clear();
    const int count = table.FieldCount();
    for (int i = 0; i < count; ++i) {
        const TField* field = table.Fields(i);
        columns_.push_back({field, ValueVisitor<Cell>(field->DataType())});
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

// Cells larger than this go out in pieces of kPiece bytes of value (a
// multiple of 3, so that base64 pieces join into the text of the whole).
constexpr std::size_t kLargeCell = 1 << 20;
constexpr std::size_t kPiece = 3 << 16;

// The cells of one record line. Short texts that never need quotes gather
// here, with their delimiters, and go into the line together; every other
// cell goes into the line itself and is quoted there where it must be.
struct TCsvLayout::Cell {
    Cell(const TCsvLayout& layout, std::string& line) : layout(layout), line(line) {}

    const TCsvLayout& layout;
    std::string& line;
    char gathered[1024]; // not cleared: only gathered[0, used) counts
    std::size_t used = 0;

    void Flush() {
        line.append(gathered, used);
        used = 0;
    }
    void Delimit() {
        if (used == sizeof gathered) Flush();
        gathered[used++] = layout.options_.Delimiter;
    }
    template <typename TWrite>
    void Short(TCsvText kind, TWrite write) {
        if (layout.mayNeedQuotes_[static_cast<std::size_t>(kind)]) {
            char text[kMaxShortCsvText];
            Long(kind, std::string_view(text, static_cast<std::size_t>(write(text) - text)));
            return;
        }
        if (used + kMaxShortCsvText > sizeof gathered) Flush();
        used = static_cast<std::size_t>(write(gathered + used) - gathered);
    }
    void Long(TCsvText kind, std::string_view text) {
        Flush();
        const std::size_t cell = line.size();
        line.append(text);
        if (layout.mayNeedQuotes_[static_cast<std::size_t>(kind)]) layout.QuoteFrom(line, cell);
    }

    void Null() {
        const std::string& null = layout.options_.NullText;
        if (used + null.size() <= sizeof gathered) {
            std::memcpy(gathered + used, null.data(), null.size());
            used += null.size();
            return;
        }
        Flush();
        line += null;
    }
    void Integer(std::int64_t v) { Short(TCsvText::Integer, [v](char* p) { return WriteInteger(p, v); }); }
    void Boolean(bool v) {
        Short(TCsvText::Boolean, [v](char* p) { return v ? std::copy_n("true", 4, p) : std::copy_n("false", 5, p); });
    }
    void Float(double v) {
        if (!layout.options_.DecimalComma) return Short(TCsvText::Float, [v](char* p) { return WriteCsvFloat(p, v); });
        Short(TCsvText::Float, [v](char* p) {
            char* const end = WriteCsvFloat(p, v);
            std::replace(p, end, '.', ',');
            return end;
        });
    }
    void Date(std::int32_t day) { Short(TCsvText::Date, [day](char* p) { return WriteCsvDate(p, day); }); }
    void Time(std::int32_t ms) { Short(TCsvText::Time, [ms](char* p) { return WriteCsvTime(p, ms); }); }
    void Timestamp(std::int32_t day, std::int32_t ms) {
        Short(TCsvText::Timestamp, [day, ms](char* p) { return WriteCsvTimestamp(p, day, ms); });
    }
    void Decimal(std::string_view exact) {
        if (!layout.options_.DecimalComma) return Long(TCsvText::Decimal, exact);
        Flush();
        const std::size_t cell = line.size();
        line.append(exact);
        std::replace(line.begin() + static_cast<std::ptrdiff_t>(cell), line.end(), '.', ',');
        if (layout.mayNeedQuotes_[static_cast<std::size_t>(TCsvText::Decimal)]) layout.QuoteFrom(line, cell);
    }
    void Text(std::string_view text) {
        if (!LargeText(text)) Long(TCsvText::Text, text);
    }
    void Bytes(std::string_view bytes, TFieldType type) {
        Flush();
        const std::size_t cell = line.size();
        const bool hex = type == ftBytes || type == ftVarBytes || layout.options_.Binary == TBinaryText::Hex;
        const TCsvText kind = type == ftBytes || type == ftVarBytes ? TCsvText::Bytes : TCsvText::Binary;
        const bool quoted = layout.mayNeedQuotes_[static_cast<std::size_t>(kind)];
        if (kind == TCsvText::Binary && layout.options_.Binary == TBinaryText::Omit) return;
        // A large value goes out in pieces: its text never whole in the line.
        const bool pieces = layout.spill_ && !quoted && bytes.size() > kLargeCell;
        for (std::size_t at = 0; at < bytes.size() || at == 0; at += kPiece) {
            const std::string_view piece = pieces ? bytes.substr(at, kPiece) : bytes;
            if (hex) AppendHex(line, piece);
            else AppendBase64(line, piece);
            if (!pieces) break;
            if (line.size() >= kLargeCell) layout.spill_->Spill(line);
        }
        if (quoted) layout.QuoteFrom(line, cell);
    }
    // A text far larger than any line: quoted on the way, in pieces.
    bool LargeText(std::string_view text) {
        if (!layout.spill_ || text.size() <= kLargeCell) return false;
        Flush();
        const bool quoted = text.front() == ' ' || text.back() == ' ' || layout.HoldsSpecial(text.data(), text.size());
        if (quoted) line += '"';
        for (std::size_t at = 0; at < text.size(); at += kPiece) {
            const std::string_view piece = text.substr(at, kPiece);
            if (!quoted) {
                line.append(piece);
            } else {
                for (std::size_t from = 0; from < piece.size();) {
                    const std::size_t quote = piece.find('"', from);
                    const std::size_t end = quote == std::string_view::npos ? piece.size() : quote + 1;
                    line.append(piece.substr(from, end - from));
                    if (quote != std::string_view::npos) line += '"';
                    from = end;
                }
            }
            if (line.size() >= kLargeCell) layout.spill_->Spill(line);
        }
        if (quoted) line += '"';
        return true;
    }
};

void TCsvLayout::AppendRecordLine(std::string& line) {
    const std::size_t start = line.size();
    Cell cell(*this, line);
    bool first = true;
    for (const Column& c : columns_) {
        if (!first) cell.Delimit();
        first = false;
        c.visit(*c.field, cell);
    }
    cell.Flush();
    EndLine(line, start);
}

TConversionCounts TCsvLayout::Replacements() const {
    return table_ ? table_->ConversionCounts() : TConversionCounts{};
}

} // namespace dorvek

#include "TableFields.h"

#include "BlobFile.h"
#include "Exceptions.h"
#include "ParadoxFormat.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

namespace dorvek {

using namespace paradox;

TTableField::TTableField(const TFieldContext& context, const TParadoxField& column, std::string name,
                         TFieldType type)
    : TField(std::move(name), type, type == ftString || type == ftBytes ? column.size : 0), context_(context),
      code_(column.code), scale_(column.size), offset_(column.offset), width_(column.width) {}

bool TTableField::PassOver(const EDatabaseError& error) const {
    if (!context_.ValueLost) return false;
    context_.ValueLost(*this, error.what());
    return true;
}

TAlphaField::TAlphaField(const TFieldContext& context, const TParadoxField& column, std::string name,
                         TFieldType type)
    : TTableField(context, column, std::move(name), type), keepsAscii_(Converter().KeepsAscii()) {}

bool TAlphaField::IsNull() const {
    const unsigned char* p = Bytes();
    return !p || p[0] == 0;
}

namespace {

// The length of the text up to its first zero byte (at most n), and whether
// it is all ASCII; eight bytes at a time.
std::size_t TextLength(const unsigned char* p, std::size_t n, bool& ascii) {
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kHigh = 0x8080808080808080ull;
    constexpr bool kLittle = std::endian::native == std::endian::little;
    std::uint64_t high = 0;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        // The top bit of every zero byte, and of no other.
        const std::uint64_t zeros = ~(((word & kLow7) + kLow7) | word | kLow7);
        if (zeros) {
            const unsigned before = static_cast<unsigned>(kLittle ? __builtin_ctzll(zeros) : __builtin_clzll(zeros)) / 8;
            const std::uint64_t kept = before == 0 ? 0 : kLittle ? ~0ull >> (64 - 8 * before) : ~0ull << (64 - 8 * before);
            ascii = !((high | (word & kept)) & kHigh);
            return i + before;
        }
        high |= word;
    }
    for (; i < n && p[i]; ++i) high |= p[i];
    ascii = !(high & kHigh);
    return i;
}

} // namespace

std::string_view TAlphaField::AsBytes() const {
    const unsigned char* p = Bytes();
    return p ? Text(p) : std::string_view();
}

bool TAlphaField::GetBytes(std::string_view& value) const {
    const unsigned char* p = Bytes();
    if (!p || p[0] == 0) return false;
    value = Text(p);
    // A converted text is the one that could hold a zero byte (a wide target character set).
    if (value.data() != reinterpret_cast<const char*>(p)) value = value.substr(0, value.find('\0'));
    return true;
}

bool TAlphaField::TextCutAtZero() const {
    const unsigned char* p = Bytes();
    if (!p) return false;
    const auto n = static_cast<std::size_t>(width_);
    const auto* zero = static_cast<const unsigned char*>(std::memchr(p, 0, n));
    if (!zero) return false;
    // What follows it, eight bytes at a time.
    std::size_t i = static_cast<std::size_t>(zero - p) + 1;
    for (; i + 8 <= n; i += 8)
        if (!Zero8(p + i)) return true;
    for (; i < n; ++i)
        if (p[i]) return true;
    return false;
}

std::string_view TAlphaField::Text(const unsigned char* p) const {
    bool ascii;
    const std::size_t length = TextLength(p, static_cast<std::size_t>(width_), ascii);
    std::string_view stored(reinterpret_cast<const char*>(p), length);
    // ASCII text needs no conversion and no copy: the view lasts until the next move.
    if (ascii && keepsAscii_) return stored;
    Converter().Convert(stored, text_);
    return text_;
}

namespace {

template <int Stored>
bool BlankInteger(const unsigned char* p) {
    if constexpr (Stored == 2)
        return p[0] == 0 && p[1] == 0;
    else
        return Zero4(p);
}

} // namespace

template <int Stored>
bool TIntegerField<Stored>::IsNull() const {
    const unsigned char* p = Bytes();
    return !p || BlankInteger<Stored>(p);
}

template <int Stored>
std::int32_t TIntegerField<Stored>::AsInteger() const {
    const unsigned char* p = Bytes();
    if (!p || BlankInteger<Stored>(p)) return 0;
    if constexpr (Stored == 2)
        return DecodeShort(p);
    else
        return DecodeLong(p);
}

template <int Stored>
bool TIntegerField<Stored>::GetInteger(std::int32_t& value) const {
    const unsigned char* p = Bytes();
    if (!p || BlankInteger<Stored>(p)) return false;
    if constexpr (Stored == 2)
        value = DecodeShort(p);
    else
        value = DecodeLong(p);
    return true;
}

template class TIntegerField<2>;
template class TIntegerField<4>;

bool TNumberField::IsNull() const {
    const unsigned char* p = Bytes();
    return !p || Zero8(p);
}

double TNumberField::AsFloat() const {
    const unsigned char* p = Bytes();
    return !p || Zero8(p) ? 0 : DecodeNumber(p);
}

bool TNumberField::GetFloat(double& value) const {
    const unsigned char* p = Bytes();
    if (!p || Zero8(p)) return false;
    value = DecodeNumber(p);
    return true;
}

TDateTime TDateField::AsDateTime() const {
    std::int32_t day = Day();
    return day ? ToDateTime(day, 0) : 0;
}

bool TDateField::GetDateTime(TDateTime& value) const {
    const std::int32_t day = Day();
    if (!day) return false;
    value = ToDateTime(day, 0);
    return true;
}

bool TDateField::AsDayAndMs(std::int32_t& day, std::int32_t& msOfDay) const {
    const std::int32_t d = Day();
    if (!d) return false;
    day = d;
    msOfDay = 0;
    return true;
}

std::int32_t TDateField::Day() const {
    const unsigned char* p = Bytes();
    if (!p || Zero4(p)) return 0;
    std::int32_t day = DecodeLong(p);
    return ValidDay(day) ? day : 0;
}

TDateTime TTimeField::AsDateTime() const {
    std::int32_t ms = Ms();
    return ms < 0 ? 0 : ms / static_cast<double>(kMsPerDay);
}

bool TTimeField::GetDateTime(TDateTime& value) const {
    const std::int32_t ms = Ms();
    if (ms < 0) return false;
    value = ms / static_cast<double>(kMsPerDay);
    return true;
}

bool TTimeField::AsDayAndMs(std::int32_t& day, std::int32_t& msOfDay) const {
    const std::int32_t ms = Ms();
    if (ms < 0) return false;
    day = kDayOfDateTimeZero;
    msOfDay = ms;
    return true;
}

std::int32_t TTimeField::Ms() const {
    const unsigned char* p = Bytes();
    if (!p || Zero4(p)) return -1;
    std::int32_t ms = DecodeLong(p);
    return ms >= 0 && ms < kMsPerDay ? ms : -1;
}

bool TTimestampField::IsNull() const {
    std::int32_t day;
    double ms;
    return !Split(day, ms);
}

TDateTime TTimestampField::AsDateTime() const {
    std::int32_t day = 0;
    double ms = 0;
    return Split(day, ms) ? ToDateTime(day, ms) : 0;
}

bool TTimestampField::GetDateTime(TDateTime& value) const {
    std::int32_t day = 0;
    double ms = 0;
    if (!Split(day, ms)) return false;
    value = ToDateTime(day, ms);
    return true;
}

bool TTimestampField::AsDayAndMs(std::int32_t& day, std::int32_t& msOfDay) const {
    double ms = 0;
    if (!Split(day, ms)) return false;
    msOfDay = static_cast<std::int32_t>(ms);
    return true;
}

bool TTimestampField::Split(std::int32_t& day, double& ms) const {
    const unsigned char* p = Bytes();
    return p && !Zero8(p) && SplitTimestamp(DecodeNumber(p), day, ms);
}

bool TLogicalField::IsNull() const {
    const unsigned char* p = Bytes();
    return !p || (p[0] != 0x80 && p[0] != 0x81);
}

bool TLogicalField::AsBoolean() const {
    const unsigned char* p = Bytes();
    return p && p[0] == 0x81;
}

bool TBcdField::IsNull() const {
    const unsigned char* p = Bytes();
    return !p || !(p[0] & 0x40);
}

std::string_view TBcdField::AsBytes() const {
    const unsigned char* p = Bytes();
    if (!p || !DecodeBcd(p, scale_, text_)) return {};
    return text_;
}

double TBcdField::AsFloat() const {
    const std::string_view text = AsBytes();
    double value = 0;
    // The text always has "." for its point; strtod would read it by the C locale's rules.
    if (!text.empty()) std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::string_view TBcdField::AsExactDecimal() const {
    const unsigned char* p = Bytes();
    if (!p || !DecodeBcdExact(p, scale_, text_)) return {};
    return text_;
}

bool TBytesField::IsNull() const {
    const unsigned char* p = Bytes();
    return !p || AllZero(p, static_cast<std::size_t>(width_));
}

std::string_view TBytesField::AsBytes() const {
    const unsigned char* p = Bytes();
    if (!p) return {};
    return std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(width_));
}

bool TBytesField::GetBytes(std::string_view& value) const {
    const unsigned char* p = Bytes();
    if (!p || AllZero(p, static_cast<std::size_t>(width_))) return false;
    value = std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(width_));
    return true;
}

TBlobPointer TBlobField::Pointer() const {
    const unsigned char* p = Bytes();
    return p ? TBlobPointer::Decode(p, static_cast<std::size_t>(width_)) : TBlobPointer();
}

bool TBlobField::IsNull() const {
    if (Pointer().IsNull()) return true;
    // Only a table opened for salvage reads the value here: one it cannot read is blank.
    if (!context_.ValueLost) return false;
    Value();
    return lost_;
}

std::string_view TBlobField::AsBytes() const { return Value(); }

bool TBlobField::TextCutAtZero() const {
    if ((code_ != kMemo && code_ != kFmtMemo) || Pointer().IsNull()) return false;
    Value();
    if (lost_ || !valueOf_) return false;
    const std::size_t zero = stored_.find('\0');
    return zero != std::string::npos && stored_.find_first_not_of('\0', zero) != std::string::npos;
}

std::string_view TBlobField::Value() const {
    const unsigned char* p = Bytes();
    if (!p) return {};
    const std::uint64_t record = context_.Reader ? context_.Reader->RecordNumber() : 0;
    if (p != valueOf_ || record != valueRecord_) {
        value_ = Read(p);
        valueOf_ = p;
        valueRecord_ = record;
    }
    return value_;
}

std::string_view TBlobField::Read(const unsigned char* field) const {
    value_ = {};
    valueOf_ = nullptr; // a read that fails leaves nothing kept
    lost_ = false;
    try {
        if (!context_.Blobs) throw EDatabaseError("no BLOB file is given for the table");
        if (!context_.Blobs->ReadValue(field, static_cast<std::size_t>(width_), code_, stored_)) return {};
    } catch (const EDatabaseError& e) {
        if (PassOver(e)) {
            lost_ = true;
            return {};
        }
        const TParadoxReader* reader = context_.Reader;
        throw EValueUnreadable("Table '" + (reader ? reader->FileName() : std::string()) + "', field '" +
                             FieldName() + "', record " + std::to_string(reader ? reader->RecordNumber() : 0) +
                             ": " + e.what());
    }
    if (code_ != kMemo && code_ != kFmtMemo) return stored_;
    std::string_view text(stored_);
    text = text.substr(0, text.find('\0'));
    // ASCII text needs no conversion and no copy, as with alpha fields.
    if (Converter().KeepsAscii() && std::all_of(text.begin(), text.end(), [](char c) { return !(c & 0x80); }))
        return text;
    Converter().Convert(text, text_);
    return text_;
}

std::string_view TBlobField::Stored() const {
    const unsigned char* p = Bytes();
    if (!p) return {};
    return std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(width_));
}

} // namespace dorvek

#pragma once
// The field data types and the field of a table source.

#include <cstdint>
#include <string>
#include <string_view>

namespace dorvek {

// Keeps its order: the values 0 to 22 are part of the contract.
enum TFieldType : int {
    ftUnknown,     // 0
    ftString,      // 1
    ftSmallint,    // 2
    ftInteger,     // 3
    ftWord,        // 4
    ftBoolean,     // 5
    ftFloat,       // 6
    ftCurrency,    // 7
    ftBCD,         // 8
    ftDate,        // 9
    ftTime,        // 10
    ftDateTime,    // 11
    ftBytes,       // 12
    ftVarBytes,    // 13
    ftAutoInc,     // 14
    ftBlob,        // 15
    ftMemo,        // 16
    ftGraphic,     // 17
    ftFmtMemo,     // 18
    ftParadoxOle,  // 19
    ftDBaseOle,    // 20
    ftTypedBinary, // 21
    ftCursor,      // 22
};

// What a typed output needs to know of a column beside its values: the
// facts of the Paradox column it reads. A table source that is no Paradox
// table (a test's fake) leaves them as they are.
struct TFieldFacts {
    char Letter = 0;           // the type as Paradox shows it ('A', '#', '$' ...); 0: unknown
    std::string_view TypeName; // "Alpha", "Money", "Formatted memo" ...; empty: unknown
    int StoredSize = 0;        // the descriptor's size byte as stored (the scale of a BCD column)
    int Precision = 0;         // BCD: the digits it holds, 32; 0 for the other types
    int Scale = 0;             // BCD: the digits after the point; 0 for the other types
    bool Key = false;          // one of the first fields that make up the primary key
};

// Days since 30 December 1899 plus the fraction of the day. Before that day the
// whole part is negative and the fraction still counts forward from midnight
// (-1.25 is 29 December 1899, 06:00).
using TDateTime = double;

// One column of a table source. The value accessors read the current record;
// which of them answers depends on DataType:
//   ftString            AsBytes: the text in the table's target code page (the
//                       machine's ANSI one unless the open options say
//                       otherwise), up to its first zero byte. The table
//                       source always converts: Transliterate is on.
//   ftBytes             AsBytes: the Size stored bytes
//   ftSmallint, ftWord, ftInteger, ftAutoInc   AsInteger
//   ftFloat, ftCurrency AsFloat
//   ftDate, ftTime, ftDateTime                 AsDateTime
//   ftBoolean           AsBoolean
//   ftBCD               AsBytes: the decimal text ("-1.23"), AsFloat: its nearest double,
//                       AsExactDecimal: every stored digit ("-1.2300")
//   ftDate, ftTime, ftDateTime also AsDayAndMs, exactly
//   ftMemo, ftFmtMemo   AsBytes: the text as for ftString, from the record or
//                       the table's .MB file (an empty text is blank)
//   ftBlob              AsBytes: the stored bytes
//   ftGraphic, ftParadoxOle  AsBytes: the picture or OLE stream (without the
//                       8-byte header it is stored with)
//   Values kept in a .MB file are read when asked for; one that cannot be
//   read raises EDatabaseError from AsBytes.
// A null field answers 0, false or empty text; a null ftBytes field still
// answers its Size bytes, all zero.
class TField {
public:
    TField(std::string fieldName, TFieldType dataType, int size)
        : fieldName_(std::move(fieldName)), dataType_(dataType), size_(size) {}
    virtual ~TField() = default;
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    const std::string& FieldName() const { return fieldName_; }
    TFieldType DataType() const { return dataType_; }
    // Declared size of string and bytes fields; 0 for the others.
    int Size() const { return size_; }

    const TFieldFacts& Facts() const { return facts_; }
    void SetFacts(const TFieldFacts& facts) { facts_ = facts; }

    // Size for strings, 10 for every other type; never below 1.
    int DisplayWidth() const {
        int w = dataType_ == ftString ? size_ : 10;
        return w < 1 ? 1 : w;
    }

    virtual bool IsNull() const = 0;
    virtual std::int32_t AsInteger() const = 0;
    virtual double AsFloat() const = 0;
    virtual TDateTime AsDateTime() const = 0;
    virtual bool AsBoolean() const = 0;
    virtual std::string_view AsBytes() const = 0;

    // A BCD value as the exact decimal of its stored digits with the declared
    // decimals ("-0.50", "4563.00"); empty for a null value and for other types.
    virtual std::string_view AsExactDecimal() const { return {}; }
    // A date, time or timestamp value exactly: its day number (0001-01-01 = 1;
    // a time answers the day of TDateTime 0) and the milliseconds of that day.
    // False for a null value and for a day outside 0001-01-01 ... 9999-12-31.
    // By default worked out from AsDateTime, which holds every such value
    // exactly to the millisecond.
    virtual bool AsDayAndMs(std::int32_t& day, std::int32_t& msOfDay) const;

    // The value of the type's accessor and whether there is one, in one call
    // (IsNull and the accessor would each read the record): false for a null
    // value, which leaves value as it was. GetBytes of a text (ftString,
    // ftMemo, ftFmtMemo) ends before its first zero byte, whatever AsBytes
    // holds.
    virtual bool GetInteger(std::int32_t& value) const {
        if (IsNull()) return false;
        value = AsInteger();
        return true;
    }
    virtual bool GetFloat(double& value) const {
        if (IsNull()) return false;
        value = AsFloat();
        return true;
    }
    virtual bool GetDateTime(TDateTime& value) const {
        if (IsNull()) return false;
        value = AsDateTime();
        return true;
    }
    // True when the current value of a text (ftString, ftMemo, ftFmtMemo)
    // holds more after its first zero byte than zeros: every output ends the
    // text there, and an output that says so counts these. By default worked
    // out from AsBytes.
    virtual bool TextCutAtZero() const {
        if (dataType_ != ftString && dataType_ != ftMemo && dataType_ != ftFmtMemo) return false;
        if (IsNull()) return false;
        const std::string_view bytes = AsBytes();
        const std::size_t zero = bytes.find('\0');
        return zero != std::string_view::npos && bytes.find_first_not_of('\0', zero) != std::string_view::npos;
    }
    virtual bool GetBytes(std::string_view& value) const {
        if (IsNull()) return false;
        value = AsBytes();
        if (dataType_ == ftString || dataType_ == ftMemo || dataType_ == ftFmtMemo)
            value = value.substr(0, value.find('\0'));
        return true;
    }

private:
    std::string fieldName_;
    TFieldType dataType_;
    int size_;
    TFieldFacts facts_;
};

} // namespace dorvek

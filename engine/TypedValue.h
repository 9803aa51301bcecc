#pragma once
// A field's current value as one typed value, handed to a visitor: the one
// place that knows which accessor answers for which field type. Every output
// writes its cells from these calls and only chooses how to write each kind.
//
// A visitor has these members (plain, overloaded or templates); each call is
// resolved at compile time, so no cell pays a virtual call for the visitor:
//   Null()                         a blank value: null, a text empty up to its
//                                  first zero byte, a type without values here
//   Integer(std::int64_t)          short, long, autoincrement (ftWord: unsigned 16 bits)
//   Boolean(bool)                  logical
//   Float(double)                  number and money (Facts().Letter is '$' for money);
//                                  any double, NaN and infinities included
//   Decimal(std::string_view)      BCD: its exact decimal, never through a
//                                  double: "-" when below zero, the integer
//                                  digits (at least "0"), then "." and exactly
//                                  Facts().Scale digits ("-0.50", "4563.00");
//                                  a table source without the exact digits
//                                  gives its decimal text
//   Date(std::int32_t day)         day number, 0001-01-01 = 1 ... 9999-12-31 = 3652059
//   Time(std::int32_t ms)          milliseconds of the day, 0 ... 86399999
//   Timestamp(std::int32_t day, std::int32_t ms)
//   Text(std::string_view)         alpha, memo and formatted memo: the text in
//                                  the character set the table delivers (the
//                                  open options' target), up to its first
//                                  zero byte; never empty (an empty text is Null)
//   Bytes(std::string_view, TFieldType)
//                                  bytes (ftBytes: Size bytes as stored),
//                                  BLOB, OLE and graphic values (OLE and graphic
//                                  without their 8-byte header); may be empty
//                                  for a large object that is not blank
// The views last until the table moves. A large-object value that cannot be
// read raises EDatabaseError (in a table opened for salvage it is Null).

#include "Fields.h"

#include <cstdint>
#include <string_view>

namespace dorvek {

// The calls for one field type. Use ValueVisitor to choose it once for a
// column; a loop that knows a column's type may call it in place.
template <TFieldType Type, class V>
inline __attribute__((always_inline)) void VisitAs(const TField& field, V& visitor) {
    if constexpr (Type == ftSmallint || Type == ftWord || Type == ftInteger || Type == ftAutoInc) {
        std::int32_t value;
        if (!field.GetInteger(value)) return visitor.Null();
        if constexpr (Type == ftSmallint) visitor.Integer(static_cast<std::int16_t>(value));
        else if constexpr (Type == ftWord) visitor.Integer(static_cast<std::uint16_t>(value));
        else visitor.Integer(value);
    } else if constexpr (Type == ftBoolean) {
        if (field.IsNull()) return visitor.Null();
        visitor.Boolean(field.AsBoolean());
    } else if constexpr (Type == ftFloat || Type == ftCurrency) {
        double value;
        if (!field.GetFloat(value)) return visitor.Null();
        visitor.Float(value);
    } else if constexpr (Type == ftBCD) {
        if (field.IsNull()) return visitor.Null();
        std::string_view exact = field.AsExactDecimal();
        if (exact.empty()) exact = field.AsBytes();
        if (exact.empty()) return visitor.Null();
        visitor.Decimal(exact);
    } else if constexpr (Type == ftDate || Type == ftTime || Type == ftDateTime) {
        std::int32_t day = 0, ms = 0;
        if (!field.AsDayAndMs(day, ms)) return visitor.Null(); // false for a null value too
        if constexpr (Type == ftDate) visitor.Date(day);
        else if constexpr (Type == ftTime) visitor.Time(ms);
        else visitor.Timestamp(day, ms);
    } else if constexpr (Type == ftString || Type == ftMemo || Type == ftFmtMemo) {
        std::string_view text; // up to its first zero byte
        if (!field.GetBytes(text) || text.empty()) return visitor.Null();
        visitor.Text(text);
    } else if constexpr (Type == ftBytes || Type == ftVarBytes) {
        std::string_view bytes;
        if (!field.GetBytes(bytes)) return visitor.Null();
        visitor.Bytes(bytes, Type);
    } else if constexpr (Type == ftBlob || Type == ftGraphic || Type == ftParadoxOle || Type == ftDBaseOle ||
                         Type == ftTypedBinary) {
        if (field.IsNull()) return visitor.Null();
        visitor.Bytes(field.AsBytes(), Type);
    } else {
        (void)field;
        visitor.Null();
    }
}

template <class V>
using TValueVisit = void (*)(const TField& field, V& visitor);

// The calls for a column of this type, chosen once (the switch over field
// types is here and nowhere else).
template <class V>
TValueVisit<V> ValueVisitor(TFieldType type) {
    switch (type) {
    case ftString: return &VisitAs<ftString, V>;
    case ftSmallint: return &VisitAs<ftSmallint, V>;
    case ftInteger: return &VisitAs<ftInteger, V>;
    case ftWord: return &VisitAs<ftWord, V>;
    case ftBoolean: return &VisitAs<ftBoolean, V>;
    case ftFloat: return &VisitAs<ftFloat, V>;
    case ftCurrency: return &VisitAs<ftCurrency, V>;
    case ftBCD: return &VisitAs<ftBCD, V>;
    case ftDate: return &VisitAs<ftDate, V>;
    case ftTime: return &VisitAs<ftTime, V>;
    case ftDateTime: return &VisitAs<ftDateTime, V>;
    case ftBytes: return &VisitAs<ftBytes, V>;
    case ftVarBytes: return &VisitAs<ftVarBytes, V>;
    case ftAutoInc: return &VisitAs<ftAutoInc, V>;
    case ftBlob: return &VisitAs<ftBlob, V>;
    case ftMemo: return &VisitAs<ftMemo, V>;
    case ftGraphic: return &VisitAs<ftGraphic, V>;
    case ftFmtMemo: return &VisitAs<ftFmtMemo, V>;
    case ftParadoxOle: return &VisitAs<ftParadoxOle, V>;
    case ftDBaseOle: return &VisitAs<ftDBaseOle, V>;
    case ftTypedBinary: return &VisitAs<ftTypedBinary, V>;
    default: return &VisitAs<ftUnknown, V>;
    }
}

// The field's current value, handed to the visitor.
template <class V>
void VisitValue(const TField& field, V& visitor) {
    ValueVisitor<V>(field.DataType())(field, visitor);
}

} // namespace dorvek

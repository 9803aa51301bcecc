#pragma once
// The Paradox field types, one row each: what the reader checks a column's
// descriptor against and what the table makes of the column. Every other
// fact about a type is read from here.

#include "Fields.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace dorvek {

struct TParadoxField;
struct TFieldContext;

// What the size byte of a column descriptor says.
enum class TSizeRule {
    Fixed, // the one size of the type (FixedSize), also its width
    Text,  // the length, 0 to 255; a column of length 0 takes no bytes and gets no field
    Bytes, // the length, 1 to 255
    Scale, // digits after the decimal point, 0 to 32; the width is always 17
    Blob,  // the leader's length plus the 10 bytes of the pointer
};

// Makes the field of an open table's column; the context outlives the field.
using TFieldFactory = std::unique_ptr<TField> (*)(const TFieldContext& context, const TParadoxField& column,
                                                  std::string name, TFieldType type);

struct TFieldTypeInfo {
    std::uint8_t Code;     // the descriptor's type byte (paradox::FieldCode)
    char Letter;           // as Paradox shows the type
    std::string_view Name; // "Alpha", "Money", "Formatted memo" ...
    TSizeRule SizeRule;
    int FixedSize;         // the size of a Fixed type; 0 for the others
    TFieldType DataType;
    TFieldFactory Make;
};

// nullptr when the code is no field type.
const TFieldTypeInfo* FindFieldType(std::uint8_t code);
// The bytes a column takes in the record: its size byte, except where the
// type says otherwise (BCD). An unknown code counts its size byte.
int FieldWidth(std::uint8_t code, std::uint8_t size);

} // namespace dorvek

#pragma once
// The fields of an open Paradox table: one class per kind of column, so that
// reading a value takes no type switch. Each decodes the current record's
// bytes when asked; FieldTypes says which class a column gets.

#include "BlobFile.h"
#include "CodePage.h"
#include "Fields.h"
#include "ParadoxReader.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace dorvek {

class EDatabaseError;
class TLazyBlobFile;
class TTableField;

// What the fields of one open table share; the table keeps it current.
struct TFieldContext {
    // The table's reader (its file name and the current record's number, for
    // messages) and its .MB file, which large-object fields share.
    const TParadoxReader* Reader = nullptr;
    TLazyBlobFile* Blobs = nullptr;
    // The current record's bytes; nullptr when there is none.
    const unsigned char* Record = nullptr;
    // From the table's code page into the target.
    const TCodePageConverter* Converter = nullptr;
    // Set by a table opened for salvage: takes the loss of a value of the
    // current record that cannot be read (the field, what is wrong).
    std::function<void(const TTableField& field, const std::string& what)> ValueLost;
};

// A column of the open table. Answers nothing (null) until a kind of column
// says otherwise.
class TTableField : public TField {
public:
    TTableField(const TFieldContext& context, const TParadoxField& column, std::string name, TFieldType type);

    bool IsNull() const override { return true; }
    std::int32_t AsInteger() const override { return 0; }
    double AsFloat() const override { return 0; }
    TDateTime AsDateTime() const override { return 0; }
    bool AsBoolean() const override { return false; }
    std::string_view AsBytes() const override { return {}; }

    // The column's type code (paradox::FieldCode) and its bytes in a record.
    std::uint8_t Code() const { return code_; }
    int Width() const { return width_; }

protected:
    // The field's bytes in the current record; nullptr when there is none.
    const unsigned char* Bytes() const {
        const unsigned char* r = context_.Record;
        return r ? r + offset_ : nullptr;
    }
    const TCodePageConverter& Converter() const { return *context_.Converter; }
    // For a value of the current record that cannot be read: true when the
    // table is opened for salvage, which records the loss, and the value is
    // then to read as blank; false otherwise, and the error is to travel on.
    //   catch (const EDatabaseError& e) { if (!PassOver(e)) throw; ... blank }
    bool PassOver(const EDatabaseError& error) const;

    const TFieldContext& context_;
    std::uint8_t code_;
    int scale_;
    int offset_;
    int width_;
    mutable std::string text_;
};

class TAlphaField : public TTableField {
public:
    TAlphaField(const TFieldContext& context, const TParadoxField& column, std::string name, TFieldType type);
    // Paradox has no empty text apart from blank.
    bool IsNull() const override;
    std::string_view AsBytes() const override;
    bool GetBytes(std::string_view& value) const override;
    bool TextCutAtZero() const override;

private:
    std::string_view Text(const unsigned char* p) const;

    bool keepsAscii_;
};

// Short integers (2 bytes), long integers and autoincrement values (4 bytes).
template <int Stored>
class TIntegerField : public TTableField {
public:
    using TTableField::TTableField;
    bool IsNull() const override;
    std::int32_t AsInteger() const override;
    double AsFloat() const override { return AsInteger(); }
    bool GetInteger(std::int32_t& value) const override;
};
using TShortField = TIntegerField<2>;
using TLongField = TIntegerField<4>;

// Numbers and money.
class TNumberField : public TTableField {
public:
    using TTableField::TTableField;
    bool IsNull() const override;
    double AsFloat() const override;
    bool GetFloat(double& value) const override;
};

// Dates outside 0001-01-01 ... 9999-12-31 read as blank.
class TDateField : public TTableField {
public:
    using TTableField::TTableField;
    bool IsNull() const override { return Day() == 0; }
    TDateTime AsDateTime() const override;
    bool GetDateTime(TDateTime& value) const override;
    bool AsDayAndMs(std::int32_t& day, std::int32_t& msOfDay) const override;

private:
    std::int32_t Day() const;
};

// Times outside the day read as blank.
class TTimeField : public TTableField {
public:
    using TTableField::TTableField;
    bool IsNull() const override { return Ms() < 0; }
    TDateTime AsDateTime() const override;
    bool GetDateTime(TDateTime& value) const override;
    bool AsDayAndMs(std::int32_t& day, std::int32_t& msOfDay) const override;

private:
    std::int32_t Ms() const;
};

class TTimestampField : public TTableField {
public:
    using TTableField::TTableField;
    bool IsNull() const override;
    TDateTime AsDateTime() const override;
    bool GetDateTime(TDateTime& value) const override;
    bool AsDayAndMs(std::int32_t& day, std::int32_t& msOfDay) const override;

private:
    bool Split(std::int32_t& day, double& ms) const;
};

// 0x80 false, 0x81 true; anything else is blank.
class TLogicalField : public TTableField {
public:
    using TTableField::TTableField;
    bool IsNull() const override;
    bool AsBoolean() const override;
    std::int32_t AsInteger() const override { return AsBoolean(); }
};

// AsBytes: the decimal text rounded to 15 significant digits; AsFloat: its
// nearest double, whatever the C library's locale says a decimal point is.
class TBcdField : public TTableField {
public:
    using TTableField::TTableField;
    bool IsNull() const override;
    std::string_view AsBytes() const override;
    double AsFloat() const override;
    std::string_view AsExactDecimal() const override;
};

// Always Size bytes, as stored: a blank is its zero bytes.
class TBytesField : public TTableField {
public:
    using TTableField::TTableField;
    bool IsNull() const override;
    std::string_view AsBytes() const override;
    bool GetBytes(std::string_view& value) const override;
};

// Memo, BLOB, formatted memo, OLE and graphic fields. The record holds a
// leader (the start of the value, or all of it) and a pointer of 10 bytes:
// where the rest is in the .MB file, the value's length and a modification
// number. A length of 0 is blank.
//
// The value is read when it is first asked for in a record, through the
// table's .MB file, and kept until the record changes: a run that never asks
// never opens the .MB. AsBytes gives memo and formatted-memo text up to its
// first zero byte, converted like alpha text (empty for a text that starts
// with one, which the caller takes as blank); BLOB values as stored; OLE and
// graphic values without their 8-byte header. IsNull says what the pointer
// says and reads nothing. A value that cannot be read raises EDatabaseError
// from AsBytes naming the table, field and record; in a table opened for
// salvage it reads as blank (IsNull too) and is reported as a loss.
class TBlobField : public TTableField {
public:
    using TTableField::TTableField;
    bool IsNull() const override;
    std::string_view AsBytes() const override;
    // Memo and formatted-memo text, from the value as stored.
    bool TextCutAtZero() const override;

    // The current record's bytes of the field, leader and pointer (Width()
    // bytes); empty when there is no record.
    std::string_view Stored() const;
    // The current record's leader and pointer; all zero (blank) when there is
    // no record.
    TBlobPointer Pointer() const;

private:
    // The current record's value, read on the first call for a record.
    std::string_view Value() const;
    std::string_view Read(const unsigned char* field) const;

    mutable std::string stored_;               // as read from the record or the .MB
    mutable std::string_view value_;           // into stored_ or text_
    mutable const unsigned char* valueOf_ = nullptr; // the record bytes and number value_ is for
    mutable std::uint64_t valueRecord_ = 0;
    mutable bool lost_ = false; // salvage passed the failure to read value_ by
};

} // namespace dorvek

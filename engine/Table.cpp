#include "Table.h"

#include "EngineApi.h"
#include "Exceptions.h"
#include "ParadoxFormat.h"
#include "crypto/Crypto.h"
#include "crypto/PasswordCheck.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace dorvek {

using namespace paradox;

namespace {

// How each Paradox type is described to the table source: engine field type,
// subtype and length, as the engine it replaces described them.
enum EngineType {
    fldUNKNOWN = 0,
    fldZSTRING = 1,
    fldDATE = 2,
    fldBLOB = 3,
    fldBOOL = 4,
    fldINT16 = 5,
    fldINT32 = 6,
    fldFLOAT = 7,
    fldBCD = 8,
    fldBYTES = 9,
    fldTIME = 10,
    fldTIMESTAMP = 11,
    fldUINT16 = 12,
    fldUINT32 = 13,
    fldVARBYTES = 15,
};
enum EngineSubType {
    fldstMONEY = 21,
    fldstMEMO = 22,
    fldstBINARY = 23,
    fldstFMTMEMO = 24,
    fldstOLEOBJ = 25,
    fldstGRAPHIC = 26,
    fldstDBSOLEOBJ = 27,
    fldstTYPEDBINARY = 28,
    fldstAUTOINC = 29,
};

struct EngineField {
    std::uint8_t code;
    int type;
    int subType;
};

constexpr EngineField kEngineFields[] = {
    {kAlpha, fldZSTRING, 0},           {kDate, fldDATE, 0},      {kShort, fldINT16, 0},
    {kLong, fldINT32, 0},              {kAutoInc, fldINT32, fldstAUTOINC},
    {kMoney, fldFLOAT, fldstMONEY},    {kNumber, fldFLOAT, 0},   {kLogical, fldBOOL, 0},
    {kMemo, fldBLOB, fldstMEMO},       {kBlob, fldBLOB, fldstBINARY},
    {kFmtMemo, fldBLOB, fldstFMTMEMO}, {kOle, fldBLOB, fldstOLEOBJ},
    {kGraphic, fldBLOB, fldstGRAPHIC}, {kTime, fldTIME, 0},      {kTimestamp, fldTIMESTAMP, 0},
    {kBcd, fldBCD, 0},                 {kBytes, fldBYTES, 0},
};

// The engine's length of a column: the declared size of text and bytes, the
// stored width otherwise.
int EngineLength(const TParadoxField& f) { return f.code == kAlpha || f.code == kBytes ? f.size : f.width; }

// Engine description to data type; ftUnknown means the column gets no field.
TFieldType DataTypeOf(int type, int subType, int length) {
    switch (type) {
    case fldZSTRING: return length == 0 ? ftUnknown : ftString;
    case fldDATE: return ftDate;
    case fldBLOB:
        switch (subType) {
        case fldstMEMO: return ftMemo;
        case fldstBINARY: return ftBlob;
        case fldstFMTMEMO: return ftFmtMemo;
        case fldstOLEOBJ: return ftParadoxOle;
        case fldstGRAPHIC: return ftGraphic;
        case fldstDBSOLEOBJ: return ftDBaseOle;
        case fldstTYPEDBINARY: return ftTypedBinary;
        default: return ftBlob;
        }
    case fldBOOL: return ftBoolean;
    case fldINT16: return length == 2 ? ftSmallint : ftUnknown;
    case fldINT32: return subType == fldstAUTOINC ? ftAutoInc : ftInteger;
    case fldFLOAT: return subType == fldstMONEY ? ftCurrency : ftFloat;
    case fldBCD: return ftBCD;
    case fldBYTES: return ftBytes;
    case fldTIME: return ftTime;
    case fldTIMESTAMP: return ftDateTime;
    case fldUINT16: return length == 2 ? ftWord : ftUnknown;
    case fldUINT32: return ftInteger;
    case fldVARBYTES: return ftVarBytes;
    default: return ftUnknown;
    }
}

TFieldType DataTypeOf(const TParadoxField& f) {
    for (const EngineField& e : kEngineFields)
        if (e.code == f.code) return DataTypeOf(e.type, e.subType, EngineLength(f));
    return ftUnknown;
}

} // namespace

// A column of the open table; decodes the current record's bytes when asked.
// One class per kind of column, so that reading a value takes no type switch.
class TTableField : public TField {
public:
    TTableField(const TTable& table, const TParadoxField& column, std::string name, TFieldType type)
        : TField(std::move(name), type, type == ftString || type == ftBytes ? column.size : 0),
          table_(table), scale_(column.size), offset_(column.offset), width_(column.width) {}

    bool IsNull() const override { return true; }
    std::int32_t AsInteger() const override { return 0; }
    double AsFloat() const override { return 0; }
    TDateTime AsDateTime() const override { return 0; }
    bool AsBoolean() const override { return false; }
    std::string_view AsBytes() const override { return {}; }

protected:
    // The field's bytes in the current record; nullptr when there is none.
    const unsigned char* Bytes() const {
        const unsigned char* r = table_.record_;
        return r ? r + offset_ : nullptr;
    }
    const TCodePageConverter& Converter() const { return *table_.converter_; }

    const TTable& table_;
    int scale_;
    int offset_;
    int width_;
    mutable std::string text_;
};

namespace {

class TAlphaField : public TTableField {
public:
    TAlphaField(const TTable& table, const TParadoxField& column, std::string name, TFieldType type)
        : TTableField(table, column, std::move(name), type), keepsAscii_(Converter().KeepsAscii()) {}
    // Paradox has no empty text apart from blank.
    bool IsNull() const override {
        const unsigned char* p = Bytes();
        return !p || p[0] == 0;
    }
    std::string_view AsBytes() const override {
        const unsigned char* p = Bytes();
        if (!p) return {};
        std::size_t length = 0;
        unsigned high = 0;
        while (length < static_cast<std::size_t>(width_) && p[length]) high |= p[length++];
        std::string_view stored(reinterpret_cast<const char*>(p), length);
        // ASCII text needs no conversion and no copy: the view lasts until the next move.
        if (!(high & 0x80) && keepsAscii_) return stored;
        Converter().Convert(stored, text_);
        return text_;
    }

private:
    bool keepsAscii_;
};

class TShortField : public TTableField {
public:
    using TTableField::TTableField;
    bool IsNull() const override {
        const unsigned char* p = Bytes();
        return !p || (p[0] == 0 && p[1] == 0);
    }
    std::int32_t AsInteger() const override {
        const unsigned char* p = Bytes();
        return !p || (p[0] == 0 && p[1] == 0) ? 0 : DecodeShort(p);
    }
    double AsFloat() const override { return AsInteger(); }
};

class TLongField : public TTableField {
public:
    using TTableField::TTableField;
    bool IsNull() const override {
        const unsigned char* p = Bytes();
        return !p || Zero4(p);
    }
    std::int32_t AsInteger() const override {
        const unsigned char* p = Bytes();
        return !p || Zero4(p) ? 0 : DecodeLong(p);
    }
    double AsFloat() const override { return AsInteger(); }
};

class TNumberField : public TTableField {
public:
    using TTableField::TTableField;
    bool IsNull() const override {
        const unsigned char* p = Bytes();
        return !p || Zero8(p);
    }
    double AsFloat() const override {
        const unsigned char* p = Bytes();
        return !p || Zero8(p) ? 0 : DecodeNumber(p);
    }
};

// Dates outside 0001-01-01 ... 9999-12-31 read as blank.
class TDateField : public TTableField {
public:
    using TTableField::TTableField;
    bool IsNull() const override { return Day() == 0; }
    TDateTime AsDateTime() const override {
        std::int32_t day = Day();
        return day ? ToDateTime(day, 0) : 0;
    }
    bool AsDayAndMs(std::int32_t& day, std::int32_t& msOfDay) const override {
        std::int32_t d = Day();
        if (!d) return false;
        day = d;
        msOfDay = 0;
        return true;
    }

private:
    std::int32_t Day() const {
        const unsigned char* p = Bytes();
        if (!p || Zero4(p)) return 0;
        std::int32_t day = DecodeLong(p);
        return ValidDay(day) ? day : 0;
    }
};

// Times outside the day read as blank.
class TTimeField : public TTableField {
public:
    using TTableField::TTableField;
    bool IsNull() const override { return Ms() < 0; }
    TDateTime AsDateTime() const override {
        std::int32_t ms = Ms();
        return ms < 0 ? 0 : ms / static_cast<double>(kMsPerDay);
    }
    bool AsDayAndMs(std::int32_t& day, std::int32_t& msOfDay) const override {
        std::int32_t ms = Ms();
        if (ms < 0) return false;
        day = kDayOfDateTimeZero;
        msOfDay = ms;
        return true;
    }

private:
    std::int32_t Ms() const {
        const unsigned char* p = Bytes();
        if (!p || Zero4(p)) return -1;
        std::int32_t ms = DecodeLong(p);
        return ms >= 0 && ms < kMsPerDay ? ms : -1;
    }
};

class TTimestampField : public TTableField {
public:
    using TTableField::TTableField;
    bool IsNull() const override {
        std::int32_t day;
        double ms;
        return !Split(day, ms);
    }
    TDateTime AsDateTime() const override {
        std::int32_t day = 0;
        double ms = 0;
        return Split(day, ms) ? ToDateTime(day, ms) : 0;
    }
    bool AsDayAndMs(std::int32_t& day, std::int32_t& msOfDay) const override {
        double ms = 0;
        if (!Split(day, ms)) return false;
        msOfDay = static_cast<std::int32_t>(ms);
        return true;
    }

private:
    bool Split(std::int32_t& day, double& ms) const {
        const unsigned char* p = Bytes();
        return p && !Zero8(p) && SplitTimestamp(DecodeNumber(p), day, ms);
    }
};

// 0x80 false, 0x81 true; anything else is blank.
class TLogicalField : public TTableField {
public:
    using TTableField::TTableField;
    bool IsNull() const override {
        const unsigned char* p = Bytes();
        return !p || (p[0] != 0x80 && p[0] != 0x81);
    }
    bool AsBoolean() const override {
        const unsigned char* p = Bytes();
        return p && p[0] == 0x81;
    }
    std::int32_t AsInteger() const override { return AsBoolean(); }
};

class TBcdField : public TTableField {
public:
    using TTableField::TTableField;
    bool IsNull() const override {
        const unsigned char* p = Bytes();
        return !p || !(p[0] & 0x40);
    }
    std::string_view AsBytes() const override {
        const unsigned char* p = Bytes();
        if (!p || !DecodeBcd(p, scale_, text_)) return {};
        return text_;
    }
    double AsFloat() const override {
        std::string_view text = AsBytes();
        return text.empty() ? 0 : std::strtod(text_.c_str(), nullptr);
    }
    std::string_view AsExactDecimal() const override {
        const unsigned char* p = Bytes();
        if (!p || !DecodeBcdExact(p, scale_, text_)) return {};
        return text_;
    }
};

// Always Size bytes, as stored: a blank is its zero bytes.
class TBytesField : public TTableField {
public:
    using TTableField::TTableField;
    bool IsNull() const override {
        const unsigned char* p = Bytes();
        return !p || AllZero(p, static_cast<std::size_t>(width_));
    }
    std::string_view AsBytes() const override {
        const unsigned char* p = Bytes();
        if (!p) return {};
        return std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(width_));
    }
};

// Large objects: the record holds a leader and the length; a length of 0 is blank.
class TBlobField : public TTableField {
public:
    using TTableField::TTableField;
    bool IsNull() const override {
        const unsigned char* p = Bytes();
        return !p || Le32(p + width_ - 6) == 0;
    }
};

std::unique_ptr<TField> MakeField(const TTable& table, const TParadoxField& column, std::string name,
                                  TFieldType type) {
    switch (column.code) {
    case kAlpha: return std::make_unique<TAlphaField>(table, column, std::move(name), type);
    case kShort: return std::make_unique<TShortField>(table, column, std::move(name), type);
    case kLong:
    case kAutoInc: return std::make_unique<TLongField>(table, column, std::move(name), type);
    case kMoney:
    case kNumber: return std::make_unique<TNumberField>(table, column, std::move(name), type);
    case kDate: return std::make_unique<TDateField>(table, column, std::move(name), type);
    case kTime: return std::make_unique<TTimeField>(table, column, std::move(name), type);
    case kTimestamp: return std::make_unique<TTimestampField>(table, column, std::move(name), type);
    case kLogical: return std::make_unique<TLogicalField>(table, column, std::move(name), type);
    case kBcd: return std::make_unique<TBcdField>(table, column, std::move(name), type);
    case kBytes: return std::make_unique<TBytesField>(table, column, std::move(name), type);
    default: return std::make_unique<TBlobField>(table, column, std::move(name), type);
    }
}

} // namespace

TTable::TTable() = default;
TTable::~TTable() = default;

void TTable::Open() {
    if (Active()) return;
    std::string path = DatabaseName;
    if (!path.empty() && path.back() != '/') path += '/';
    path += TableName;
    if (TableName.empty()) throw EDatabaseError("No table name given");
    Open(std::make_unique<TFileSource>(path), path);
}

void TTable::Open(std::unique_ptr<TByteSource> source, const std::string& name) {
    if (Active()) return;
    countWarning_.clear();
    auto reader = std::make_unique<TParadoxReader>(std::move(source), name);
    if (const std::uint32_t key = reader->KeyWord()) {
        // The stored key alone would decrypt the blocks; the password check is the protection.
        CheckTablePassword(key, SessionPasswords(), SessionPasswordPrompt(), name, reader->CodePage());
        if (transform_)
            reader->SetBlockTransform(transform_);
        else
            reader->SetBlockTransform([key](std::uint32_t number, unsigned char* bytes, std::size_t size) {
                crypto::DecryptDbBlock({bytes, size}, key, number);
            });
    }
    ansiCodePage_ = dorvek::AnsiCodePage();
    if (!IsKnownCodePage(ansiCodePage_)) ansiCodePage_ = 1252;
    converter_ = std::make_unique<TCodePageConverter>(reader->CodePage(), ansiCodePage_);
    folding_ = TCaseFolding::For(ansiCodePage_);
    reader_ = std::move(reader);
    try {
        MakeFields();
        First();
    } catch (...) {
        Close();
        throw;
    }
}

void TTable::MakeFields() {
    for (const TParadoxField& column : reader_->Fields()) {
        TFieldType type = DataTypeOf(column);
        if (type == ftUnknown) continue;
        const std::string base = converter_->Convert(column.name);
        std::string name = base;
        for (int n = 1; FindField(name); ++n) name = base + "_" + std::to_string(n);
        fields_.push_back(MakeField(*this, column, std::move(name), type));
    }
}

void TTable::Close() {
    fields_.clear();
    reader_.reset();
    converter_.reset();
    folding_.reset();
    record_ = nullptr;
    eof_ = true;
    recNo_ = 0;
}

void TTable::FailRecord(const std::string& what) const { throw EDatabaseError(what); }

void TTable::First() {
    if (!reader_) throw EDatabaseError("Table '" + DatabaseName + TableName + "' is not open");
    record_ = nullptr;
    recNo_ = 0;
    eof_ = true;
    if (reader_->First()) {
        record_ = reader_->Record();
        recNo_ = 1;
        eof_ = false;
    } else {
        CheckCount();
    }
}

void TTable::Next() {
    if (!reader_) throw EDatabaseError("Table '" + DatabaseName + TableName + "' is not open");
    if (eof_) return;
    bool moved = false;
    try {
        moved = reader_->Next();
    } catch (const EDatabaseError& e) {
        record_ = reader_->Record();
        eof_ = true;
        FailRecord(std::string(e.what()) + " (while moving to record " + std::to_string(recNo_ + 1) + ")");
    }
    record_ = reader_->Record();
    if (moved) {
        if (recNo_ < INT_MAX) ++recNo_;
    } else {
        eof_ = true;
        CheckCount();
    }
}

void TTable::CheckCount() {
    const std::uint64_t found = reader_->RecordNumber();
    if (found != reader_->HeaderRecordCount())
        countWarning_ = "Table '" + reader_->FileName() + "': the header counts " +
                        std::to_string(reader_->HeaderRecordCount()) + " records, but its blocks hold " +
                        std::to_string(found);
}

int TTable::RecordCount() const {
    if (!reader_) return -1;
    std::uint32_t n = reader_->HeaderRecordCount();
    return n > static_cast<std::uint32_t>(INT_MAX) ? -1 : static_cast<int>(n);
}

[[noreturn]] [[gnu::cold]] static void FailFieldIndex(int index, int count) {
    throw EDatabaseError("Field index " + std::to_string(index) + " out of range (" + std::to_string(count) +
                         " fields)");
}

TField* TTable::Fields(int index) const {
    if (static_cast<unsigned>(index) >= fields_.size()) FailFieldIndex(index, FieldCount());
    return fields_[static_cast<std::size_t>(index)].get();
}

TField* TTable::FindField(std::string_view name) const {
    for (const auto& f : fields_)
        if (folding_ ? folding_->Equal(f->FieldName(), name) : f->FieldName() == name) return f.get();
    return nullptr;
}

} // namespace dorvek

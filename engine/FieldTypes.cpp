#include "FieldTypes.h"

#include "ParadoxFormat.h"
#include "TableFields.h"

namespace dorvek {

using namespace paradox;

namespace {

template <class TKind>
std::unique_ptr<TField> Make(const TFieldContext& context, const TParadoxField& column, std::string name,
                             TFieldType type) {
    return std::make_unique<TKind>(context, column, std::move(name), type);
}

using enum TSizeRule;

constexpr TFieldTypeInfo kFieldTypes[] = {
    {kAlpha, 'A', "Alpha", Text, 0, ftString, Make<TAlphaField>},
    {kDate, 'D', "Date", Fixed, 4, ftDate, Make<TDateField>},
    {kShort, 'S', "Short", Fixed, 2, ftSmallint, Make<TShortField>},
    {kLong, 'I', "Long", Fixed, 4, ftInteger, Make<TLongField>},
    {kMoney, '$', "Money", Fixed, 8, ftCurrency, Make<TNumberField>},
    {kNumber, 'N', "Number", Fixed, 8, ftFloat, Make<TNumberField>},
    {kLogical, 'L', "Logical", Fixed, 1, ftBoolean, Make<TLogicalField>},
    {kMemo, 'M', "Memo", Blob, 0, ftMemo, Make<TBlobField>},
    {kBlob, 'B', "BLOB", Blob, 0, ftBlob, Make<TBlobField>},
    {kFmtMemo, 'F', "Formatted memo", Blob, 0, ftFmtMemo, Make<TBlobField>},
    {kOle, 'O', "OLE", Blob, 0, ftParadoxOle, Make<TBlobField>},
    {kGraphic, 'G', "Graphic", Blob, 0, ftGraphic, Make<TBlobField>},
    {kTime, 'T', "Time", Fixed, 4, ftTime, Make<TTimeField>},
    {kTimestamp, '@', "Timestamp", Fixed, 8, ftDateTime, Make<TTimestampField>},
    {kAutoInc, '+', "Autoincrement", Fixed, 4, ftAutoInc, Make<TLongField>},
    {kBcd, '#', "BCD", Scale, 0, ftBCD, Make<TBcdField>},
    {kBytes, 'Y', "Bytes", Bytes, 0, ftBytes, Make<TBytesField>},
};

} // namespace

const TFieldTypeInfo* FindFieldType(std::uint8_t code) {
    for (const TFieldTypeInfo& t : kFieldTypes)
        if (t.Code == code) return &t;
    return nullptr;
}

int FieldWidth(std::uint8_t code, std::uint8_t size) {
    const TFieldTypeInfo* t = FindFieldType(code);
    return t && t->SizeRule == TSizeRule::Scale ? kBcdWidth : size;
}

} // namespace dorvek

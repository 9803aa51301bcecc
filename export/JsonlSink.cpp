#include "JsonlSink.h"

#include "DisplayName.h"
#include "FloatText.h"
#include "JsonText.h"
#include "ValueText.h"
#include "engine/TypedValue.h"

#include <cmath>

namespace dorvek {

namespace {

struct TJsonCells {
    TRowText& row;
    TLostValues& lost;
    TBinaryText binary;

    void Null() { row.Append("null"); }
    void Integer(std::int64_t value) { row.Done(WriteInteger(row.Room(kMaxIntegerText), value)); }
    void Boolean(bool value) { row.Append(value ? "true" : "false"); }
    void Float(double value) {
        if (!std::isfinite(value)) {
            ++lost.NotNumbers;
            return Null();
        }
        row.Done(WriteShortestFloat(row.Room(kMaxShortestFloatText), value));
    }
    void Decimal(std::string_view digits) { Text(digits); }
    // The csv layout's texts hold nothing that JSON escapes.
    void Moment(std::int32_t day, std::int32_t ms, bool date, bool time) {
        char* start = row.Room(25);
        char* p = start + 1;
        if (date) p = WriteCsvDate(p, day);
        if (date && time && p != start + 1) *p++ = ' ';
        if (time && (!date || p != start + 1)) p = WriteCsvTime(p, ms);
        if (p == start + 1) return Null();
        *start = '"';
        *p++ = '"';
        row.Done(p);
    }
    void Date(std::int32_t day) { Moment(day, 0, true, false); }
    void Time(std::int32_t ms) { Moment(0, ms, false, true); }
    void Timestamp(std::int32_t day, std::int32_t ms) { Moment(day, ms, true, true); }
    void Text(std::string_view text) {
        if (TRowText::Large(text)) return LargeText(text);
        row.Write(JsonStringRoom(text.size()), [&](char* out) { return WriteJsonString(out, text); });
    }
    // Out of the way of the short texts.
    __attribute__((noinline)) void LargeText(std::string_view text) {
        row.Put('"');
        row.WritePieces(text, kJsonBytesPerByte, WriteJsonCharacters, JsonCut);
        row.Put('"');
    }
    void Bytes(std::string_view bytes, TFieldType) {
        row.Put('"');
        if (binary == TBinaryText::Hex) row.AppendPieces(bytes, AppendHex);
        else row.AppendPieces(bytes, AppendBase64);
        row.Put('"');
    }
};

bool IsLargeBinary(TFieldType type) {
    return type == ftBlob || type == ftGraphic || type == ftParadoxOle || type == ftDBaseOle || type == ftTypedBinary;
}

} // namespace

struct TJsonlSink::TColumn {
    const TField* field;
    std::string key; // ',' before all but the first, the name as a JSON string, ':'
    bool countCut;   // alpha and memo: a text cut at a zero byte is counted
    TValueVisit<TJsonCells> visit;
};

TJsonlSink::TJsonlSink(TTextWriter& out, TJsonlOptions options, TTextTarget* target)
    : buffer_(out, target), options_(options) {}

TJsonlSink::TJsonlSink(std::unique_ptr<TTextTarget> target, TJsonlOptions options)
    : buffer_(std::move(target)), options_(options) {}

TJsonlSink::~TJsonlSink() = default;

void TJsonlSink::BeginTable(const TSinkTable& table) {
    const TDataSet& data = *table.Data;
    shownSource_ = DisplayName(table.SourcePath);
    columns_.clear();
    lost_ = {};
    for (int i = 0; i < data.FieldCount(); ++i) {
        const TField* field = data.Fields(i);
        const TFieldType type = field->DataType();
        if (options_.Binary == TBinaryText::Omit && IsLargeBinary(type)) continue;
        std::string key = columns_.empty() ? "" : ",";
        AppendJsonString(key, field->FieldName());
        key += ':';
        columns_.push_back({field, std::move(key), type == ftString || type == ftMemo, ValueVisitor<TJsonCells>(type)});
    }
}

void TJsonlSink::Record() {
    {
        TRowText row(buffer_);
        TJsonCells cells{row, lost_, options_.Binary == TBinaryText::Hex ? TBinaryText::Hex : TBinaryText::Base64};
        row.Put('{');
        for (const TColumn& c : columns_) {
            row.Append(c.key);
            c.visit(*c.field, cells);
            if (c.countCut && c.field->TextCutAtZero()) ++lost_.CutTexts;
        }
        row.Append("}\n");
        row.Flush();
    }
    buffer_.Written();
}

void TJsonlSink::EndTable(TTableNotes& notes) { lost_.Warn(shownSource_, notes); }

void TJsonlSink::EndRun() { buffer_.Commit(); }

void TJsonlSink::Abort() noexcept { buffer_.Discard(); }

} // namespace dorvek

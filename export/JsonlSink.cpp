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
    std::string& out;
    TLostValues& lost;
    TBinaryText binary;

    void Null() { out += "null"; }
    void Integer(std::int64_t value) {
        char text[kMaxIntegerText];
        out.append(text, WriteInteger(text, value));
    }
    void Boolean(bool value) { out += value ? "true" : "false"; }
    void Float(double value) {
        if (!std::isfinite(value)) {
            ++lost.NotNumbers;
            return Null();
        }
        char text[kMaxShortestFloatText];
        out.append(text, WriteShortestFloat(text, value));
    }
    void Decimal(std::string_view digits) { AppendJsonString(out, digits); }
    // The csv layout's texts hold nothing that JSON escapes.
    template <class TWrite>
    void Quoted(TWrite write) {
        const std::size_t start = out.size();
        out += '"';
        write();
        if (out.size() == start + 1) {
            out.resize(start);
            return Null();
        }
        out += '"';
    }
    void Date(std::int32_t day) {
        Quoted([&] { AppendCsvDate(out, day); });
    }
    void Time(std::int32_t ms) {
        Quoted([&] { AppendCsvTime(out, ms); });
    }
    void Timestamp(std::int32_t day, std::int32_t ms) {
        Quoted([&] {
            const std::size_t start = out.size();
            AppendCsvDate(out, day);
            if (out.size() == start) return;
            out += ' ';
            AppendCsvTime(out, ms);
        });
    }
    void Text(std::string_view text) { AppendJsonString(out, text); }
    void Bytes(std::string_view bytes, TFieldType) {
        out += '"';
        if (binary == TBinaryText::Hex) AppendHex(out, bytes);
        else AppendBase64(out, bytes);
        out += '"';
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

TJsonlSink::TJsonlSink(TTextWriter& out, TJsonlOptions options) : buffer_(out), options_(options) {}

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
    std::string& out = buffer_.Text();
    TJsonCells cells{out, lost_, options_.Binary == TBinaryText::Hex ? TBinaryText::Hex : TBinaryText::Base64};
    out += '{';
    for (const TColumn& c : columns_) {
        out += c.key;
        c.visit(*c.field, cells);
        if (c.countCut && c.field->TextCutAtZero()) ++lost_.CutTexts;
    }
    out += "}\n";
    buffer_.Written();
}

void TJsonlSink::EndTable(TTableNotes& notes) { lost_.Warn(shownSource_, notes); }

void TJsonlSink::EndRun() { buffer_.Flush(); }

void TJsonlSink::Abort() noexcept { buffer_.Drop(); }

} // namespace dorvek

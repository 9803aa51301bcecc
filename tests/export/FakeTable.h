#pragma once
// A table source in memory, for the export's tests.

#include "engine/DataSet.h"
#include "engine/Exceptions.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace dorvek::test {

// One value: nullopt is null; a string is the stored bytes; numbers as they are.
using FakeValue = std::optional<std::variant<std::int64_t, double, std::string>>;

class FakeTable;

class FakeField final : public TField {
public:
    FakeField(const FakeTable& table, int index, std::string name, TFieldType type, int size)
        : TField(std::move(name), type, size), table_(table), index_(index) {}
    bool IsNull() const override { return !Value().has_value(); }
    std::int32_t AsInteger() const override {
        auto& v = Value();
        return v ? static_cast<std::int32_t>(std::get<std::int64_t>(*v)) : 0;
    }
    double AsFloat() const override {
        auto& v = Value();
        return v ? std::get<double>(*v) : 0;
    }
    TDateTime AsDateTime() const override { return AsFloat(); }
    bool AsBoolean() const override { return AsInteger() != 0; }
    std::string_view AsBytes() const override {
        auto& v = Value();
        return v ? std::string_view(std::get<std::string>(*v)) : std::string_view();
    }
    // A BCD value's string is its exact decimal text.
    std::string_view AsExactDecimal() const override { return DataType() == ftBCD ? AsBytes() : std::string_view(); }

private:
    const FakeValue& Value() const;
    const FakeTable& table_;
    int index_;
};

struct FakeColumn {
    std::string name;
    TFieldType type;
    int size = 0;
};

class FakeTable final : public TDataSet {
public:
    explicit FakeTable(std::vector<FakeColumn> columns) : columns_(std::move(columns)) {}

    void AddRecord(std::vector<FakeValue> values) { records_.push_back(std::move(values)); }

    // Behaviour switches for the failure cases.
    bool failOpen = false;
    int failReadAtRecord = 0; // raises when the value of this record (from 1) is read
    int failReadAtField = -1; // with failReadAtRecord: only this field's value (from 0); -1: any
    int recordCountAnswer = -2; // -2: the real count
    int disableCount = 0;      // DisableControls minus EnableControls
    int opens = 0;
    std::vector<std::string> calls; // First, Next, Open, Close ...
    std::function<void()> onNext;   // runs as Next begins, before the move
    TConversionCounts conversionCounts; // what ConversionCounts answers

    void Open() override {
        calls.push_back("Open");
        ++opens;
        if (failOpen) throw EDatabaseError("Cannot open table 'fake'");
        fields_.clear();
        for (size_t i = 0; i < columns_.size(); ++i)
            fields_.push_back(std::make_unique<FakeField>(*this, static_cast<int>(i), columns_[i].name,
                                                          columns_[i].type, columns_[i].size));
        active_ = true;
        current_ = 0;
    }
    void Close() override {
        calls.push_back("Close");
        active_ = false;
        fields_.clear();
    }
    bool Active() const override { return active_; }
    void DisableControls() override { ++disableCount; }
    void EnableControls() override { --disableCount; }
    void First() override {
        RequireActive();
        current_ = 0;
        eof_ = records_.empty();
    }
    void Next() override {
        RequireActive();
        if (onNext) onNext();
        if (current_ + 1 < records_.size()) ++current_;
        else eof_ = true;
    }
    bool Eof() const override { return eof_; }
    int RecordCount() const override {
        return recordCountAnswer != -2 ? recordCountAnswer : static_cast<int>(records_.size());
    }
    int RecNo() const override { return records_.empty() ? 0 : static_cast<int>(current_) + 1; }
    int FieldCount() const override { return static_cast<int>(fields_.size()); }
    TField* Fields(int index) const override { return fields_.at(index).get(); }
    TConversionCounts ConversionCounts() const override { return conversionCounts; }
    TField* FindField(std::string_view name) const override {
        for (auto& f : fields_)
            if (SameText(f->FieldName(), name)) return f.get();
        return nullptr;
    }

    const FakeValue& ValueOf(int index) const {
        if (failReadAtRecord != 0 && static_cast<int>(current_) + 1 == failReadAtRecord &&
            (failReadAtField < 0 || failReadAtField == index))
            throw EDatabaseError("Damaged record " + std::to_string(failReadAtRecord));
        return records_.at(current_).at(index);
    }

private:
    static bool SameText(std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i) {
            auto l = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; };
            if (l(a[i]) != l(b[i])) return false;
        }
        return true;
    }
    void RequireActive() const {
        if (!active_) throw EDatabaseError("Table is not open");
    }

    std::vector<FakeColumn> columns_;
    std::vector<std::vector<FakeValue>> records_;
    std::vector<std::unique_ptr<FakeField>> fields_;
    bool active_ = false;
    bool eof_ = true;
    size_t current_ = 0;
};

inline const FakeValue& FakeField::Value() const { return table_.ValueOf(index_); }

} // namespace dorvek::test

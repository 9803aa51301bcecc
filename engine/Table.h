#pragma once
// The table source over the Paradox reader: one table file, its fields and a
// current record.

#include "ByteSource.h"
#include "CodePage.h"
#include "DataSet.h"
#include "ParadoxReader.h"

#include <memory>
#include <string>
#include <vector>

namespace dorvek {

class TTable : public TDataSet {
public:
    TTable();
    ~TTable() override;

    // The table's directory, ending with "/", and its file name with extension.
    std::string DatabaseName;
    std::string TableName;

    void Open() override;
    // Opens bytes from elsewhere (memory in tests and the fuzzer); name stands
    // for the file in messages.
    void Open(std::unique_ptr<TByteSource> source, const std::string& name);
    void Close() override;
    bool Active() const override { return reader_ != nullptr; }

    void DisableControls() override { ++disabled_; }
    void EnableControls() override {
        if (disabled_ > 0) --disabled_;
    }
    bool ControlsDisabled() const { return disabled_ > 0; }

    void First() override;
    void Next() override;
    bool Eof() const override { return eof_; }
    int RecordCount() const override;
    int RecNo() const override { return recNo_; }

    int FieldCount() const override { return static_cast<int>(fields_.size()); }
    TField* Fields(int index) const override;
    TField* FindField(std::string_view name) const override;
    TConversionCounts ConversionCounts() const override {
        return converter_ ? converter_->Counts() : TConversionCounts{};
    }

    // Replaces the decryption of a password-protected table's blocks (set it
    // before Open); the password check runs all the same.
    void SetBlockTransform(TBlockTransform transform) { transform_ = std::move(transform); }
    // The open table's reader (level, code page ...); nullptr when closed.
    const TParadoxReader* Reader() const { return reader_.get(); }
    // The code page names and text are delivered in.
    int AnsiCodePage() const { return ansiCodePage_; }
    // Set when a walk to the end found another number of records than the
    // header counts (a damaged table may have lost some); kept after Close,
    // cleared by the next Open. Empty when the counts agree.
    const std::string& CountWarning() const { return countWarning_; }

private:
    void MakeFields();
    void CheckCount();
    [[noreturn]] void FailRecord(const std::string& what) const;

    std::unique_ptr<TParadoxReader> reader_;
    std::vector<std::unique_ptr<TField>> fields_;
    std::unique_ptr<TCodePageConverter> converter_;
    std::shared_ptr<const TCaseFolding> folding_;
    TBlockTransform transform_;
    const unsigned char* record_ = nullptr;
    bool eof_ = true;
    int recNo_ = 0;
    int disabled_ = 0;
    int ansiCodePage_ = 0;
    std::string countWarning_;

    friend class TTableField;
};

} // namespace dorvek

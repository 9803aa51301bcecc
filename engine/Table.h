#pragma once
// The table source over the Paradox reader: one table file, its fields and a
// current record.

#include "BlobFile.h"
#include "ByteSource.h"
#include "CodePage.h"
#include "DataSet.h"
#include "OpenOptions.h"
#include "ParadoxReader.h"
#include "SalvageReport.h"
#include "TableCodePage.h"
#include "TableFields.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dorvek {

struct TBlobClaims;
class TTableParts;

// A run of the blocks of a table's chain, for a worker that reads it on its
// own (TTableParts).
struct TTablePart {
    std::vector<std::uint32_t> Blocks; // in chain order
    std::uint32_t Before = 0;          // the block the chain reaches the first from; 0: none
    std::uint64_t FirstRecord = 1;     // of the whole table, from 1
    std::uint64_t Records = 0;
};

class TTable : public TDataSet {
public:
    TTable();
    ~TTable() override;

    // The table's directory, ending with "/", and its file name with extension.
    std::string DatabaseName;
    std::string TableName;
    // How the next Open reads the table; what is left unset comes from the
    // locale and the engine's session at each Open.
    TOpenOptions Options;

    // Opens the file; values kept in a .MB file are read from the one found
    // beside it (FindBlobFile) when they are first asked for.
    void Open() override;
    // Opens bytes from elsewhere (memory in tests and the fuzzer); name stands
    // for the file in messages. blobFile: the bytes of its .MB file; without
    // them values kept there fail as kept in a missing file.
    void Open(std::unique_ptr<TByteSource> source, const std::string& name,
              std::unique_ptr<TByteSource> blobFile = nullptr);
    void Close() override;
    bool Active() const override { return reader_ != nullptr; }

    void DisableControls() override { ++disabled_; }
    void EnableControls() override {
        if (disabled_ > 0) --disabled_;
    }

    void First() override;
    void Next() override;
    bool Eof() const override { return eof_; }
    // The header's count; when that is beyond any int (a damaged header), the
    // records the blocks hold. -1 when closed.
    int RecordCount() const override;
    int RecNo() const override { return recNo_; }

    int FieldCount() const override { return static_cast<int>(fields_.size()); }
    TField* Fields(int index) const override;
    TField* FindField(std::string_view name) const override;
    // Kept after Close, as CountWarning is: an export run closes the table
    // before its caller reports.
    TConversionCounts ConversionCounts() const override {
        return converter_ ? Sum(converter_->Counts(), partsCounts_) : closedCounts_;
    }

    const TTableFacts* Facts() const override { return reader_ ? &facts_ : nullptr; }
    std::unique_ptr<TTableParts> SplitIntoParts(std::size_t maxPartBytes, std::size_t minParts) override;

    // The open table's reader (level, code page and where it came from ...);
    // nullptr when closed.
    const TParadoxReader* Reader() const { return reader_.get(); }
    // The code page names and text are delivered in (the locale's ANSI code
    // page unless the options say otherwise); 0 for a target character set
    // that is not one of our code pages.
    int AnsiCodePage() const { return ansiCodePage_; }
    // Set when a walk to the end found another number of records than the
    // header counts (a damaged table may have lost some); kept after Close,
    // cleared by the next Open. Empty when the counts agree. With
    // Options.MissingRecordsAreDamage, fewer records than counted make First
    // or Next raise EDamagedTable at the end of the walk (not the walk Open
    // starts: the caller's own First meets it).
    const std::string& CountWarning() const override { return countWarning_; }
    // With Options.SourceCodePage = kCodePageAuto or Options.DetectCodePage,
    // what the last Open found the code page of the text to be, beside what
    // the table gives (Facts() has the one used); kept after Close, cleared
    // by the next Open. Empty without those options, and in a part (the
    // whole table's look holds for it).
    const std::optional<TCodePageDetection>& CodePageDetection() const { return detection_; }
    // With Options.Damage = TDamage::Salvage, what the walk since the last
    // First passed by and which values it could not read; kept after Close,
    // cleared by the next Open. Without salvage the walk stops at the first
    // damage instead, and the report only counts the records read.
    const TSalvageReport& SalvageReport() const override { return reader_ ? reader_->SalvageReport() : salvage_; }

private:
    friend class TTableParts;
    // Opens a part of parent (open), as TTableParts makes it: the password
    // was checked when parent opened; taken: .MB blocks and slots that the
    // values of the records before the part took.
    void OpenPart(const TTable& parent, const TTablePart& part, const TBlobClaims* taken);
    // The walk to the end was made in parts: records in all, and what the
    // parts' conversions could not carry.
    void EndWalkInParts(std::uint64_t records, const TConversionCounts& partCounts);

    // The table's .MB file, not yet opened, for the table's key word.
    using TBlobFileMaker = std::function<std::unique_ptr<TLazyBlobFile>(std::uint32_t key)>;
    void OpenWith(std::unique_ptr<TByteSource> source, const std::string& name, const TBlobFileMaker& blobFile);
    void MakeFields();
    void CheckCount(std::uint64_t found);

    std::unique_ptr<TParadoxReader> reader_;
    std::vector<std::unique_ptr<TField>> fields_;
    std::unique_ptr<TCodePageConverter> converter_;
    std::unique_ptr<TLazyBlobFile> blobFile_;
    std::shared_ptr<const TCaseFolding> folding_;
    TFieldContext context_; // the fields' view of the current record
    TTableFacts facts_;     // of the open table
    std::string path_;      // the file Open() read; empty for bytes from elsewhere
    const TTablePart* part_ = nullptr; // while a part opens
    int partCodePage_ = 0;             // a part's: the one the whole table's text was found to be in
    bool isPart_ = false;
    int recordBase_ = 0;    // a part's records before its first
    TConversionCounts partsCounts_; // of the parts, once the walk was made in parts
    bool eof_ = true;
    int recNo_ = 0;
    int disabled_ = 0;
    int ansiCodePage_ = 0;
    int countedRecords_ = -1; // see RecordCount
    bool missingIsDamage_ = false; // Options.MissingRecordsAreDamage without salvage, from Open
    bool opening_ = false;
    std::string countWarning_;
    std::optional<TCodePageDetection> detection_;
    TConversionCounts closedCounts_; // the last open's, once closed
    TSalvageReport salvage_; // after Close
};

} // namespace dorvek

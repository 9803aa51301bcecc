#pragma once
// The table source as the export sees it. TTable is the engine's; tests have fakes.

#include "CodePage.h"
#include "Fields.h"
#include "OpenOptions.h"
#include "SalvageReport.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace dorvek {

class TTableParts;

// What an output may tell of a table beside its records, as its header
// says. A table source that is no Paradox table has none.
struct TTableFacts {
    int VersionByte = 0;         // 3 = 3.0 ... 12 = 7.x
    bool Indexed = false;        // a keyed table (file type 0)
    int BlockSize = 0;           // bytes
    std::uint32_t HeaderRecords = 0;
    int PrimaryKeyFields = 0;    // the first fields of the field list (0: none)
    int CodePage = 0;            // what the text is read in
    TCodePageSource CodePageSource = TCodePageSource::Header;
    std::string LanguageDriver;  // as stored, in the table's code page; empty: none
    bool Encrypted = false;
};

// "3.0", "3.5", "4.x", "5.x" or "7.x" for a header's version byte.
const char* TableLevel(int versionByte);

class TDataSet {
public:
    virtual ~TDataSet() = default;

    // Open makes one field per column of a known type, in column order; any
    // failure raises. Close is harmless on a closed table.
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual bool Active() const = 0;

    virtual void DisableControls() = 0;
    virtual void EnableControls() = 0;

    // Eof is true after First on an empty table and after Next from the last
    // record, which then stays current (RecNo keeps its number).
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual bool Eof() const = 0;

    // -1 when the count is unknown.
    virtual int RecordCount() const = 0;
    // The current record's number, from 1; 0 when there is none.
    virtual int RecNo() const = 0;

    virtual int FieldCount() const = 0;
    virtual TField* Fields(int index) const = 0;

    // By name, letter case ignored; the first such field, or nullptr.
    virtual TField* FindField(std::string_view name) const = 0;
    // As FindField, but raises EDatabaseError when there is none.
    TField* FieldByName(std::string_view name) const;

    // What the conversion of names and text into the character set they are
    // delivered in could not carry, since the last Open (see TConversionCounts).
    virtual TConversionCounts ConversionCounts() const { return {}; }

    // The open table's facts; nullptr when closed or when it has none.
    virtual const TTableFacts* Facts() const { return nullptr; }

    // After a walk to the end, and kept after Close: what a table that knows
    // its damage found (see TTable). Empty for a table source that does not.
    virtual const std::string& CountWarning() const;
    virtual const TSalvageReport& SalvageReport() const;

    // The open table, at its first record, cut into parts that workers may
    // read at once (see TTableParts::Split); nullptr when it cannot be read
    // so: it is read whole, record after record.
    virtual std::unique_ptr<TTableParts> SplitIntoParts(std::size_t maxPartBytes, std::size_t minParts);
};

} // namespace dorvek

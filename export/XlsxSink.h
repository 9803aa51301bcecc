#pragma once
// The Excel workbook: one .xlsx file per run, a sheet per table, typed cells.
// Written by libxlsxwriter in its constant-memory mode (rows go out in order
// and memory stays flat); the file appears whole or not at all.
//
// Cells (a blank value is an empty cell):
//   alpha, memo, formatted memo   string cells, never numbers ("00123" stays a
//                                 text), CR LF as LF, cut at Excel's 32,767
//                                 characters (reported, see EndTable)
//   short, long, autoincrement,
//   number                        number cells
//   money                         number cells with the format #,##0.00
//   BCD                           a number cell when the value has at most 15
//                                 significant digits (all Excel holds), else a
//                                 string cell with the exact digits
//   logical                       boolean cells
//   date, time, timestamp         serial numbers with the locale's formats
//                                 (XlsxDateFormats); a day before 1900-03-01
//                                 as a string cell in the csv layout's form
//   bytes                         string cells in hexadecimal
//   BLOB, OLE, graphic            hexadecimal, base64 or an empty cell
//                                 (TBinaryText), cut like texts
// A number that is no number (NaN, an infinity), which Excel cannot hold,
// becomes a string cell in the csv layout's form ("nan", "inf", "-inf").

#include "AtomicTarget.h"
#include "CsvValueText.h"
#include "FormatSettings.h"
#include "OutputFormats.h"
#include "RecordSink.h"
#include "TextWriter.h"
#include "XlsxFormat.h"
#include "engine/OpenOptions.h"
#include "engine/TypedValue.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace dorvek {

// The open options a table needs for a workbook: names and text in UTF-8,
// the workbook's own character set. A table that records no code page is
// read in the locale's DOS code page, as for the padded layout.
void ApplyXlsxOpenOptions(TOpenOptions& open);

struct TXlsxOptions {
    TBinaryText Binary = TBinaryText::Hex;
};

class TXlsxSink final : public TRecordSink {
public:
    // fileName: the workbook's name as the run writes it (its extension
    // already added). The settings give the number formats of dates and
    // times; they are read at once.
    TXlsxSink(std::string fileName, const TFormatSettings& settings, TXlsxOptions options = {});
    // Takes back what EndRun did not finish.
    ~TXlsxSink() override;
    TXlsxSink(const TXlsxSink&) = delete;
    TXlsxSink& operator=(const TXlsxSink&) = delete;

    // Makes the hidden temporary file beside the target (AtomicTarget); the
    // library's sheet data goes into unnamed files of the temporary folder
    // (TMPDIR, else the system's) until EndRun.
    void BeginRun() override;
    // A sheet named after the table (TXlsxSheetNames); its header row holds
    // the field names, bold, frozen, with an autofilter over the columns.
    void BeginTable(const TSinkTable& table) override;
    // A table's record 1,048,576 and every 1,048,575th after it begin a
    // further sheet "NAME (2)" ... with the header row again.
    void Record() override;
    // Adds a warning per cut text (table, field, record) and their count.
    void EndTable(TTableNotes& notes) override;
    // Writes the workbook (the zip file: most of a run's time) and gives it
    // the target's name. Failures raise EInOutError (with the system's error
    // number) or Exception; Abort then still cleans up. A table that broke off
    // (no EndTable after its BeginTable) cannot be taken out of the workbook
    // again: EndRun and a further BeginTable refuse to go on, and only Abort
    // is left.
    void EndRun() override;
    void Abort() noexcept override;
    // The workbook's temporary file while the run is under way.
    std::string PendingFile() const override;

    // The sheets made so far, in order.
    const std::vector<std::string>& SheetNames() const { return sheetNames_; }
    // Texts cut in the run so far.
    std::uint64_t CutTexts() const { return cutTexts_; }

    struct TColumn;
    struct TCellWriter;

private:
    void AddSheet(const std::string& name);
    void FinishSheet();
    void CheckSheetFile();
    void WriteText(const TColumn& column, std::string_view text);
    void WriteBinary(const TColumn& column, std::string_view bytes, TBinaryText how);
    void WriteString(std::uint16_t column, std::string_view text, lxw_format* format = nullptr);
    void NoteCut(const TColumn& column, std::size_t characters);
    void RefuseUnfinishedTable() const;
    void Release() noexcept;

    std::string fileName_;
    TXlsxOptions options_;
    TXlsxDateFormats dateFormats_;
    std::optional<TAtomicTarget> target_;
    TTextWriter out_;             // the target's file, written by the library by name
    std::string workbookFile_;    // what the library writes: the temporary file
    std::string ownTemporary_;    // a file of ours to copy from, for a target written in place
    std::string temporaryFolder_; // for the library's sheet files; empty: the system's
    lxw_workbook* workbook_ = nullptr;
    lxw_format* bold_ = nullptr;
    lxw_format* date_ = nullptr;
    lxw_format* time_ = nullptr;
    lxw_format* timestamp_ = nullptr;
    lxw_format* money_ = nullptr;

    // The current table.
    TSinkTable table_;
    std::vector<TColumn> columns_;
    std::string firstSheet_;
    int part_ = 0;
    lxw_worksheet* sheet_ = nullptr;
    std::vector<lxw_worksheet*> sheets_;
    std::uint32_t row_ = 0;      // the sheet's last row written
    std::uint64_t record_ = 0;   // the table's record, from 1
    bool tableOpen_ = false;     // between BeginTable and EndTable
    std::vector<std::string> cuts_;
    std::uint64_t tableCuts_ = 0;
    std::string text_;           // a cell's text, ended by a zero byte

    std::vector<std::string> sheetNames_;
    TXlsxSheetNames names_;
    std::uint64_t cutTexts_ = 0;
};

// The workbook's row of the output formats (OutputFormats.cpp), in its
// fields' order:
//   {"xlsx", ".xlsx", kXlsxOptions, false, XlsxReady, XlsxOpen, MakeXlsxSink, XlsxCharset}
// A workbook is no stream: it takes no standard output and no device as such
// (a device gets the finished workbook's bytes). Of the csv layout's options
// it takes --binary (TFormatOptions::Csv.Binary).
inline constexpr std::string_view kXlsxOptions[] = {"--binary"};
std::string XlsxReady(TFormatOptions& options);
void XlsxOpen(const TFormatOptions& options, TOpenOptions& open);
std::unique_ptr<TRecordSink> MakeXlsxSink(const TSinkRequest& request);
const std::string* XlsxCharset(const TFormatOptions& options);

} // namespace dorvek

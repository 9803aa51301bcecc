#include "XlsxSink.h"

#include "DisplayName.h"
#include "engine/Exceptions.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/resource.h>
#include <unistd.h>

namespace dorvek {

namespace {

constexpr const char* kMoneyFormat = "#,##0.00";
const std::string kXlsxCharset = "UTF-8";
// Excel's widest column.
constexpr double kMaxWidth = 255;
// Money down to -999,999,999.99 fits: a formatted number that does not fit
// its column shows as "####".
constexpr double kMoneyWidth = 15;
// Excel holds 15 significant digits.
constexpr int kExcelDigits = 15;
// Files the program keeps open beside the sheets' files.
constexpr rlim_t kOtherFiles = 64;
// A zip file or member beyond 4 GB needs the ZIP64 extensions.
constexpr long long kZip32Limit = 0xFFFFFFFFll - (1ll << 24);

[[noreturn]] void RaiseLibraryError(const std::string& what, lxw_error error, int systemError) {
    if (systemError != 0) RaiseInOutError(systemError);
    throw Exception(what + ": " + lxw_strerror(error));
}

void Check(lxw_error error) {
    if (error != LXW_NO_ERROR) RaiseLibraryError("Excel çalışma kitabına yazılamadı", error, 0);
}

// The digits from the first to the last that is not 0: those a double must hold.
int SignificantDigits(std::string_view decimal) {
    int first = -1, last = -1, at = 0;
    for (char c : decimal) {
        if (c < '0' || c > '9') continue;
        if (c != '0') {
            if (first < 0) first = at;
            last = at;
        }
        ++at;
    }
    return first < 0 ? 0 : last - first + 1;
}

// Each sheet keeps a file of its rows open until the workbook is written: the
// process may need more files than its soft limit allows.
void MakeRoomForFiles(std::size_t sheets) {
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    const rlim_t needed = static_cast<rlim_t>(sheets) + kOtherFiles;
    if (limit.rlim_cur >= needed || limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = std::min(limit.rlim_max, std::max(needed, limit.rlim_cur * 2));
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

} // namespace

void ApplyXlsxOpenOptions(TOpenOptions& open) { open.TargetCharset = kXlsxCharset; }

struct TXlsxSink::TColumn {
    const TField* field;
    TValueVisit<TCellWriter> visit;
    lxw_format* format; // of its numbers: money, date, time, timestamp
    std::uint16_t index;
    double width;
};

// The cells of one column's values.
struct TXlsxSink::TCellWriter {
    TXlsxSink& sink;
    const TColumn* column = nullptr;

    void Number(double value, lxw_format* format) {
        Check(worksheet_write_number(sink.sheet_, sink.row_, column->index, value, format));
    }
    void Null() {}
    void Integer(std::int64_t value) { Number(static_cast<double>(value), nullptr); }
    void Boolean(bool value) { Check(worksheet_write_boolean(sink.sheet_, sink.row_, column->index, value, nullptr)); }
    void Float(double value) {
        if (std::isfinite(value)) return Number(value, column->format);
        char text[kMaxShortCsvText];
        sink.WriteString(column->index, std::string_view(text, WriteCsvFloat(text, value) - text));
    }
    void Decimal(std::string_view exact) {
        double value = 0;
        if (SignificantDigits(exact) <= kExcelDigits) {
            const auto [end, error] = std::from_chars(exact.data(), exact.data() + exact.size(), value);
            if (error == std::errc() && end == exact.data() + exact.size()) return Number(value, nullptr);
        }
        sink.WriteString(column->index, exact);
    }
    void Date(std::int32_t day) {
        if (day >= kXlsxFirstDay) return Number(XlsxSerial(day, 0), column->format);
        char text[kMaxShortCsvText];
        sink.WriteString(column->index, std::string_view(text, WriteCsvDate(text, day) - text));
    }
    void Time(std::int32_t ms) { Number(XlsxSerial(693594, ms), column->format); }
    void Timestamp(std::int32_t day, std::int32_t ms) {
        if (day >= kXlsxFirstDay) return Number(XlsxSerial(day, ms), column->format);
        char text[kMaxShortCsvText];
        sink.WriteString(column->index, std::string_view(text, WriteCsvTimestamp(text, day, ms) - text));
    }
    void Text(std::string_view text) { sink.WriteText(*column, text); }
    // A bytes field is always hexadecimal, as in the csv layout.
    void Bytes(std::string_view bytes, TFieldType type) {
        if (type == ftBytes || type == ftVarBytes) return sink.WriteBinary(*column, bytes, TBinaryText::Hex);
        sink.WriteBinary(*column, bytes, sink.options_.Binary);
    }
};

TXlsxSink::TXlsxSink(std::string fileName, const TFormatSettings& settings, TXlsxOptions options)
    : fileName_(std::move(fileName)), options_(options), dateFormats_(XlsxDateFormats(settings)) {
    if (const char* folder = std::getenv("TMPDIR"); folder && *folder) temporaryFolder_ = folder;
}

TXlsxSink::~TXlsxSink() { Abort(); }

void TXlsxSink::BeginRun() {
    Abort();
    // The library writes the workbook by name: a temporary file with one.
    target_.emplace(fileName_, TTemporaryFile::Named);
    target_->Open(out_);
    if (target_->InPlace() || target_->TemporaryName().empty()) {
        // A device or a FIFO cannot take a zip file, which is written with
        // seeks, and a temporary file without a name cannot be opened by the
        // library: the workbook is made in a file of ours and copied there.
        std::string name = (std::filesystem::temp_directory_path() / "dorvek-xlsx-XXXXXX").string();
        const int fd = ::mkstemp(name.data());
        if (fd < 0) RaiseInOutError(errno);
        ::close(fd);
        ownTemporary_ = name;
        workbookFile_ = name;
    } else {
        workbookFile_ = target_->TemporaryName();
    }
    lxw_workbook_options options {};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = temporaryFolder_.empty() ? nullptr : temporaryFolder_.data();
    workbook_ = workbook_new_opt(workbookFile_.c_str(), &options);
    if (!workbook_) throw Exception("Excel çalışma kitabı başlatılamadı: " + DisplayName(fileName_));
    bold_ = workbook_add_format(workbook_);
    format_set_bold(bold_);
    const auto numberFormat = [&](const std::string& code) {
        lxw_format* format = workbook_add_format(workbook_);
        format_set_num_format(format, code.c_str());
        return format;
    };
    date_ = numberFormat(dateFormats_.Date);
    time_ = numberFormat(dateFormats_.Time);
    timestamp_ = numberFormat(dateFormats_.Timestamp);
    money_ = numberFormat(kMoneyFormat);
}

void TXlsxSink::BeginTable(const TSinkTable& table) {
    if (!workbook_) throw Exception("Excel çalışma kitabı başlatılmadı");
    RefuseUnfinishedTable();
    tableOpen_ = true;
    table_ = table;
    record_ = 0;
    part_ = 1;
    cuts_.clear();
    tableCuts_ = 0;
    columns_.clear();
    const int count = std::min(table.Data->FieldCount(), static_cast<int>(LXW_COL_MAX));
    for (int i = 0; i < count; ++i) {
        const TField* field = table.Data->Fields(i);
        double width = field->DisplayWidth();
        lxw_format* format = nullptr;
        switch (field->DataType()) {
        case ftCurrency:
            format = money_;
            width = std::max(width, kMoneyWidth);
            break;
        case ftDate:
            format = date_;
            width = std::max(width, dateFormats_.DateWidth + 1.0);
            break;
        case ftTime:
            format = time_;
            width = std::max(width, dateFormats_.TimeWidth + 1.0);
            break;
        case ftDateTime:
            format = timestamp_;
            width = std::max(width, dateFormats_.TimestampWidth + 1.0);
            break;
        default:
            break;
        }
        columns_.push_back({field, ValueVisitor<TCellWriter>(field->DataType()), format,
                            static_cast<std::uint16_t>(i), std::min(width, kMaxWidth)});
    }
    firstSheet_ = names_.Add(table.Name);
    AddSheet(firstSheet_);
}

void TXlsxSink::AddSheet(const std::string& name) {
    MakeRoomForFiles(sheets_.size() + 1);
    errno = 0;
    sheet_ = workbook_add_worksheet(workbook_, name.c_str());
    if (!sheet_) {
        const int error = errno;
        throw EInOutError("Excel sayfası oluşturulamadı: " + DisplayName(name) + ": " +
                              InOutErrorMessage(error != 0 ? error : EIO),
                          error != 0 ? error : EIO);
    }
    sheets_.push_back(sheet_);
    sheetNames_.push_back(name);
    row_ = 0;
    for (const TColumn& c : columns_) {
        Check(worksheet_set_column(sheet_, c.index, c.index, c.width, nullptr));
        text_.clear();
        AppendXlsxCellText(text_, c.field->FieldName());
        WriteString(c.index, text_, bold_);
    }
    worksheet_freeze_panes(sheet_, 1, 0);
}

void TXlsxSink::Record() {
    if (row_ + 1 >= kXlsxSheetRows) {
        FinishSheet();
        AddSheet(names_.AddPart(firstSheet_, ++part_));
    }
    ++row_;
    ++record_;
    TCellWriter cells{*this};
    for (const TColumn& c : columns_) {
        cells.column = &c;
        c.visit(*c.field, cells);
    }
    // A full disk shows in the sheet's file long before the workbook is written.
    if ((row_ & 0xFFFF) == 0) CheckSheetFile();
}

void TXlsxSink::FinishSheet() {
    if (!columns_.empty())
        Check(worksheet_autofilter(sheet_, 0, 0, row_, static_cast<lxw_col_t>(columns_.size() - 1)));
    CheckSheetFile();
}

// The library does not look at its writes into a sheet's file.
void TXlsxSink::CheckSheetFile() {
    std::FILE* file = sheet_ ? sheet_->optimize_tmpfile : nullptr;
    if (!file) return;
    errno = 0;
    if (std::fflush(file) != 0 || std::ferror(file)) RaiseInOutError(errno != 0 ? errno : EIO);
}

void TXlsxSink::EndTable(TTableNotes& notes) {
    FinishSheet();
    tableOpen_ = false;
    for (std::string& cut : cuts_) notes.Warnings.push_back(std::move(cut));
    cuts_.clear();
    notes.CutTexts += tableCuts_;
    columns_.clear();
    sheet_ = nullptr;
}

void TXlsxSink::WriteString(std::uint16_t column, std::string_view text, lxw_format* format) {
    if (text.empty()) return;
    if (text.data() != text_.data()) text_.assign(text);
    Check(worksheet_write_string(sheet_, row_, column, text_.c_str(), format));
}

void TXlsxSink::WriteText(const TColumn& column, std::string_view text) {
    text_.clear();
    if (const std::size_t characters = AppendXlsxCellText(text_, text)) NoteCut(column, characters);
    WriteString(column.index, text_);
}

void TXlsxSink::WriteBinary(const TColumn& column, std::string_view bytes, TBinaryText how) {
    if (how == TBinaryText::Omit) return;
    const bool hex = how == TBinaryText::Hex;
    const std::size_t length = hex ? bytes.size() * 2 : (bytes.size() + 2) / 3 * 4;
    // Only what the cell can hold is encoded, and one character more to cut.
    const std::size_t room = hex ? kXlsxTextLimit / 2 + 1 : (kXlsxTextLimit / 4 + 1) * 3;
    text_.clear();
    if (hex) AppendHex(text_, bytes.substr(0, room));
    else AppendBase64(text_, bytes.substr(0, room));
    if (length > kXlsxTextLimit) {
        text_.resize(kXlsxTextLimit);
        NoteCut(column, length);
    }
    WriteString(column.index, text_);
}

void TXlsxSink::NoteCut(const TColumn& column, std::size_t characters) {
    ++tableCuts_;
    ++cutTexts_;
    cuts_.push_back("Uyarı: " + DisplayName(table_.SourcePath) + ": " + DisplayName(column.field->FieldName()) +
                    " alanı, kayıt " + std::to_string(record_) + ": " + std::to_string(characters) +
                    " karakterlik metin Excel'in " + std::to_string(kXlsxTextLimit) +
                    " karakter sınırında kesildi (csv biçimi metnin tamamını yazar).");
}

// A sheet cannot be taken out of a workbook again: after a table that broke
// off, its records so far would pass for all of them.
void TXlsxSink::RefuseUnfinishedTable() const {
    if (tableOpen_)
        throw Exception("Excel çalışma kitabı tamamlanamaz: " + DisplayName(table_.SourcePath) +
                        " tablosunun sayfası yarım kaldı");
}

void TXlsxSink::EndRun() {
    if (!workbook_) throw Exception("Excel çalışma kitabı başlatılmadı");
    RefuseUnfinishedTable();
    long long total = 0;
    for (lxw_worksheet* sheet : sheets_) {
        sheet_ = sheet;
        CheckSheetFile();
        if (sheet->optimize_tmpfile) total += std::max(0L, std::ftell(sheet->optimize_tmpfile));
    }
    sheet_ = nullptr;
    // Each sheet's file is at most as large as all of them together.
    if (total > kZip32Limit) workbook_->options.use_zip64 = LXW_TRUE;
    errno = 0;
    const lxw_error error = workbook_close(workbook_); // frees the workbook, whatever it returns
    const int systemError = errno;
    workbook_ = nullptr;
    sheets_.clear();
    if (error != LXW_NO_ERROR)
        RaiseLibraryError("Excel çalışma kitabı yazılamadı: " + DisplayName(fileName_), error, systemError);
    if (!ownTemporary_.empty()) {
        const int in = ::open(ownTemporary_.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) RaiseInOutError(errno);
        std::vector<char> buffer(1 << 20);
        for (;;) {
            const ssize_t n = ::read(in, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                const int readError = errno;
                ::close(in);
                RaiseInOutError(readError);
            }
            if (n == 0) break;
            try {
                out_.Write(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
            } catch (...) {
                ::close(in);
                throw;
            }
        }
        ::close(in);
    }
    target_->Commit(out_);
    target_.reset();
    Release();
}

std::string TXlsxSink::PendingFile() const {
    if (!ownTemporary_.empty()) return ownTemporary_;
    return target_ ? target_->TemporaryName() : std::string();
}

void TXlsxSink::Release() noexcept {
    if (workbook_) {
        // Freeing a workbook leaves the sheets' files open.
        for (lxw_worksheet* sheet : sheets_) {
            if (sheet->optimize_tmpfile) std::fclose(sheet->optimize_tmpfile);
            sheet->optimize_tmpfile = nullptr;
            sheet->file = nullptr;
        }
        lxw_workbook_free(workbook_);
        workbook_ = nullptr;
    }
    sheets_.clear();
    sheet_ = nullptr;
    columns_.clear();
    tableOpen_ = false;
    if (!ownTemporary_.empty()) ::unlink(ownTemporary_.c_str());
    ownTemporary_.clear();
}

void TXlsxSink::Abort() noexcept {
    Release();
    if (target_) target_->Discard();
    target_.reset();
}

std::string XlsxReady(TFormatOptions&) { return {}; }

void XlsxOpen(const TFormatOptions&, TOpenOptions& open) { ApplyXlsxOpenOptions(open); }

std::unique_ptr<TRecordSink> MakeXlsxSink(const TSinkRequest& request) {
    if (request.File.empty()) throw Exception("Excel çalışma kitabı standart çıktıya yazılamaz: bir zip dosyasıdır");
    return std::make_unique<TXlsxSink>(request.File, request.Settings, TXlsxOptions{request.Options.Csv.Binary});
}

const std::string* XlsxCharset(const TFormatOptions&) { return &kXlsxCharset; }

} // namespace dorvek

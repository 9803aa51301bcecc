#include "OutputFormats.h"

#include "JsonlSink.h"
#include "PaddedLayout.h"
#include "SqlSink.h"
#include "SqliteSink.h"
#include "TextStreamSink.h"
#include "XlsxSink.h"
#include "TextTarget.h"

#include <unistd.h>

namespace dorvek {

namespace {

// The DOS code page of the C locale, for tables that record none.
constexpr int kFixedOemCodePage = 437;

// The text formats: a line layout written through a text writer into a file
// that appears whole, or into standard output.
class TTextSink final : public TRecordSink {
public:
    // make: the format's layout, for the sink and for each worker that lays
    // out a part of a table.
    TTextSink(TLineSink::TLayoutMaker make, std::unique_ptr<TTextTarget> target, TFlush flush)
        : layout_(make()), target_(std::move(target)), lines_(*layout_, out_, target_.get(), flush) {
        lines_.SetLayoutMaker(std::move(make));
    }
    void BeginRun() override { lines_.BeginRun(); }
    void BeginTable(const TSinkTable& table) override { lines_.BeginTable(table); }
    void Record() override { lines_.Record(); }
    void EndTable(TTableNotes& notes) override { lines_.EndTable(notes); }
    void EndRun() override { lines_.EndRun(); }
    void Abort() noexcept override { lines_.Abort(); }
    std::string PendingFile() const override { return lines_.PendingFile(); }
    std::unique_ptr<TPartWriter> PartWriter() const override { return lines_.PartWriter(); }
    void AppendPart(std::string_view lines) override { lines_.AppendPart(lines); }

private:
    std::unique_ptr<TLineLayout> layout_;
    std::unique_ptr<TTextTarget> target_;
    TTextWriter out_;
    TLineSink lines_;
};

std::unique_ptr<TTextTarget> TextTarget(const TSinkRequest& request) {
    if (request.File.empty()) return std::make_unique<TDescriptorTarget>(STDOUT_FILENO);
    return std::make_unique<TWholeFileTarget>(request.File);
}

// The padded layout: the locale's settings and code pages, as the window.
std::string PaddedReady(TFormatOptions&) { return {}; }
void PaddedOpen(const TFormatOptions&, TOpenOptions&) {}
std::unique_ptr<TRecordSink> PaddedSink(const TSinkRequest& r) {
    const TFormatSettings& settings = r.Settings;
    return std::make_unique<TTextSink>([&settings] { return std::make_unique<TPaddedLayout>(settings); },
                                       TextTarget(r), r.Flush);
}
const std::string* NoCharset(const TFormatOptions&) { return nullptr; }

// Why the csv options cannot be used as they are; empty when they can.
std::string CsvFault(const TCsvOptions& csv) {
    switch (CheckCsvOptions(csv)) {
    case TCsvOptionsFault::None: return {};
    case TCsvOptionsFault::UnknownEncoding:
        return "bilinmeyen kodlama: " + csv.Encoding + " (iconv --list bilinen adları gösterir).";
    case TCsvOptionsFault::EncodingNotAscii:
        return csv.Encoding + " kodlaması kullanılamaz: ayırıcı, tırnak ve rakamlar onda tek baytlık ASCII "
                              "karakterleri değil.";
    case TCsvOptionsFault::EncodingStateful:
        return csv.Encoding + " kodlaması kullanılamaz: bir karakterin baytları öncekilere göre değişiyor "
                              "(ISO-2022, UTF-7, HZ gibi kaydırma durumlu bir kodlama).";
    case TCsvOptionsFault::BomNeedsUtf8: return "--bom yalnızca UTF-8 kodlamasıyla kullanılabilir.";
    case TCsvOptionsFault::BadDelimiter:
        return "--delimiter çift tırnak, CR, LF ya da ASCII dışında bir karakter olamaz.";
    case TCsvOptionsFault::BadEol: return "--eol için crlf ya da lf gerekli.";
    case TCsvOptionsFault::NullTextNeedsQuotes:
        return "--null metni ayırıcıyı, çift tırnağı, CR ya da LF karakterini içeremez: tırnaksız yazılır.";
    case TCsvOptionsFault::CommaIsDelimiter:
        return "--decimal-comma virgülü ondalık ayırıcı yapar: hücre ayırıcısı için --delimiter ile başka bir "
               "karakter verin (; ya da tab).";
    }
    return "--format csv seçenekleri kullanılamıyor.";
}

// The csv layout's options must fit together, and the null text goes into
// the output encoding, as every cell does.
std::string CsvReady(TFormatOptions& options) {
    TCsvOptions& csv = options.Csv;
    if (options.Binary) csv.Binary = *options.Binary;
    if (std::string fault = CsvFault(csv); !fault.empty()) return fault;
    TCodePageConverter toOutput(kCodePageUtf8, csv.Encoding);
    std::string nullText = toOutput.Convert(csv.NullText);
    if (toOutput.Counts().Undefined != 0) return "--null metni geçerli bir UTF-8 metni değil.";
    if (toOutput.Counts().Unmappable != 0) return "--null metni " + csv.Encoding + " kodlamasında yazılamıyor.";
    csv.NullText = std::move(nullText);
    // A double-byte encoding may give it a byte that looks like the delimiter.
    return CsvFault(csv);
}

// The standard csv layout: names and text in the output encoding, and a table
// that records no code page read as DOS code page 437 whatever the locale, so
// that the bytes are the same on every machine.
void CsvOpen(const TFormatOptions& options, TOpenOptions& open) {
    open.TargetCharset = options.Csv.Encoding;
    open.LocaleOemCodePage = kFixedOemCodePage;
}
std::unique_ptr<TRecordSink> CsvSink(const TSinkRequest& r) {
    const TCsvOptions options = r.Options.Csv;
    return std::make_unique<TTextSink>([options] { return std::make_unique<TCsvLayout>(options); },
                                       TextTarget(r), r.Flush);
}
const std::string* CsvCharset(const TFormatOptions& options) { return &options.Csv.Encoding; }

constexpr std::string_view kCsvOptions[] = {"--encoding", "--bom",  "--delimiter", "--eol",
                                            "--no-header", "--null", "--binary", "--decimal-comma"};

// The formats whose names and text are UTF-8 whatever the table's code page:
// a table that records none is read as DOS code page 437, as for csv.
const std::string kUtf8 = "UTF-8";
const std::string* Utf8Charset(const TFormatOptions&) { return &kUtf8; }
void Utf8StreamOpen(const TFormatOptions&, TOpenOptions& open) { OpenForUtf8Stream(open); }

// The SQLite database: every table of the run in one database file.
constexpr std::string_view kSqliteOptions[] = {"--append"};
std::string SqliteReady(TFormatOptions&) { return {}; }
void SqliteOpen(const TFormatOptions&, TOpenOptions& open) { ApplySqliteEncoding(open); }
std::unique_ptr<TRecordSink> SqliteSink(const TSinkRequest& r) {
    return std::make_unique<TSqliteSink>(r.File, r.Options.Append ? TSqliteMode::Append : TSqliteMode::Create);
}

// The workbook's binary values are written as in csv mode by default.
std::string WorkbookReady(TFormatOptions& options) {
    options.Csv.Binary = options.Binary.value_or(TBinaryText::Hex);
    return XlsxReady(options);
}

// SQL dumps for a server's own client.
constexpr std::string_view kSqlOptions[] = {"--dialect", "--drop", "--data-only"};
std::string SqlReady(TFormatOptions& options) {
    if (!options.DialectGiven) return "--format sql için --dialect gerekli: postgresql, mysql ya da sqlite.";
    if (CheckSqlOptions(options.Sql) == TSqlOptionsFault::DropWithDataOnly)
        return "--drop ve --data-only birlikte verilemez: tanımsız bir dökümde silinecek tablo yok.";
    return {};
}
std::unique_ptr<TRecordSink> SqlSinkOf(const TSinkRequest& r) {
    return std::make_unique<TSqlSink>(TextTarget(r), r.Options.Sql);
}

// JSON Lines: binary values in base64 unless --binary says otherwise.
constexpr std::string_view kJsonlOptions[] = {"--binary"};
std::string JsonlReady(TFormatOptions& options) {
    options.Jsonl.Binary = options.Binary.value_or(TBinaryText::Base64);
    return {};
}
std::unique_ptr<TRecordSink> JsonlSinkOf(const TSinkRequest& r) {
    return std::make_unique<TJsonlSink>(TextTarget(r), r.Options.Jsonl);
}

const TOutputFormat kFormats[] = {
    {"padded", ".Csv", {}, true, PaddedReady, PaddedOpen, PaddedSink, NoCharset, false, false},
    {"csv", ".csv", kCsvOptions, true, CsvReady, CsvOpen, CsvSink, CsvCharset, false, false},
    {"sqlite", ".sqlite", kSqliteOptions, false, SqliteReady, SqliteOpen, SqliteSink, Utf8Charset, true, true},
    {"xlsx", ".xlsx", kXlsxOptions, false, WorkbookReady, XlsxOpen, MakeXlsxSink, XlsxCharset, true, false},
    {"sql", ".sql", kSqlOptions, true, SqlReady, Utf8StreamOpen, SqlSinkOf, Utf8Charset, true, false},
    {"jsonl", ".jsonl", kJsonlOptions, true, JsonlReady, Utf8StreamOpen, JsonlSinkOf, Utf8Charset, false, false},
};

// What stands for an undefined byte in the encoding: the replacement
// character where the encoding has it.
std::string ReplacementCharacter(const std::string& encoding) {
    return TCodePageConverter(kCodePageUtf8, encoding).Convert("\xEF\xBF\xBD") == "?" ? "\"?\"" : "U+FFFD";
}

} // namespace

std::span<const TOutputFormat> OutputFormats() { return kFormats; }

const TOutputFormat* FindOutputFormat(std::string_view name) {
    for (const TOutputFormat& format : kFormats)
        if (format.Name == name) return &format;
    return nullptr;
}

const TOutputFormat& PaddedFormat() { return kFormats[0]; }

std::string ReplacementWarning(const TOutputFormat& format, const TFormatOptions& options,
                               const TConversionCounts& counts, const std::string& shownSource) {
    const std::string* charset = format.Charset(options);
    if (charset == nullptr || !counts.Any()) return {};
    const std::string& encoding = *charset;
    std::string text = "Uyarı: " + shownSource + ": ";
    if (counts.Undefined != 0)
        text += "tablonun kod sayfasında tanımsız " + std::to_string(counts.Undefined) + " bayt yerine " +
                ReplacementCharacter(encoding) + " yazıldı";
    if (counts.Undefined != 0 && counts.Unmappable != 0) text += "; ";
    if (counts.Unmappable != 0)
        text += encoding + " kodlamasında bulunmayan " + std::to_string(counts.Unmappable) +
                " karakter yerine \"?\" yazıldı";
    return text + ".";
}

} // namespace dorvek

// libFuzzer target: whole export runs of a table from memory, in the padded
// layout with fuzzed format settings or in the csv layout with fuzzed options,
// written to /dev/null through the text writer, and through the SQLite sink
// into a database in memory. The input's shape is in
// ExportInput.h. Failures must come as the program's exceptions, never as a
// crash, a hang, a read out of bounds or another exception.
#include "ExportInput.h"
#include "engine/ByteSource.h"
#include "engine/Exceptions.h"
#include "engine/Table.h"
#include "export/CsvLayout.h"
#include "export/ExportRun.h"
#include "export/PaddedLayout.h"
#include "export/SqliteSink.h"

#include <sqlite3.h>

#include <fcntl.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace dorvek;
using namespace dorvek::fuzz;

struct TQuietGauge final : TCustomGauge {};

struct TRun {
    bool Csv = false;
    TFormatSettings Settings;
    TCsvOptions CsvOptions;
    int SourceCodePage = 0;
};

TRun ReadRun(std::string_view bytes) {
    TSettingsReader in(bytes);
    TRun run;
    std::uint8_t mode = 0, target = 0, source = 0, delimiter = ',';
    in.Byte(mode);
    in.Byte(target);
    in.Byte(source);
    in.Byte(delimiter);
    run.Csv = mode & 1;
    run.SourceCodePage = kSources[source % kSources.size()];
    if (run.Csv) {
        TCsvOptions& o = run.CsvOptions;
        const TBinaryText binary[] = {TBinaryText::Hex, TBinaryText::Base64, TBinaryText::Omit, TBinaryText::Hex};
        o.Binary = binary[(mode >> 1) & 3];
        o.Eol = (mode & 8) ? "\n" : "\r\n";
        o.Bom = mode & 16;
        o.Header = !(mode & 32);
        o.Encoding = kEncodings[target % kEncodings.size()];
        o.Delimiter = static_cast<char>(delimiter);
        in.Text(o.NullText);
        return run;
    }
    TFormatSettings& s = run.Settings;
    s.CodePage = kTargets[target % kTargets.size()];
    for (std::string* text : {&s.DecimalSeparator, &s.DateSeparator, &s.TimeSeparator, &s.ShortDateFormat,
                              &s.LongDateFormat, &s.ShortTimeFormat, &s.LongTimeFormat, &s.TimeAMString,
                              &s.TimePMString})
        if (!in.Text(*text)) return run;
    for (auto* names : {&s.ShortMonthNames, &s.LongMonthNames})
        for (std::string& name : *names)
            if (!in.Text(name)) return run;
    for (auto* names : {&s.ShortDayNames, &s.LongDayNames})
        for (std::string& name : *names)
            if (!in.Text(name)) return run;
    return run;
}

int NullOutput() {
    static const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (fd < 0) __builtin_trap();
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t settingsSize = std::min<std::size_t>(data[0] | data[1] << 8, size - 2);
    const TRun run = ReadRun(input.substr(2, settingsSize));
    if (run.Csv && CheckCsvOptions(run.CsvOptions) != TCsvOptionsFault::None) return 0;

    TTable table;
    table.Options.LocaleAnsiCodePage = 1252;
    table.Options.LocaleOemCodePage = 437;
    table.Options.SourceCodePage = run.SourceCodePage;
    table.Options.Passwords = std::vector<std::string>{"fuzz"};
    table.Options.PasswordPrompt = TPasswordPrompt();
    if (run.Csv)
        table.Options.TargetCharset = run.CsvOptions.Encoding;
    else
        table.Options.TargetCodePage = run.Settings.CodePage;
    try {
        table.Open(std::make_unique<TMemorySource>(input.substr(2 + settingsSize)), "fuzz.db");
    } catch (const Exception&) {
        return 0;
    }

    std::unique_ptr<TLineLayout> layout;
    if (run.Csv)
        layout = std::make_unique<TCsvLayout>(run.CsvOptions);
    else
        layout = std::make_unique<TPaddedLayout>(run.Settings);
    TQuietGauge bar;
    TTextWriter out;
    try {
        out.Attach(NullOutput());
        table.First();
        // An open table always knows how many records to expect.
        if (table.RecordCount() < 0) __builtin_trap();
        bar.SetMaxValue(table.RecordCount());
        WriteTable(table, *layout, out, bar);
        out.Close();
        if (table.RecNo() > bar.MaxValue() && table.CountWarning().empty()) __builtin_trap();
    } catch (const Exception&) {
    }

    // The SQLite sink (mode bit 6): the table opened again as that output
    // opens it, into a database in memory that must hold every record taken.
    if (settingsSize > 0 && (data[2] & 64)) {
        TTable lite;
        lite.Options = table.Options;
        ApplySqliteEncoding(lite.Options);
        try {
            lite.Open(std::make_unique<TMemorySource>(input.substr(2 + settingsSize)), "fuzz.db");
        } catch (const Exception&) {
            return 0;
        }
        TSqliteSink sink({}, TSqliteMode::Memory);
        TQuietGauge liteBar;
        TTableNotes notes;
        try {
            sink.BeginRun();
            WriteTable(TSinkTable{"fuzz", "fuzz.db", &lite}, sink, liteBar, notes);
            sink.EndRun();
        } catch (const Exception&) {
            sink.Abort();
            return 0;
        }
        sqlite3_stmt* count = nullptr;
        if (sqlite3_prepare_v2(sink.Database(), "SELECT count(*) FROM fuzz", -1, &count, nullptr) != SQLITE_OK ||
            sqlite3_step(count) != SQLITE_ROW ||
            static_cast<std::uint64_t>(sqlite3_column_int64(count, 0)) != notes.Records)
            __builtin_trap();
        sqlite3_finalize(count);
    }
    return 0;
}

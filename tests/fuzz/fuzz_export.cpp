// libFuzzer target: whole export runs of a table from memory, in the padded
// layout with fuzzed format settings or in the csv layout with fuzzed options,
// through the text writer (padded: to /dev/null), through the SQLite sink
// into a database in memory, and through the SQL dump (SQLite's dialect, run
// by SQLite) and JSON Lines sinks. The input's shape is in
// ExportInput.h. Failures must come as the program's exceptions, never as a
// crash, a hang, a read out of bounds or another exception.
//
// The fast texts are checked against their references, and a mismatch aborts:
// the short way of each date pattern of the settings against the general
// interpreter, and the shortest float text against std::to_chars, for the
// table's values and for values taken from the input's bytes. The csv output
// of a run that completed is read back as RFC 4180: one record per line, one
// cell per column.
#include "ExportInput.h"
#include "engine/ByteSource.h"
#include "engine/Exceptions.h"
#include "engine/Table.h"
#include "export/CsvLayout.h"
#include "export/DatePattern.h"
#include "export/ExportRun.h"
#include "export/FloatText.h"
#include "export/PaddedLayout.h"
#include "export/JsonlSink.h"
#include "export/SqlSink.h"
#include "export/SqliteSink.h"
#include "export/TextStreamSink.h"
#include "tests/support/CsvReader.h"
#include "tests/support/JsonCheck.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

// A file in memory for the csv output, emptied for each run.
int CsvOutput() {
    static const int fd = ::memfd_create("fuzz_export", MFD_CLOEXEC);
    if (fd < 0) __builtin_trap();
    return fd;
}

void Empty(int fd) {
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) __builtin_trap();
}

std::string Written(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) __builtin_trap();
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    if (::pread(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) __builtin_trap();
    return bytes;
}

// Doubles of every kind: the input's bytes taken eight at a time, as they are
// and as day numbers with a time of day within the calendar's range.
void ValuesOfBytes(std::string_view bytes, std::vector<double>& floats, std::vector<double>& moments) {
    for (std::size_t at = 0; at + 8 <= bytes.size() && floats.size() < 256; at += 8) {
        double d;
        std::memcpy(&d, bytes.data() + at, 8);
        floats.push_back(d);
        std::uint64_t u;
        std::memcpy(&u, bytes.data() + at, 8);
        // Days from one before 1 January 1 to one after 31 December 9999.
        const double day = static_cast<double>(static_cast<std::int64_t>(u % 3652062)) - 693594;
        const double time = static_cast<double>(u >> 40) / 16777216.0;
        moments.push_back(day + (day < 0 ? -time : time));
        moments.push_back(day); // midnight
    }
    for (double edge : {-693593.0, 2958465.999999, 0.0, 0.5, -0.5, -1.25, 36525.999994})
        moments.push_back(edge);
}

// The table's floats and moments, as the layouts read them.
void ValuesOfTable(dorvek::TTable& table, std::vector<double>& floats, std::vector<double>& moments) {
    try {
        std::size_t records = 0;
        for (table.First(); !table.Eof() && records < 256; table.Next(), ++records)
            for (int i = 0; i < table.FieldCount(); ++i) {
                const TField* f = table.Fields(i);
                if (f->IsNull()) continue;
                switch (f->DataType()) {
                case ftFloat: case ftCurrency: floats.push_back(f->AsFloat()); break;
                case ftDate: case ftTime: case ftDateTime: moments.push_back(f->AsDateTime()); break;
                default: break;
                }
            }
    } catch (const Exception&) {
    }
}

void CheckShortestFloats(const std::vector<double>& floats) {
    for (double v : floats) {
        char fast[kMaxShortestFloatText], reference[kMaxShortestFloatText];
        const char* end = WriteShortestFloat(fast, v);
        const auto [referenceEnd, error] = std::to_chars(reference, reference + sizeof reference, v);
        if (error != std::errc() ||
            std::string_view(fast, end - fast) != std::string_view(reference, referenceEnd - reference))
            __builtin_trap();
    }
}

// The pattern's short way (where it takes it) against the general interpreter.
void CheckDatePattern(const TDatePattern& pattern, const std::vector<double>& moments) {
    for (double v : moments) {
        char fast[kMaxDateText], general[kMaxDateText];
        const char* fastEnd = pattern.Write(fast, v);
        const char* generalEnd = pattern.WriteGeneral(general, v);
        if (std::string_view(fast, fastEnd - fast) != std::string_view(general, generalEnd - general))
            __builtin_trap();
    }
}

// Every pattern of the settings and the one of timestamps.
void CheckDatePatterns(const TFormatSettings& s, const std::vector<double>& moments) {
    for (const std::string* pattern : {&s.ShortDateFormat, &s.LongDateFormat, &s.ShortTimeFormat, &s.LongTimeFormat})
        CheckDatePattern(TDatePattern(*pattern, s), moments);
    CheckDatePattern(TDatePattern("c", s), moments);
}

// The csv output of a whole run read back: a byte-order mark where asked
// for, then the header line where asked for and one line per record, each of
// one cell per column (a table without columns writes empty lines: one cell).
void CheckCsvOutput(std::string_view text, const TCsvOptions& o, std::size_t columns, std::uint64_t records) {
    if (o.Bom) {
        if (text.substr(0, 3) != "\xEF\xBB\xBF") __builtin_trap();
        text.remove_prefix(3);
    }
    std::uint64_t lines = 0;
    const std::size_t cells = std::max<std::size_t>(columns, 1);
    const bool read = dorvek::test::ReadCsv(text, o.Delimiter, o.Eol, [&](const std::vector<std::string>& line) {
        if (line.size() != cells) __builtin_trap();
        ++lines;
    });
    if (!read || lines != records + (o.Header ? 1 : 0)) __builtin_trap();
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
    bool whole = false;
    try {
        if (run.Csv) Empty(CsvOutput());
        out.Attach(run.Csv ? CsvOutput() : NullOutput());
        table.First();
        // An open table always knows how many records to expect.
        if (table.RecordCount() < 0) __builtin_trap();
        bar.SetMaxValue(table.RecordCount());
        WriteTable(table, *layout, out, bar);
        out.Close();
        whole = true;
        if (table.RecNo() > bar.MaxValue() && table.CountWarning().empty()) __builtin_trap();
    } catch (const Exception&) {
    }

    if (run.Csv && whole) {
        // The walk that wrote every line goes through again.
        std::uint64_t records = 0;
        for (table.First(); !table.Eof(); table.Next()) ++records;
        CheckCsvOutput(Written(CsvOutput()), run.CsvOptions, static_cast<std::size_t>(table.FieldCount()),
                       records);
    }
    std::vector<double> floats, moments;
    ValuesOfBytes(input.substr(2 + settingsSize), floats, moments);
    ValuesOfTable(table, floats, moments);
    CheckShortestFloats(floats);
    CheckDatePatterns(run.Csv ? TFormatSettings() : run.Settings, moments);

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

    // The text streams (mode bit 7): a dump in SQLite's dialect run by SQLite,
    // and JSON Lines read back object by object.
    if (settingsSize > 0 && (data[2] & 128)) {
        TTable stream;
        stream.Options = table.Options;
        OpenForUtf8Stream(stream.Options);
        try {
            stream.Open(std::make_unique<TMemorySource>(input.substr(2 + settingsSize)), "fuzz.db");
        } catch (const Exception&) {
            return 0;
        }
        const TBinaryText binary[] = {TBinaryText::Hex, TBinaryText::Base64, TBinaryText::Omit, TBinaryText::Base64};
        for (const bool json : {false, true}) {
            Empty(CsvOutput());
            TTextWriter text;
            text.Attach(CsvOutput());
            TSqlOptions sqlOptions;
            sqlOptions.Dialect = TSqlDialect::Sqlite;
            sqlOptions.Drop = data[2] & 2;
            TJsonlOptions jsonOptions;
            jsonOptions.Binary = binary[(data[2] >> 2) & 3];
            std::unique_ptr<TRecordSink> sink;
            if (json) sink = std::make_unique<TJsonlSink>(text, jsonOptions);
            else sink = std::make_unique<TSqlSink>(text, sqlOptions);
            TQuietGauge streamBar;
            TTableNotes notes;
            try {
                sink->BeginRun();
                WriteTable(TSinkTable{"fuzz", "fuzz.db", &stream}, *sink, streamBar, notes);
                sink->EndRun();
                text.Close();
            } catch (const Exception&) {
                sink->Abort();
                continue;
            }
            const std::string written = Written(CsvOutput());
            if (json) {
                std::uint64_t lines = 0;
                for (std::size_t at = 0; at < written.size(); ++lines) {
                    const std::size_t end = written.find('\n', at);
                    if (end == std::string::npos || !dorvek::test::IsJsonObject(std::string_view(written).substr(at, end - at)))
                        __builtin_trap();
                    at = end + 1;
                }
                if (lines != notes.Records) __builtin_trap();
                continue;
            }
            sqlite3* db = nullptr;
            if (sqlite3_open(":memory:", &db) != SQLITE_OK) __builtin_trap();
            sqlite3_stmt* count = nullptr;
            if (sqlite3_exec(db, written.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK ||
                sqlite3_prepare_v2(db, "SELECT count(*) FROM fuzz", -1, &count, nullptr) != SQLITE_OK ||
                sqlite3_step(count) != SQLITE_ROW ||
                static_cast<std::uint64_t>(sqlite3_column_int64(count, 0)) != notes.Records)
                __builtin_trap();
            sqlite3_finalize(count);
            sqlite3_close(db);
        }
    }
    return 0;
}

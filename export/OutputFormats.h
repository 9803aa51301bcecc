#pragma once
// The output formats, one row each: what the format is called, the extension
// of its files, the options it takes, how a table is opened for it and the
// sink it makes. Nothing outside a format's row and its sink knows the format.

#include "CsvLayout.h"
#include "JsonlSink.h"
#include "SqlSink.h"
#include "FormatSettings.h"
#include "LineSink.h"
#include "RecordSink.h"
#include "engine/CodePage.h"
#include "engine/OpenOptions.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace dorvek {

// Every format's own options, as the command line gave them.
struct TFormatOptions {
    TCsvOptions Csv;
    // --binary as given; each format that takes it has its own default.
    std::optional<TBinaryText> Binary;
    // --format sql: --dialect (which must be given), --drop, --data-only.
    TSqlOptions Sql;
    bool DialectGiven = false;
    // --format jsonl.
    TJsonlOptions Jsonl;
    // --format sqlite --append: the tables go into an existing database.
    bool Append = false;
};

// What a sink writes into.
struct TSinkRequest {
    const TFormatOptions& Options;
    // The locale's settings, for the formats that follow the locale.
    const TFormatSettings& Settings;
    // The target file as the run writes it; empty: standard output.
    std::string File;
    TFlush Flush = TFlush::EachRecord;
};

struct TOutputFormat {
    std::string_view Name;      // as --format takes it
    std::string_view Extension; // given to a target without one
    // The options this format takes beyond those every format takes.
    std::span<const std::string_view> Options;
    // A text stream: standard output and devices take it too.
    bool Streams;
    // Readies the format's options once all are given: why they cannot be
    // used together (a usage error, Turkish), empty when they can.
    std::string (*Ready)(TFormatOptions& options);
    // What names and text are delivered in, and the code page of tables that
    // record none.
    void (*PrepareOpen)(const TFormatOptions& options, TOpenOptions& open);
    std::unique_ptr<TRecordSink> (*MakeSink)(const TSinkRequest& request);
    // The character set names and text go out in, for the warning about what
    // could not be carried; nullptr for a format whose "?" are its standard
    // behaviour (the padded layout).
    const std::string* (*Charset)(const TFormatOptions& options);
    // Several tables given with one target go into that target (a database,
    // a workbook, a dump): one sink takes the tables in their order, so such
    // a run cannot give each table a writer of its own.
    bool OneTarget = false;
    // The format writes nothing but one target: --out-dir is refused.
    bool OnlyOneTarget = false;
};

// Every format, the window's padded layout first.
std::span<const TOutputFormat> OutputFormats();
// nullptr when no format has the name.
const TOutputFormat* FindOutputFormat(std::string_view name);
// The padded layout: what the window writes.
const TOutputFormat& PaddedFormat();

// The warning for what the conversion into the format's character set could
// not carry, without the program's name; empty when everything was carried
// and for a format without a Charset.
std::string ReplacementWarning(const TOutputFormat& format, const TFormatOptions& options,
                               const TConversionCounts& counts, const std::string& shownSource);

} // namespace dorvek

// One table through one of the text-stream outputs, into a file: the SQL
// dump of a dialect, JSON Lines, or the csv layout written through the same
// 64 KiB blocks, so that the formats are compared under one write policy. Prints the seconds from
// Open to Close.

#include "TableRun.h"
#include "export/CsvLayout.h"
#include "export/ExportRun.h"
#include "export/JsonlSink.h"
#include "export/SqlSink.h"
#include "export/TextStreamSink.h"

#include <cstdio>
#include <memory>
#include <string>

using namespace dorvek;

namespace {

class TNoGauge final : public TCustomGauge {};

void WriteCsv(TTable& table, TTextWriter& out) {
    TCsvLayout layout({});
    layout.Begin(table);
    TStreamBuffer buffer(out);
    std::string& text = buffer.Text();
    layout.AppendPreamble(text);
    layout.AppendHeaderLine(text);
    for (; !table.Eof(); table.Next()) {
        layout.AppendRecordLine(text);
        buffer.Written();
    }
    buffer.Flush();
}

std::unique_ptr<TRecordSink> MakeSink(const std::string& format, TTextWriter& out) {
    TSqlOptions sql;
    if (format == "jsonl") return std::make_unique<TJsonlSink>(out, TJsonlOptions{});
    if (format.rfind("sql-", 0) == 0 && ParseSqlDialect(format.substr(4), sql.Dialect))
        return std::make_unique<TSqlSink>(out, sql);
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    const std::string format = argc == 4 ? argv[1] : "";
    TTextWriter out;
    std::unique_ptr<TRecordSink> sink = MakeSink(format, out);
    if (!sink && format != "csv") {
        std::fprintf(stderr, "Kullanım: bench_sink csv|jsonl|sql-postgresql|sql-mysql|sql-sqlite TABLO.DB ÇIKTI\n");
        return 2;
    }
    double seconds = 0;
    const bool done = bench::TimeOverTable(
        "bench_sink", argv[2], [](TTable& table) { OpenForUtf8Stream(table.Options); },
        [&](TTable& table) {
            out.Rewrite(argv[3]);
            if (sink) {
                TNoGauge gauge;
                TTableNotes notes;
                sink->BeginRun();
                WriteTable({"bench", argv[2], &table}, *sink, gauge, notes);
                sink->EndRun();
            } else {
                WriteCsv(table, out);
            }
            out.Close();
        },
        seconds);
    if (!done) return 1;
    std::printf("%.6f\n", seconds);
    return 0;
}

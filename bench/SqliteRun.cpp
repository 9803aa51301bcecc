// The SQLite output of one table, as dorvek-cli --format sqlite will run it:
// the table opened for this output, every record through the SQLite sink
// into a new database that takes the target's name at the end. For the
// benchmark while the command line does not know the format yet; --page-size
// tries other page sizes. Prints the records written and the seconds from
// the open to the rename.

#include "engine/EngineApi.h"
#include "engine/Table.h"
#include "export/ExportRun.h"
#include "export/SqliteSink.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

using namespace dorvek;

namespace {

struct TQuietGauge final : TCustomGauge {};

void Usage() { std::fprintf(stderr, "Kullanım: bench_sqlite [--page-size BAYT] TABLO.DB HEDEF.sqlite\n"); }

} // namespace

int main(int argc, char** argv) {
    int pageSize = 0;
    int at = 1;
    if (at + 1 < argc && std::strcmp(argv[at], "--page-size") == 0) {
        pageSize = std::atoi(argv[at + 1]);
        at += 2;
    }
    if (argc - at != 2) {
        Usage();
        return 2;
    }
    const std::string path = argv[at], target = argv[at + 1];
    EngineInitialise(kEngineInterfaceVersion, nullptr);
    const auto start = std::chrono::steady_clock::now();
    TTableNotes notes;
    try {
        TTable table;
        const std::size_t slash = path.rfind('/');
        table.DatabaseName = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
        table.TableName = slash == std::string::npos ? path : path.substr(slash + 1);
        ApplySqliteEncoding(table.Options);
        table.Open();
        TSqliteSink sink(target);
        if (pageSize != 0) sink.SetPageSize(pageSize);
        const std::size_t dot = table.TableName.rfind('.');
        TSinkTable sinkTable{table.TableName.substr(0, dot), path, &table};
        TQuietGauge bar;
        try {
            sink.BeginRun();
            table.First();
            bar.SetMaxValue(table.RecordCount());
            WriteTable(sinkTable, sink, bar, notes);
            sink.EndRun();
        } catch (...) {
            sink.Abort();
            throw;
        }
        table.Close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_sqlite: %s\n", e.what());
        EngineExit();
        return 1;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EngineExit();
    for (const std::string& warning : notes.Warnings) std::fprintf(stderr, "bench_sqlite: %s\n", warning.c_str());
    std::printf("%llu %.6f\n", static_cast<unsigned long long>(notes.Records), took.count());
    return 0;
}

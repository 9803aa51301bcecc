// The workbook sink over one table, for the benchmark while dorvek-cli has
// no workbook format: the table opened for a workbook, every record through
// WriteTable into TXlsxSink, the workbook written. Number formats of the C
// locale (ISO), binaries in hexadecimal. Prints the records written.
//
//   bench_xlsx TABLE TARGET

#include "engine/Table.h"
#include "export/ExportRun.h"
#include "export/XlsxSink.h"

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    using namespace dorvek;
    if (argc != 3) {
        std::fprintf(stderr, "Kullanım: bench_xlsx TABLO HEDEF\n");
        return 2;
    }
    const std::string path = argv[1];
    const std::size_t slash = path.rfind('/');
    const std::string file = path.substr(slash == std::string::npos ? 0 : slash + 1);
    try {
        TTable table;
        table.DatabaseName = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
        table.TableName = file;
        ApplyXlsxOpenOptions(table.Options);
        table.Open();
        table.First();
        TXlsxSink sink(argv[2], ReadFormatSettings(TCLocaleInfo()));
        sink.BeginRun();
        TCustomGauge bar;
        bar.SetMaxValue(table.RecordCount());
        TTableNotes notes;
        WriteTable(TSinkTable{file.substr(0, file.rfind('.')), path, &table}, sink, bar, notes);
        table.Close();
        sink.EndRun();
        std::printf("%llu\n", static_cast<unsigned long long>(notes.Records));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_xlsx: %s\n", e.what());
        return 1;
    }
    return 0;
}

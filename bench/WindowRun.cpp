// The window's export run outside the window, for the benchmark: the table
// opened as the window opens it, ExportTable with the user's format settings,
// every record line written and flushed before the next record is read.
// Prints the seconds the run took.

#include "locale/LocaleService.h"
#include "engine/Table.h"
#include "export/Cursor.h"
#include "export/ExportRun.h"
#include "export/Gauge.h"

#include <chrono>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "Kullanım: bench_window TABLO HEDEF\n");
        return 2;
    }
    const std::string source = argv[1];
    dorvek::TTable table;
    const std::size_t slash = source.rfind('/');
    table.DatabaseName = slash == std::string::npos ? "./" : source.substr(0, slash + 1);
    table.TableName = slash == std::string::npos ? source : source.substr(slash + 1);
    dorvek::TLocaleService locale;
    dorvek::TCustomGauge bar;
    dorvek::TNoCursor cursor;
    const auto start = std::chrono::steady_clock::now();
    dorvek::TExportFailure failure;
    try {
        if (!dorvek::ExportTable(table, argv[2], bar, cursor, locale.Settings(), &failure)) {
            std::fprintf(stderr, "bench_window: %s\n", failure.Message.c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_window: %s\n", e.what());
        return 1;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%.6f\n", took.count());
    return 0;
}

// The engine alone: walks a table from the first record to the last through
// TTable, reading nothing else (--walk) or, in addition, every field's value
// with the accessor its type answers (--values), without formatting or
// writing. Prints the records walked, a sum of the values (so that no read
// can be left out) and the seconds from Open to Close.

#include "TableRun.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace dorvek;

namespace {

std::uint64_t ValueSum(const TField& field) {
    if (field.IsNull()) return 1;
    switch (field.DataType()) {
    case ftString:
    case ftBytes:
    case ftBCD:
        return field.AsBytes().size();
    case ftSmallint:
    case ftWord:
    case ftInteger:
    case ftAutoInc:
        return static_cast<std::uint32_t>(field.AsInteger());
    case ftFloat:
    case ftCurrency:
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(field.AsFloat()));
    case ftDate:
    case ftTime:
    case ftDateTime:
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(field.AsDateTime() * 86400.0));
    case ftBoolean:
        return field.AsBoolean();
    default:
        return 0;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "--walk") != 0 && std::strcmp(argv[1], "--values") != 0)) {
        std::fprintf(stderr, "Kullanım: bench_engine_read --walk|--values TABLO.DB\n");
        return 2;
    }
    const bool values = std::strcmp(argv[1], "--values") == 0;
    const std::string path = argv[2];
    std::uint64_t records = 0, sum = 0;
    double seconds = 0;
    const bool done = bench::TimeOverTable(
        "bench_engine_read", path, [](TTable&) {},
        [&](TTable& table) {
            // The fields once, as the export finds its columns once.
            std::vector<const TField*> fields;
            for (int i = 0; i < table.FieldCount(); ++i) fields.push_back(table.Fields(i));
            for (table.First(); !table.Eof(); table.Next()) {
                ++records;
                if (values)
                    for (const TField* field : fields) sum += ValueSum(*field);
            }
        },
        seconds);
    if (!done) return 1;
    std::printf("%llu %llu %.6f\n", static_cast<unsigned long long>(records), static_cast<unsigned long long>(sum),
                seconds);
    return 0;
}

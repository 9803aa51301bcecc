// Writes the committed seed tables of fuzz_table (tests/fuzz/seeds/table/):
// small tables of every field type in the 4.x and 7.x layouts, several blocks, no records.
//   make_seeds DIRECTORY
#include "tests/support/ParadoxWriter.h"

#include <string>

using namespace dorvek::test;

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string dir = argv[1];
    for (Level level : {Level::V4, Level::V7}) {
        const std::string suffix = level == Level::V4 ? "4" : "7";
        ParadoxWriter all(dir + "/types" + suffix + ".db", level, 1, level == Level::V4 ? 857 : 1254);
        const char* types = "ADSI+$NLT@#YMBFOG";
        for (const char* t = types; *t; ++t) {
            int size = *t == 'A' ? 12 : *t == 'Y' ? 4 : *t == '#' ? 2 : *t == 'M' ? 12 : std::string("BFOG").find(*t) != std::string::npos ? 10 : 0;
            all.AddField(*t, size, std::string("F") + *t);
        }
        all.AddRecord(std::vector<Value>(17));
        all.AddRecord({"\x9E\x80z", ParadoxDay(1899, 12, 29), -5, 70000, 1, 1.5, -2.25, true, 3600000,
                       86400000.0 * ParadoxDay(2020, 2, 1) + 1.5, "-12.34", "\x01\x02", "memo", "b", "f", "o", "g"});
        all.Finish();

        ParadoxWriter many(dir + "/blocks" + suffix + ".db", level, 1);
        many.AddField('A', 40, "Name");
        many.AddField('S', "Small");
        many.SetRecordsPerBlock(7);
        for (int i = 0; i < 30; ++i) many.AddRecord({"name " + std::to_string(i), i - 15});
        many.Finish();
    }
    ParadoxWriter empty(dir + "/empty.db", Level::V5);
    empty.AddField('A', 10, "Name");
    empty.AddField('A', 10, "NAME");
    empty.Finish();
    return 0;
}

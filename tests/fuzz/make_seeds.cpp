// Writes the committed seeds of the fuzz targets:
//   make_seeds TABLE_DIRECTORY [EXPORT_DIRECTORY]
// TABLE_DIRECTORY (tests/fuzz/seeds/table/): small tables of every field type
// in the 4.x and 7.x layouts, several blocks, no records.
// EXPORT_DIRECTORY (tests/fuzz/seeds/export/): inputs of fuzz_export (see
// ExportInput.h): written tables behind padded settings of several kinds and
// csv options.
#include "ExportInput.h"
#include "tests/support/ParadoxWriter.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using namespace dorvek::test;
using dorvek::fuzz::ExportInput;

namespace {

void AllTypes(ParadoxWriter& w) {
    const char* types = "ADSI+$NLT@#YMBFOG";
    for (const char* t = types; *t; ++t) {
        int size = *t == 'A' ? 12 : *t == 'Y' ? 4 : *t == '#' ? 2 : *t == 'M' ? 12 : std::string("BFOG").find(*t) != std::string::npos ? 10 : 0;
        w.AddField(*t, size, std::string("F") + *t);
    }
    w.AddRecord(std::vector<Value>(17));
    w.AddRecord({"\x9E\x80z", ParadoxDay(1899, 12, 29), -5, 70000, 1, 1.5, -2.25, true, 3600000,
                 86400000.0 * ParadoxDay(2020, 2, 1) + 1.5, "-12.34", "\x01\x02", "memo", "b", "f", "o", "g"});
}

void ManyBlocks(ParadoxWriter& w) {
    w.AddField('A', 40, "Name");
    w.AddField('S', "Small");
    w.SetRecordsPerBlock(7);
    for (int i = 0; i < 30; ++i) w.AddRecord({"name " + std::to_string(i), i - 15});
}

// Dates, times and both, around the ends of the calendar and of the day.
void DatesAndTimes(ParadoxWriter& w) {
    w.AddField('D', "Day");
    w.AddField('T', "Time");
    w.AddField('@', "Stamp");
    w.AddField('A', 8, "Note");
    w.AddRecord({ParadoxDay(1, 1, 1), 0, 0.0, "first"});
    w.AddRecord({ParadoxDay(9999, 12, 31), 86399999, 86400000.0 * ParadoxDay(9999, 12, 31) + 86399999, "last"});
    w.AddRecord({ParadoxDay(2024, 2, 29), 12 * 3600000, 86400000.0 * ParadoxDay(2000, 1, 1) + 43200000, "noon"});
}

std::string Written(const std::string& dir, Level level, int codePage, const std::function<void(ParadoxWriter&)>& fill,
                    const std::function<void(ParadoxWriter&)>& before = {}) {
    const std::string path = dir + "/.written.db";
    {
        ParadoxWriter w(path, level, 1, codePage);
        if (before) before(w);
        fill(w);
        w.Finish();
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return bytes;
}

void Save(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

void ExportSeeds(const std::string& dir) {
    const std::string types = Written(dir, Level::V7, 1254, AllTypes);
    const std::string times = Written(dir, Level::V4, 1252, DatesAndTimes);
    std::string counted = Written(dir, Level::V7, 1252, ManyBlocks);
    counted.replace(0x06, 4, "\x00\x00\x00\x80", 4); // a header count beyond any int
    const std::string locked =
        Written(dir, Level::V7, 1252, DatesAndTimes, [](ParadoxWriter& w) { w.SetPassword("fuzz"); });
    const std::string names = Written(dir, Level::V3, 1252, [](ParadoxWriter& w) {
        for (int i = 0; i < 40; ++i) w.AddField('A', 1, i % 3 ? "A" : "A_1");
        w.AddRecord(std::vector<Value>(40, Value("x")));
    });

    // The padded layout: defaults, then settings whose patterns expand others.
    Save(dir + "/padded-default", ExportInput({0, 0, 0, 0}, {}, types));
    Save(dir + "/padded-times", ExportInput({0, 0, 0, 0}, {}, times));
    const std::vector<std::string> nested = {
        ",", ".", ":", "ddddd \"at\" t", "dddddd c", "t", "tt ampm",
        "AM", "PM", "Oca", "\xDE" "ub", "Mar", "Nis", "May", "Haz", "Tem", "A\xF0u", "Eyl", "Eki", "Kas", "Ara",
        "Ocak", "\xDE" "ubat", "Mart", "Nisan", "May\xFDs", "Haziran", "Temmuz", "A\xF0ustos", "Eyl\xFCl", "Ekim",
        "Kas\xFDm", "Aral\xFDk", "Paz", "Pzt", "Sal", "\xC7" "ar", "Per", "Cum", "Cmt", "Pazar", "Pazartesi",
        "Sal\xFD", "\xC7" "ar\xFE" "amba", "Per\xFE" "embe", "Cuma", "Cumartesi"};
    Save(dir + "/padded-nested", ExportInput({0, 1, 0, 0}, nested, times));
    Save(dir + "/padded-clock", ExportInput({0, 0, 0, 0},
                                            {".", "-", ".", "yyyy-mm-dd hh:nn:ss.zzz", "dddd, mmmm d yyyy",
                                             "h:n a/p", "hh:mm:ss am/pm", "", ""},
                                            times));
    // A pattern of double-byte characters whose trail bytes look like items.
    Save(dir + "/padded-932", ExportInput({0, 7, 7, 0},
                                          {".", "/", ":", "yyyy\x94" "N" "m\x8C\x8E" "d\x93\xFA", "c", "t", "tt",
                                           "\x8C\xDF\x91O", "\x8C\xDF\x8C\xE3"},
                                          types));
    Save(dir + "/padded-counted", ExportInput({0, 0, 0, 0}, {}, counted));
    Save(dir + "/padded-locked", ExportInput({0, 0, 0, 0}, {}, locked));
    Save(dir + "/padded-names", ExportInput({0, 0, 0, 0}, {}, names));

    // The csv layout: UTF-8 with the defaults, then other options and encodings.
    Save(dir + "/csv-default", ExportInput({1, 0, 0, ','}, {}, types));
    Save(dir + "/csv-semicolon", ExportInput({1 | 2 | 8 | 16, 0, 0, ';'}, {"NULL"}, times));
    Save(dir + "/csv-tab", ExportInput({1 | 4 | 32, 3, 6, '\t'}, {"\\N"}, types));
    Save(dir + "/csv-gb18030", ExportInput({1, 5, 8, '|'}, {""}, counted));
    Save(dir + "/csv-locked", ExportInput({1, 1, 0, ','}, {}, locked));

    // The SQLite sink beside the csv layout.
    Save(dir + "/sqlite-types", ExportInput({1 | 64, 0, 0, ','}, {}, types));
    Save(dir + "/sqlite-counted", ExportInput({1 | 64, 0, 0, ','}, {}, counted));
    Save(dir + "/sqlite-locked", ExportInput({1 | 64, 0, 0, ','}, {}, locked));
    Save(dir + "/sqlite-names", ExportInput({1 | 64, 0, 0, ','}, {}, names));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) return 2;
    const std::string dir = argv[1];
    for (Level level : {Level::V4, Level::V7}) {
        const std::string suffix = level == Level::V4 ? "4" : "7";
        ParadoxWriter all(dir + "/types" + suffix + ".db", level, 1, level == Level::V4 ? 857 : 1254);
        AllTypes(all);
        all.Finish();

        ParadoxWriter many(dir + "/blocks" + suffix + ".db", level, 1);
        ManyBlocks(many);
        many.Finish();
    }
    ParadoxWriter empty(dir + "/empty.db", Level::V5);
    empty.AddField('A', 10, "Name");
    empty.AddField('A', 10, "NAME");
    empty.Finish();
    if (argc == 3) ExportSeeds(argv[2]);
    return 0;
}

// JSON Lines read back by Python's json module in strict form (read_jsonl.py:
// UTF-8, LF line ends, one object a line, no repeated key, no NaN or
// infinity) and compared, key by key and value by value, with the csv
// layout's cells.

#include "AllTypes.h"
#include "Hostile.h"
#include "Reference.h"
#include "Servers.h"
#include "tests/export/TempDir.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace dorvek;
using namespace dorvek::test;

namespace {

// A csv cell as read_jsonl.py shows the JSON value it must be.
std::string Expected(TFieldType type, const TCell& cell, TBinaryText binary) {
    if (!cell) return "n";
    switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: return "i:" + *cell;
    case ftFloat: case ftCurrency:
        if (*cell == "nan" || *cell == "inf" || *cell == "-inf") return "n";
        return "number " + Canonical(type, *cell);
    case ftBoolean: return "b:" + *cell;
    default:
        if (IsBinaryType(type) && binary == TBinaryText::Base64) return "bytes " + *cell;
        return "s:" + Hex(*cell);
    }
}

// A value of read_jsonl.py in the same form: numbers by their bits, base64 as
// hexadecimal bytes.
std::string Given(TFieldType type, const std::string& value, TBinaryText binary) {
    if ((type == ftFloat || type == ftCurrency) && (value.rfind("i:", 0) == 0 || value.rfind("f:", 0) == 0))
        return "number " + Canonical(type, value.substr(2));
    if (IsBinaryType(type) && binary == TBinaryText::Base64 && value.rfind("s:", 0) == 0)
        return "bytes " + Hex(Unbase64(Unhex(value.substr(2))));
    return value;
}

// Reads the file back and compares it with the dump's reference; columns
// left out must be absent.
void ReadAndCompare(const TTableDump& dump, const std::string& file, TBinaryText binary) {
    const TRunResult r = RunProgram({"python3", DORVEK_READ_JSONL, file});
    ASSERT_TRUE(r.Ok()) << r.Shown();
    std::istringstream lines(r.Out);
    std::size_t record = 0;
    for (std::string line; std::getline(lines, line); ++record) {
        ASSERT_LT(record, dump.Csv.size());
        std::vector<std::string> expected, given;
        for (std::size_t i = 0; i < dump.Columns.size(); ++i) {
            const TColumnInfo& c = dump.Columns[i];
            const bool large = c.Type == ftBlob || c.Type == ftGraphic || c.Type == ftParadoxOle;
            if (binary == TBinaryText::Omit && large) continue;
            const TBinaryText form = binary == TBinaryText::Hex ? TBinaryText::Hex : TBinaryText::Base64;
            expected.push_back(Hex(c.Name) + "=" + Expected(c.Type, dump.Csv[record][i], form));
        }
        std::istringstream cells(line);
        std::size_t i = 0;
        for (std::string cell; std::getline(cells, cell, '\t'); ++i) {
            const std::size_t equals = cell.find('=');
            TFieldType type = ftUnknown;
            for (const TColumnInfo& c : dump.Columns)
                if (Hex(c.Name) == cell.substr(0, equals)) type = c.Type;
            const TBinaryText form = binary == TBinaryText::Hex ? TBinaryText::Hex : TBinaryText::Base64;
            given.push_back(cell.substr(0, equals + 1) + Given(type, cell.substr(equals + 1), form));
        }
        EXPECT_EQ(given, expected) << "record " << record + 1;
    }
    EXPECT_EQ(record, dump.Csv.size());
}

} // namespace

TEST(Jsonl, EveryFixtureTableReadsBackStrictly) {
    TempDir dir;
    const std::vector<std::string> tables = FixtureTables();
    ASSERT_GE(tables.size(), 33u);
    for (const std::string& path : tables) {
        SCOPED_TRACE(path);
        const std::string file = dir / "out.jsonl";
        ReadAndCompare(DumpJsonl(path, {}, file), file, TBinaryText::Base64);
    }
}

TEST(Jsonl, EveryTypeInEveryBinaryForm) {
    TempDir dir;
    const std::string path = WriteAllTypesTable(dir.path().string());
    for (TBinaryText binary : {TBinaryText::Base64, TBinaryText::Hex, TBinaryText::Omit}) {
        SCOPED_TRACE(static_cast<int>(binary));
        const std::string file = dir / "types.jsonl";
        ReadAndCompare(DumpJsonl(path, {binary}, file), file, binary);
    }
    // The first record by hand.
    DumpJsonl(path, {}, dir / "types.jsonl");
    const std::string text = ReadFile(dir / "types.jsonl");
    EXPECT_EQ(text.substr(0, text.find('\n')),
              "{\"A\":\"M\xC3\xBCller\",\"S\":-32767,\"I\":2147483647,\"plus\":1,\"N\":0.1,\"money\":12.78,"
              "\"bcd2\":\"-0.50\",\"bcd32\":\"0.12345678901234567890123456789012\",\"L\":true,\"D\":\"0001-01-01\","
              "\"T\":\"23:59:59.999\",\"at\":\"9999-12-31 23:59:59.999\",\"M\":\"line 1\\u000d\\u000aline 2\","
              "\"F\":\"\\u0001rtf\",\"B\":\"AAH/\",\"O\":\"b2xlIHN0cmVhbQ==\",\"G\":\"Qk0AAQ==\",\"Y\":\"ABD/\"}");
}

TEST(Jsonl, HostileNamesAndTexts) {
    TempDir dir;
    const std::string file = dir / "hostile.jsonl";
    const TTableDump dump = DumpJsonl(WriteHostileTable(dir.path().string()), {}, file);
    ReadAndCompare(dump, file, TBinaryText::Base64);
    EXPECT_EQ(dump.Notes.Warnings,
              (std::vector<std::string>{"Uyarı: " + dir / "hostile.db" + ": " + std::to_string(kHostileCutTexts) +
                                            " metin ilk sıfır baytında kesildi, sonrası yazılmadı.",
                                        "Uyarı: " + dir / "hostile.db" +
                                            ": 3 sayı değeri (NaN ya da sonsuz) bu biçimde tutulamadığından boş "
                                            "yazıldı."}));
}

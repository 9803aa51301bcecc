#include "AllTypes.h"

#include "tests/support/MbWriter.h"
#include "tests/support/ParadoxWriter.h"

namespace dorvek::test {

std::vector<std::string> AllTypesNames() {
    return {"A", "S", "I", "plus", "N", "money", "bcd2", "bcd32", "L", "D", "T", "at", "M", "F", "B", "O", "G", "Y"};
}

std::string WriteAllTypesTable(const std::string& folder) {
    const std::string path = folder + "/types.db";
    ParadoxWriter w(path, Level::V7);
    const char types[] = {'A', 'S', 'I', '+', 'N', '$', '#', '#', 'L', 'D', 'T', '@', 'M', 'F', 'B', 'O', 'G', 'Y'};
    const int sizes[] = {12, 0, 0, 0, 0, 0, 2, 32, 0, 0, 0, 0, 15, 15, 15, 15, 15, 3};
    const std::vector<std::string> names = AllTypesNames();
    for (std::size_t i = 0; i < names.size(); ++i) w.AddField(types[i], sizes[i], names[i]);
    MbWriter mb;
    // The writer takes a BCD of 32 decimals without its integer "0".
    constexpr double kMsPerDay = 86400000.0;
    w.AddRecord({"M\xFCller", -32767, 2147483647, 1, 0.1, 12.78, "-0.50", ".12345678901234567890123456789012", true,
                 ParadoxDay(1, 1, 1), 86399999, ParadoxDay(9999, 12, 31) * kMsPerDay + 86399999,
                 mb.Store('M', 15, "line 1\r\nline 2"), mb.Store('F', 15, std::string("\x01rtf\0", 5)),
                 mb.Store('B', 15, std::string("\0\x01\xFF", 3)), mb.Store('O', 15, "ole stream"),
                 mb.Store('G', 15, std::string("BM\0\x01", 4)), Value::Raw(std::string("\0\x10\xFF", 3))});
    w.AddRecord({"  spaces  ", 32767, -2147483647, 2, 1e16, -222.22, "4563.00",
                 "-.99999999999999999999999999999999", false, ParadoxDay(2018, 1, 31), 47100250,
                 ParadoxDay(2000, 2, 29) * kMsPerDay + 35000, mb.Store('M', 15, "short"), Value(),
                 mb.Store('B', 15, "abcd", BlobPlace::Single), Value(), Value(), Value::Raw("xyz")});
    w.AddRecord({Value(), Value(), Value(), Value(), Value(), Value(), Value(), Value(), Value(), Value(), Value(),
                 Value(), Value(), Value(), Value(), Value(), Value(), Value()});
    w.Finish();
    mb.Write(folder + "/types.mb");
    return path;
}

} // namespace dorvek::test

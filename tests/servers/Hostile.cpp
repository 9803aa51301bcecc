#include "Hostile.h"

#include "tests/support/MbWriter.h"
#include "tests/support/ParadoxWriter.h"

#include <limits>

namespace dorvek::test {

const std::string kHostileTableName = "T\"`'; DROP TABLE x; -- \\.\r\nend";

namespace {

std::string Controls() {
    std::string text;
    for (int c = 1; c < 0x20; ++c) text += static_cast<char>(c);
    return text + "\x7f";
}

// CP1254: Ş DE, ş FE, İ DD, ğ F0, ı FD, ç E7, ö F6, ü FC.
const std::string kTurkish1254 = "\xDEi\xFEli \xDD\xF0\x64\xFDr \xE7\xF6\xF0\xFC\xFE";

} // namespace

const std::string kHostileMemo = "first\r\n\\.\r\nlast line; -- */\r\n\\N\n" + Controls();
const std::string kHostileTurkish = "\xC5\x9Ei\xC5\x9Fli \xC4\xB0\xC4\x9F\x64\xC4\xB1r \xC3\xA7\xC3\xB6\xC4\x9F\xC3\xBC\xC5\x9F";

std::vector<std::string> HostileFieldNames() {
    return {"quote\"name", "back`tick", "it's; DROP TABLE x; --", "back\\slash", "\\.", "$1 /*",
            "trail ", "Name", "bad\xEF\xBF\xBD", "memo*/", "num$$", "raw\\y", "NAME_1"};
}

std::string WriteHostileTable(const std::string& folder) {
    const std::string path = folder + "/hostile.db";
    ParadoxWriter w(path, Level::V7, 2, 1254);
    w.AddField('A', 60, "quote\"name");
    w.AddField('A', 60, "back`tick");
    w.AddField('A', 60, "it's; DROP TABLE x; --");
    w.AddField('A', 40, "back\\slash");
    w.AddField('A', 20, "\\.");
    w.AddField('A', 20, "$1 /*");
    w.AddField('A', 20, "trail ");
    w.AddField('A', 30, "Name");
    w.AddField('A', 20, "bad\x81");
    w.AddField('M', 20, "memo*/");
    w.AddField('N', "num$$");
    w.AddField('Y', 4, "raw\\y");
    w.AddField('A', 10, "NAME");
    MbWriter mb;
    const double inf = std::numeric_limits<double>::infinity();
    w.AddRecord({"O'Brien ''", "say \"hi\"", "'); DROP TABLE \"x\"; --", "back\\slash\\", "\\.", "a\r\nb",
                 "trail  ", kTurkish1254, "bad \x81 byte", mb.Store('M', 20, kHostileMemo), 1.5,
                 Value::Raw(std::string("\0\xFF\t\\", 4)), "\\N"});
    w.AddRecord({"a`b``c", "$$; SELECT 1; $$", "E'\\\\'", "\\'", "x\\.\ny", "\r", "\n\n", "NULL", "\t",
                 mb.Store('M', 20, std::string("before zero\0after", 17), BlobPlace::Slot),
                 std::numeric_limits<double>::quiet_NaN(), Value::Raw(std::string("\0\0\0\x01", 4)),
                 Value::Raw(std::string("cut\0rest", 8))});
    w.AddRecord({"*/ /*", "\\", "\\\\", ";", "\\.\r\n", "\r\r\n", " ", "  lead", Value(),
                 mb.Store('M', 20, "\\.", BlobPlace::Single), inf, Value(), Value()});
    w.AddRecord({Value(), Value(), Value(), Value(), Value(), Value(), Value(), Value(), Value(), Value(), -inf,
                 Value(), Value()});
    w.AddRecord({Value(), Value(), Value(), Value(), Value(), Value(), Value(), Value(), Value(), Value(), -0.0,
                 Value(), Value()});
    w.Finish();
    mb.Write(folder + "/hostile.mb");
    return path;
}

} // namespace dorvek::test

// The csv value text of every field type, worked out by hand from the csv format's rules.

#include "FakeTable.h"
#include "engine/ParadoxFormat.h"
#include "export/CsvValueText.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

using namespace dorvek;
using namespace dorvek::test;

namespace {

constexpr const char* kBlank = "<blank>";

// The text of one value of one field of the type; kBlank when the value is
// blank. kind, when given, is set to the text's kind.
std::string CellOf(TFieldType type, FakeValue value, TBinaryText binary = TBinaryText::Hex, int size = 0,
                   TCsvText* kind = nullptr) {
    FakeTable t({{"F", type, size}});
    t.AddRecord({std::move(value)});
    t.Open();
    t.First();
    std::string out;
    const TCsvText k = AppendCsvValue(out, *t.Fields(0), binary);
    if (kind) *kind = k;
    if (k == TCsvText::Blank) {
        EXPECT_EQ(out, "") << "a blank appends nothing";
        return kBlank;
    }
    return out;
}

FakeValue Int(std::int64_t v) { return v; }
FakeValue Real(double v) { return v; }
FakeValue Text(std::string v) { return v; }
// A date, time or timestamp as the table source gives it.
FakeValue Moment(std::int32_t day, double ms) { return paradox::ToDateTime(day, ms); }
FakeValue TimeOfDay(std::int32_t ms) { return ms / 86400000.0; }

struct Case {
    const char* what;
    TFieldType type;
    FakeValue value;
    std::string expected;
    int size = 0;
};

} // namespace

TEST(CsvValueText, EveryTypeAndItsEdges) {
    const Case cases[] = {
        // Integers: decimal, "-" for negatives; Short holds -32767 ... 32767.
        {"short 40", ftSmallint, Int(40), "40"},
        {"short -40", ftSmallint, Int(-40), "-40"},
        {"short 0 is not blank", ftSmallint, Int(0), "0"},
        {"short lowest", ftSmallint, Int(-32767), "-32767"},
        {"short highest", ftSmallint, Int(32767), "32767"},
        {"long lowest storable", ftInteger, Int(-2147483647), "-2147483647"},
        {"long lowest of the type", ftInteger, Int(INT32_MIN), "-2147483648"},
        {"long highest", ftInteger, Int(2147483647), "2147483647"},
        {"autoincrement", ftAutoInc, Int(5), "5"},
        {"word is unsigned", ftWord, Int(65535), "65535"},
        // Numbers and money: std::to_chars shortest round trip, f or e, whichever is shorter (f on a tie).
        {"number", ftFloat, Real(1.34), "1.34"},
        {"money", ftCurrency, Real(-222.22), "-222.22"},
        {"money as stored, not rounded", ftCurrency, Real(12.785), "12.785"},
        {"1e16 needs the exponent", ftFloat, Real(1e16), "1e+16"},
        {"0.001: a tie goes to fixed", ftFloat, Real(0.001), "0.001"},
        {"0.0001: two exponent digits", ftFloat, Real(0.0001), "1e-04"},
        {"10000: a tie goes to fixed", ftFloat, Real(10000), "10000"},
        {"100000", ftFloat, Real(100000), "1e+05"},
        {"fixed when shorter", ftFloat, Real(123456789012345680.0), "123456789012345680"},
        {"0.1 + 0.2", ftFloat, Real(0.1 + 0.2), "0.30000000000000004"},
        {"one third", ftFloat, Real(1.0 / 3), "0.3333333333333333"},
        {"zero", ftFloat, Real(0.0), "0"},
        {"negative zero", ftFloat, Real(-0.0), "-0"},
        {"largest", ftFloat, Real(DBL_MAX), "1.7976931348623157e+308"},
        {"smallest subnormal", ftFloat, Real(std::numeric_limits<double>::denorm_min()), "5e-324"},
        {"inf", ftFloat, Real(HUGE_VAL), "inf"},
        {"-inf", ftCurrency, Real(-HUGE_VAL), "-inf"},
        {"nan", ftFloat, Real(std::nan("")), "nan"},
        {"nan with its sign bit set", ftFloat, Real(-std::nan("")), "nan"},
        // BCD: the exact text the field gives, as it is.
        {"bcd", ftBCD, Text("111.11"), "111.11"},
        {"bcd negative", ftBCD, Text("-0.50"), "-0.50"},
        {"bcd 32 digits", ftBCD, Text("0.12299999999999999800000000000000"), "0.12299999999999999800000000000000"},
        // Logical.
        {"true", ftBoolean, Int(1), "true"},
        {"false is not blank", ftBoolean, Int(0), "false"},
        // Dates: YYYY-MM-DD with four year digits. Day numbers count 0001-01-01 as 1.
        {"1999-01-03", ftDate, Moment(729757, 0), "1999-01-03"},
        {"first day", ftDate, Moment(1, 0), "0001-01-01"},
        {"last day", ftDate, Moment(3652059, 0), "9999-12-31"},
        {"year 100", ftDate, Moment(36160, 0), "0100-01-01"},
        {"leap day of year 4", ftDate, Moment(1155, 0), "0004-02-29"},
        {"after it", ftDate, Moment(1156, 0), "0004-03-01"},
        {"1900 is no leap year", ftDate, Moment(693654, 0), "1900-02-28"},
        {"so March follows", ftDate, Moment(693655, 0), "1900-03-01"},
        {"2000 is one", ftDate, Moment(730179, 0), "2000-02-29"},
        {"the day before TDateTime 0", ftDate, Moment(693593, 0), "1899-12-29"},
        {"TDateTime 0", ftDate, Moment(693594, 0), "1899-12-30"},
        {"Unix day 0", ftDate, Moment(719163, 0), "1970-01-01"},
        {"before day 1 is blank", ftDate, Real(-693594.0), kBlank},
        {"after 9999 is blank", ftDate, Real(2958466.0), kBlank},
        // Times: HH:MM:SS, then .mmm when the milliseconds are not 0.
        {"midnight is not blank", ftTime, TimeOfDay(0), "00:00:00"},
        {"01:25:12", ftTime, TimeOfDay(5112000), "01:25:12"},
        {"01:10:12: stored 80 40 45 20", ftTime, TimeOfDay(0x404520), "01:10:12"},
        {"4211000 ms", ftTime, TimeOfDay(4211000), "01:10:11"},
        {"13:05:00.250", ftTime, TimeOfDay(47100250), "13:05:00.250"},
        {"one millisecond", ftTime, TimeOfDay(1), "00:00:00.001"},
        {"last millisecond", ftTime, TimeOfDay(86399999), "23:59:59.999"},
        // Timestamps: date, one space, time.
        {"2000-02-29 00:00:35", ftDateTime, Moment(730179, 35000), "2000-02-29 00:00:35"},
        {"2020-02-01 01:00:01", ftDateTime, Moment(737456, 3601000), "2020-02-01 01:00:01"},
        {"first moment", ftDateTime, Moment(1, 0), "0001-01-01 00:00:00"},
        {"last moment", ftDateTime, Moment(3652059, 86399999), "9999-12-31 23:59:59.999"},
        {"before 1899-12-30", ftDateTime, Moment(693593, 21600000), "1899-12-29 06:00:00"},
        {"milliseconds before 1899-12-30", ftDateTime, Moment(693593, 123), "1899-12-29 00:00:00.123"},
        // Alpha: as the table source gives it (converted already), up to a zero byte, trailing spaces kept.
        {"alpha", ftString, Text("M\xC3\xBCller"), "M\xC3\xBCller", 10},
        {"trailing spaces kept", ftString, Text("ab  "), "ab  ", 4},
        {"converted text may be longer than its size", ftString, Text("\xC3\x87\xC3\x96\xC5\x9E"),
         "\xC3\x87\xC3\x96\xC5\x9E", 3},
        {"up to a zero byte", ftString, Text(std::string("ab\0cd", 5)), "ab", 5},
        {"empty up to a zero byte is blank", ftString, Text(std::string("\0cd", 3)), kBlank, 3},
        // Memos: the same, line breaks kept.
        {"memo with line breaks", ftMemo, Text("Erste Zeile\r\nZweite"), "Erste Zeile\r\nZweite"},
        {"formatted memo", ftFmtMemo, Text("x"), "x"},
        {"memo empty up to a zero byte is blank", ftMemo, Text(std::string("\0x", 2)), kBlank},
        {"memo empty", ftMemo, Text(""), kBlank},
        // Bytes: lowercase hex of every stored byte, trailing zero bytes included.
        {"bytes", ftBytes, Text(std::string("123\0\0", 5)), "3132330000", 5},
        {"bytes lowercase", ftBytes, Text(std::string("\xFF\x00\x0A", 3)), "ff000a", 3},
        // Blank values of every kind.
        {"null short", ftSmallint, std::nullopt, kBlank},
        {"null long", ftInteger, std::nullopt, kBlank},
        {"null number", ftFloat, std::nullopt, kBlank},
        {"null money", ftCurrency, std::nullopt, kBlank},
        {"null bcd", ftBCD, std::nullopt, kBlank},
        {"null logical", ftBoolean, std::nullopt, kBlank},
        {"null date", ftDate, std::nullopt, kBlank},
        {"null time", ftTime, std::nullopt, kBlank},
        {"null timestamp", ftDateTime, std::nullopt, kBlank},
        {"null alpha", ftString, std::nullopt, kBlank, 5},
        {"null memo", ftMemo, std::nullopt, kBlank},
        {"null bytes", ftBytes, std::nullopt, kBlank, 4},
        {"null blob", ftBlob, std::nullopt, kBlank},
        {"unknown type", ftUnknown, Int(1), kBlank},
    };
    for (const Case& c : cases) EXPECT_EQ(CellOf(c.type, c.value, TBinaryText::Hex, c.size), c.expected) << c.what;
}

TEST(CsvValueText, BcdWithoutExactDigitsFallsBackToItsText) {
    // A table source whose BCD field has no exact accessor still gives its text.
    class Plain final : public TField {
    public:
        Plain() : TField("P", ftBCD, 0) {}
        bool IsNull() const override { return false; }
        std::int32_t AsInteger() const override { return 0; }
        double AsFloat() const override { return 1.5; }
        TDateTime AsDateTime() const override { return 0; }
        bool AsBoolean() const override { return false; }
        std::string_view AsBytes() const override { return "1.5"; }
    } plain;
    std::string out;
    EXPECT_EQ(AppendCsvValue(out, plain, TBinaryText::Hex), TCsvText::Decimal);
    EXPECT_EQ(out, "1.5");
}

// RFC 4648 section 10.
TEST(CsvValueText, BinaryValuesInHexAndBase64) {
    struct Vector {
        std::string bytes, hex, base64;
    };
    const Vector vectors[] = {
        {"f", "66", "Zg=="},
        {"fo", "666f", "Zm8="},
        {"foo", "666f6f", "Zm9v"},
        {"foob", "666f6f62", "Zm9vYg=="},
        {"fooba", "666f6f6261", "Zm9vYmE="},
        {"foobar", "666f6f626172", "Zm9vYmFy"},
        // The last two letters of the alphabet: 111111 111111 111011 111101 and 111110 111110 1111(00).
        {"\xFF\xFE\xFD", "fffefd", "//79"},
        {"\xFB\xEF", "fbef", "++8="},
        {std::string("\0\0\0", 3), "000000", "AAAA"},
    };
    for (TFieldType type : {ftBlob, ftGraphic, ftParadoxOle, ftDBaseOle, ftTypedBinary}) {
        for (const Vector& v : vectors) {
            EXPECT_EQ(CellOf(type, v.bytes, TBinaryText::Hex), v.hex) << v.hex << " type " << int(type);
            EXPECT_EQ(CellOf(type, v.bytes, TBinaryText::Base64), v.base64) << v.hex << " type " << int(type);
            EXPECT_EQ(CellOf(type, v.bytes, TBinaryText::Omit), "") << "omitted is empty, not blank";
        }
        EXPECT_EQ(CellOf(type, std::nullopt, TBinaryText::Omit), kBlank);
    }
    std::string out = "x";
    AppendBase64(out, "");
    AppendHex(out, "");
    EXPECT_EQ(out, "x");
}

TEST(CsvValueText, DirectTexts) {
    std::string out;
    AppendCsvInteger(out, INT64_MIN);
    EXPECT_EQ(out, "-9223372036854775808");
    out.clear();
    AppendCsvDate(out, 0);
    AppendCsvDate(out, 3652060);
    AppendCsvTime(out, -1);
    AppendCsvTime(out, 86400000);
    EXPECT_EQ(out, "") << "values outside the calendar and the day give no text";
}

// The table source's TDateTime carries every valid moment exactly to the
// millisecond; the default accessor gets day and milliseconds back.
TEST(CsvValueText, DateTimeRoundTripIsExact) {
    FakeTable t({{"T", ftDateTime}});
    const std::int32_t days[] = {1, 2, 365, 693593, 693594, 693595, 719163, 2000000, 3652058, 3652059};
    const std::int32_t ms[] = {0, 1, 499, 500, 999, 1000, 43200000, 86398999, 86399000, 86399998, 86399999};
    for (std::int32_t d : days)
        for (std::int32_t m : ms) t.AddRecord({Moment(d, m)});
    t.Open();
    t.First();
    for (std::int32_t d : days)
        for (std::int32_t m : ms) {
            std::int32_t day = -1, msOfDay = -1;
            ASSERT_TRUE(t.Fields(0)->AsDayAndMs(day, msOfDay)) << d << " " << m;
            EXPECT_EQ(day, d);
            EXPECT_EQ(msOfDay, m) << "day " << d;
            t.Next();
        }
}

// What the layout relies on to leave cells unchecked: every text of a kind is
// made of the bytes CsvTextBytes names, never with a space at either end.
TEST(CsvValueText, EveryTextIsMadeOfTheBytesItsTypeNames) {
    std::uint64_t state = 77;
    auto next = [&] { return state = state * 6364136223846793005ull + 1442695040888963407ull; };
    struct Kind {
        TFieldType type;
        TBinaryText binary;
        std::function<FakeValue()> value;
    };
    auto anyBits = [&] {
        const std::uint64_t bits = next();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    };
    auto anyBytes = [&] {
        std::string bytes(1 + next() % 40, '\0');
        for (char& c : bytes) c = static_cast<char>(next() >> 56);
        return bytes;
    };
    const double specials[] = {0.0, -0.0, 1e16, 1e-7, -1.5, std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(), std::nan(""),
                               std::numeric_limits<double>::denorm_min(), DBL_MAX};
    const Kind kinds[] = {
        {ftSmallint, TBinaryText::Hex, [&] { return Int(static_cast<std::int16_t>(next() >> 48)); }},
        {ftWord, TBinaryText::Hex, [&] { return Int(static_cast<std::uint16_t>(next() >> 48)); }},
        {ftInteger, TBinaryText::Hex, [&] { return Int(static_cast<std::int32_t>(next() >> 32)); }},
        {ftAutoInc, TBinaryText::Hex, [&] { return Int(static_cast<std::int32_t>(next() >> 32)); }},
        {ftBoolean, TBinaryText::Hex, [&] { return Int(static_cast<std::int64_t>(next() % 2)); }},
        {ftFloat, TBinaryText::Hex, [&] { return Real(next() % 3 ? anyBits() : specials[next() % 10]); }},
        {ftCurrency, TBinaryText::Hex, [&] { return Real(anyBits()); }},
        {ftDate, TBinaryText::Hex, [&] { return Moment(static_cast<std::int32_t>(1 + next() % 3652059), 0); }},
        {ftTime, TBinaryText::Hex, [&] { return TimeOfDay(static_cast<std::int32_t>(next() % 86400000)); }},
        {ftDateTime, TBinaryText::Hex, [&] {
             return Moment(static_cast<std::int32_t>(1 + next() % 3652059), static_cast<double>(next() % 86400000));
         }},
        {ftBytes, TBinaryText::Hex, [&] { return Text(anyBytes()); }},
        {ftVarBytes, TBinaryText::Hex, [&] { return Text(anyBytes()); }},
        {ftBlob, TBinaryText::Hex, [&] { return Text(anyBytes()); }},
        {ftGraphic, TBinaryText::Base64, [&] { return Text(anyBytes()); }},
        {ftTypedBinary, TBinaryText::Omit, [&] { return Text(anyBytes()); }},
    };
    for (const Kind& k : kinds) {
        for (int i = 0; i < 3000; ++i) {
            TCsvText kind;
            const std::string text = CellOf(k.type, k.value(), k.binary, 40, &kind);
            if (text == kBlank) continue;
            const char* bytes = CsvTextBytes(kind, k.binary);
            ASSERT_NE(bytes, nullptr) << int(k.type);
            const std::string_view allowed = bytes;
            for (char c : text) ASSERT_NE(allowed.find(c), std::string_view::npos) << int(k.type) << " " << text;
            if (!text.empty()) {
                ASSERT_NE(text.front(), ' ') << text;
                ASSERT_NE(text.back(), ' ') << text;
            }
        }
    }
    TCsvText kind;
    CellOf(ftString, Text("x"), TBinaryText::Hex, 5, &kind);
    EXPECT_EQ(kind, TCsvText::Text);
    CellOf(ftMemo, Text("x"), TBinaryText::Hex, 0, &kind);
    EXPECT_EQ(kind, TCsvText::Text);
    CellOf(ftBCD, Text("1.5"), TBinaryText::Hex, 0, &kind);
    EXPECT_EQ(kind, TCsvText::Decimal);
    EXPECT_EQ(CsvTextBytes(TCsvText::Text, TBinaryText::Hex), nullptr);
    EXPECT_EQ(CsvTextBytes(TCsvText::Decimal, TBinaryText::Hex), nullptr);
}

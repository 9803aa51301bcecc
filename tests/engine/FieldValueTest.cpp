// The one-call value accessors (Get...) against IsNull and the accessor of
// the type, which stay the reference.
#include "TableTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace dorvek {
namespace {

using namespace testing;
using test::ParadoxDay;
using test::Value;

bool SameDouble(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every accessor of every field of the current record.
void ExpectGettersAgree(const TTable& table, const std::string& where) {
    for (int i = 0; i < table.FieldCount(); ++i) {
        const TField& f = *table.Fields(i);
        const std::string what = where + " " + f.FieldName();
        const bool present = !f.IsNull();
        std::int32_t integer = -7;
        double number = -7;
        TDateTime stamp = -7;
        std::string_view bytes = "unchanged";
        ASSERT_EQ(f.GetInteger(integer), present) << what;
        ASSERT_EQ(f.GetFloat(number), present) << what;
        ASSERT_EQ(f.GetDateTime(stamp), present) << what;
        ASSERT_EQ(f.GetBytes(bytes), present) << what;
        if (!present) {
            // A null value leaves the variables alone.
            EXPECT_EQ(integer, -7) << what;
            EXPECT_EQ(bytes, "unchanged") << what;
            continue;
        }
        EXPECT_EQ(integer, f.AsInteger()) << what;
        EXPECT_TRUE(SameDouble(number, f.AsFloat())) << what;
        EXPECT_TRUE(SameDouble(stamp, f.AsDateTime())) << what;
        std::string_view expected = f.AsBytes();
        if (f.DataType() == ftString) expected = expected.substr(0, expected.find('\0'));
        EXPECT_EQ(bytes, expected) << what;
    }
}

TEST(FieldValue, GettersAgreeWithTheAccessorsOnEveryFixture) {
    UseCLocale();
    int opened = 0;
    for (const auto& entry : std::filesystem::directory_iterator(DORVEK_FIXTURES)) {
        const std::string name = entry.path().filename().string();
        const std::string extension = entry.path().extension().string();
        if (extension != ".db" && extension != ".DB") continue;
        TTable table;
        PointAt(table, entry.path().string());
        try {
            table.Open();
        } catch (const std::exception&) {
            continue; // the damaged and the protected ones have their own suites
        }
        ++opened;
        for (int record = 1; !table.Eof(); table.Next(), ++record)
            ExpectGettersAgree(table, name + " record " + std::to_string(record));
    }
    EXPECT_GT(opened, 20);
}

// Every type beside its blank, texts that need converting, a text that fills
// its field and bytes that are partly zero.
TEST(FieldValue, GettersAgreeWithTheAccessorsForEveryTypeAndBlank) {
    UseCLocale();
    const std::string bytes = WrittenTable(test::Level::V7, 2, 850, [](test::ParadoxWriter& w) {
        const std::pair<char, int> fields[] = {{'A', 6}, {'S', 0}, {'I', 0}, {'+', 0}, {'N', 0}, {'$', 0},
                                               {'D', 0}, {'T', 0}, {'@', 0}, {'L', 0}, {'#', 2}, {'Y', 4}};
        for (const auto& [type, size] : fields) w.AddField(type, size, std::string("F") + type);
        w.AddRecord({"abc", -5, -70000, 1, 2.5, -0.25, ParadoxDay(1899, 12, 29), 45296789,
                     static_cast<double>(ParadoxDay(2024, 2, 29)) * 86400000.0 + 1, true, "-1.25",
                     Value::Raw(std::string("\0\x01\0\x02", 4))});
        w.AddRecord({"\x81\x94x", 32767, 2147483647, 2, -1e300, 0.0, ParadoxDay(9999, 12, 31), 86399999,
                     static_cast<double>(ParadoxDay(1, 1, 1)) * 86400000.0, false, "0.00",
                     Value::Raw(std::string("\xFF\xFF\xFF\xFF", 4))});
        w.AddRecord({"sixsix", Value(), Value(), 3, Value(), Value(), Value(), Value(), Value(), Value(), Value(),
                     Value()});
        w.AddRecord({Value(), -32767, -2147483647, 4, 1e-300, 1.0, ParadoxDay(1, 1, 1), 0,
                     static_cast<double>(ParadoxDay(9999, 12, 31)) * 86400000.0 + 86399999, Value(), "7",
                     Value::Raw(std::string("\x01", 1))});
    });
    TTable table;
    OpenBytes(table, bytes);
    int records = 0;
    for (; !table.Eof(); table.Next()) ExpectGettersAgree(table, "record " + std::to_string(++records));
    EXPECT_EQ(records, 4);
}

// A text that goes on after its first zero byte, in an alpha field and in a
// memo's leader, beside texts that end with zeros, fill their field or are
// blank with bytes after the zero; other types never say so.
TEST(FieldValue, TextsCutAtAZeroByte) {
    UseCLocale();
    const std::string bytes = WrittenTable(test::Level::V7, 2, 1252, [](test::ParadoxWriter& w) {
        w.AddField('A', 10, "Text");
        w.AddField('M', 20, "Memo");
        w.AddField('Y', 4, "Raw");
        w.AddRecord({Value::Raw(std::string("ab\0cd", 5)), std::string("x\0y", 3), Value::Raw(std::string("a\0b", 3))});
        w.AddRecord({"ab", "x", Value::Raw("abcd")});
        w.AddRecord({Value::Raw(std::string("\0\0zz", 4)), Value(), Value()});
        w.AddRecord({"abcdefghij", std::string("x\0\0", 3), Value()});
        w.AddRecord({Value::Raw(std::string("a\0\0\0\0\0\0\0\0z", 10)), Value(), Value()});
    });
    TTable table;
    OpenBytes(table, bytes);
    const bool expected[][3] = {{true, true, false}, {false, false, false}, {true, false, false},
                                {false, false, false}, {true, false, false}};
    for (const auto& row : expected) {
        ASSERT_FALSE(table.Eof());
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(table.Fields(i)->TextCutAtZero(), row[i]) << "record " << table.RecNo() << ", field " << i;
        table.Next();
    }
    EXPECT_TRUE(table.Eof());
}

// The text ends at its first zero byte or at the field's end, and is
// converted when a byte before its end is not ASCII: every length with the
// zero byte (and one more non-ASCII byte after it) and the one non-ASCII byte
// at every place. 0x81 in code page 850 is 0xFC (u with diaeresis) in 1252.
TEST(FieldValue, TextsOfEveryLengthWithANonAsciiByteAnywhere) {
    UseCLocale();
    constexpr int kWidth = 19;
    struct Case {
        std::string stored, text;
    };
    std::vector<Case> cases;
    for (int length = 0; length <= kWidth; ++length) {
        const std::string plain(static_cast<std::size_t>(length), 'a');
        std::string after = length < kWidth ? std::string(1, '\0') + "\x81" : "";
        cases.push_back({plain + after, plain});
        for (int at = 0; at < length; ++at) {
            std::string stored = plain, text = plain;
            stored[static_cast<std::size_t>(at)] = '\x81';
            text[static_cast<std::size_t>(at)] = '\xFC';
            cases.push_back({stored + after, text});
        }
    }
    const std::string bytes = WrittenTable(test::Level::V7, 4, 850, [&](test::ParadoxWriter& w) {
        w.AddField('A', kWidth, "TEXT");
        for (const Case& c : cases) w.AddRecord({Value::Raw(c.stored.substr(0, kWidth))});
    });
    TTable table;
    OpenBytes(table, bytes);
    for (const Case& c : cases) {
        ASSERT_FALSE(table.Eof());
        const TField& field = *table.Fields(0);
        std::string_view text;
        EXPECT_EQ(field.GetBytes(text), !c.text.empty()) << c.stored;
        if (!c.text.empty()) {
            EXPECT_EQ(text, c.text) << c.stored;
        }
        EXPECT_EQ(field.AsBytes(), c.text) << c.stored;
        table.Next();
    }
    EXPECT_TRUE(table.Eof());
}

// A source of its own that keeps only IsNull and the accessors: Get... is
// built from them, and a string ends before its first zero byte.
TEST(FieldValue, TheDefaultGettersAskIsNullAndTheAccessor) {
    class Plain final : public TField {
    public:
        Plain(TFieldType type, bool null, std::string text) : TField("P", type, 8), null_(null), text_(std::move(text)) {}
        bool IsNull() const override { return null_; }
        std::int32_t AsInteger() const override { return 42; }
        double AsFloat() const override { return 1.5; }
        TDateTime AsDateTime() const override { return -1.25; }
        bool AsBoolean() const override { return true; }
        std::string_view AsBytes() const override { return text_; }

    private:
        bool null_;
        std::string text_;
    };
    const std::string stored("ab\0cd", 5);
    const Plain string(ftString, false, stored), bytes(ftBytes, false, stored), null(ftString, true, stored);
    std::int32_t integer = 0;
    double number = 0;
    TDateTime stamp = 0;
    std::string_view text;
    EXPECT_TRUE(string.GetInteger(integer));
    EXPECT_EQ(integer, 42);
    EXPECT_TRUE(string.GetFloat(number));
    EXPECT_EQ(number, 1.5);
    EXPECT_TRUE(string.GetDateTime(stamp));
    EXPECT_EQ(stamp, -1.25);
    EXPECT_TRUE(string.GetBytes(text));
    EXPECT_EQ(text, "ab");
    EXPECT_TRUE(bytes.GetBytes(text));
    EXPECT_EQ(text, stored);
    text = "kept";
    EXPECT_FALSE(null.GetBytes(text));
    EXPECT_FALSE(null.GetInteger(integer));
    EXPECT_EQ(text, "kept");
}

} // namespace
} // namespace dorvek

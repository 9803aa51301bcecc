// The typed value of every field type, read through the one visitor, and the
// facts of the columns, worked out from the values the test writer stored.

#include "TableTestSupport.h"
#include "engine/TypedValue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace dorvek;
using namespace dorvek::testing;
using dorvek::test::Level;
using dorvek::test::ParadoxDay;
using dorvek::test::Value;

namespace {

// Each call as text.
struct Recorder {
    std::string seen;
    void Null() { seen = "null"; }
    void Integer(std::int64_t v) { seen = "integer " + std::to_string(v); }
    void Boolean(bool v) { seen = v ? "boolean true" : "boolean false"; }
    void Float(double v) { seen = "float " + std::to_string(v); }
    void Decimal(std::string_view v) { seen = "decimal " + std::string(v); }
    void Date(std::int32_t day) { seen = "date " + std::to_string(day); }
    void Time(std::int32_t ms) { seen = "time " + std::to_string(ms); }
    void Timestamp(std::int32_t day, std::int32_t ms) {
        seen = "timestamp " + std::to_string(day) + " " + std::to_string(ms);
    }
    void Text(std::string_view v) { seen = "text " + std::string(v); }
    void Bytes(std::string_view v, TFieldType type) {
        seen = "bytes " + std::to_string(int(type)) + " " + std::to_string(v.size()) + " " + std::string(v);
    }
};

struct Column {
    char type;
    int size;
    Value value;
    std::string seen;
    std::string blank = "null";
};

} // namespace

TEST(TypedValue, EveryTypeAndItsBlank) {
    UseCLocale();
    const std::int32_t leapDay = ParadoxDay(2000, 2, 29);
    const double stamp = (static_cast<double>(leapDay) * 86400000.0) + 35000.0;
    const std::string day = std::to_string(leapDay);
    const std::vector<Column> columns = {
        {'A', 10, "abc", "text abc"},
        {'S', 0, -32767, "integer -32767"},
        {'I', 0, 2147483647, "integer 2147483647"},
        {'+', 0, 7, "integer 7"},
        {'N', 0, 1.5, "float 1.500000"},
        {'$', 0, -222.25, "float -222.250000"},
        {'L', 0, true, "boolean true"},
        {'#', 2, "-1.5", "decimal -1.50"},
        {'D', 0, leapDay, "date " + day},
        {'T', 0, 47100250, "time 47100250"},
        {'@', 0, stamp, "timestamp " + day + " 35000"},
        {'M', 19, "memo text", "text memo text"},
        {'B', 13, "xyz", "bytes 15 3 xyz"},
        // Always Size bytes, a zero byte among them.
        {'Y', 3, Value::Raw(std::string("\x01\x02\0", 3)), std::string("bytes 12 3 \x01\x02\0", 14)},
    };
    const std::string bytes = WrittenTable(Level::V7, 4, 1252, [&](test::ParadoxWriter& w) {
        for (std::size_t i = 0; i < columns.size(); ++i)
            w.AddField(columns[i].type, columns[i].size, "F" + std::to_string(i));
        std::vector<Value> values, blanks(columns.size());
        for (const Column& c : columns) values.push_back(c.value);
        w.AddRecord(values);
        w.AddRecord(blanks);
    });
    TTable t;
    OpenBytes(t, bytes);
    ASSERT_EQ(t.FieldCount(), static_cast<int>(columns.size()));
    for (int record = 0; record < 2; ++record) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            Recorder r;
            VisitValue(*t.Fields(static_cast<int>(i)), r);
            EXPECT_EQ(r.seen, record == 0 ? columns[i].seen : columns[i].blank)
                << "type " << columns[i].type << ", record " << record + 1;
        }
        t.Next();
    }
}

TEST(TypedValue, TheFactsOfTheColumns) {
    UseCLocale();
    const std::string bytes = WrittenTable(Level::V7, 4, 1252, [](test::ParadoxWriter& w) {
        w.AddField('A', 12, "Name");
        w.AddField('#', 4, "Exact");
        w.AddField('$', "Paid");
        w.AddField('M', 20, "Note");
    });
    TTable t;
    OpenBytes(t, bytes);
    struct Expected {
        char letter;
        std::string_view name;
        int stored, precision, scale;
    };
    const Expected expected[] = {{'A', "Alpha", 12, 0, 0}, {'#', "BCD", 4, 32, 4}, {'$', "Money", 8, 0, 0},
                                 {'M', "Memo", 20, 0, 0}};
    ASSERT_EQ(t.FieldCount(), 4);
    for (int i = 0; i < 4; ++i) {
        const TFieldFacts& f = t.Fields(i)->Facts();
        EXPECT_EQ(f.Letter, expected[i].letter);
        EXPECT_EQ(f.TypeName, expected[i].name);
        EXPECT_EQ(f.StoredSize, expected[i].stored) << f.Letter;
        EXPECT_EQ(f.Precision, expected[i].precision) << f.Letter;
        EXPECT_EQ(f.Scale, expected[i].scale) << f.Letter;
        EXPECT_FALSE(f.Key);
    }
    ASSERT_NE(t.Facts(), nullptr);
    EXPECT_EQ(t.Facts()->VersionByte, 12);
    EXPECT_EQ(t.Facts()->PrimaryKeyFields, 0);
    t.Close();
    EXPECT_EQ(t.Facts(), nullptr);

    // A keyed table: its first field makes up the primary key.
    TTable customer;
    PointAt(customer, FixturePath("CUSTOMER.DB"));
    customer.Open();
    ASSERT_NE(customer.Facts(), nullptr);
    EXPECT_EQ(customer.Facts()->PrimaryKeyFields, 1);
    EXPECT_TRUE(customer.Facts()->Indexed);
    EXPECT_TRUE(customer.Fields(0)->Facts().Key);
    EXPECT_FALSE(customer.Fields(1)->Facts().Key);
    EXPECT_EQ(customer.Fields(0)->Facts().Letter, '+');
}

// Damaged copies of real and written tables: each gives a clear error that
// names the table and the place, and never reads out of bounds.
#include "TableTestSupport.h"

#include "engine/Exceptions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace dorvek {
namespace {

using namespace testing;
using test::Level;
using test::ParadoxWriter;

void Put16(std::string& b, std::size_t at, unsigned v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}

// How a walk over every record ended: the error ("" when there was none) and,
// for damage found in the blocks, where it was.
struct Outcome {
    std::string error;
    const EDamagedTable* damage() const { return damaged ? &where : nullptr; }
    bool damaged = false;
    EDamagedTable where{"", 0, 0, ""};
};

// The damaged tables are copies of CUSTOMER.DB or have no large objects: their
// memos are those of CUSTOMER.MB, which stays whole.
Outcome Walk(const std::string& bytes, int* records = nullptr) {
    static const std::string mb = ReadFile(FixturePath("CUSTOMER.MB"));
    TTable t;
    Outcome outcome;
    try {
        t.Open(std::make_unique<TMemorySource>(bytes), "damaged.db", std::make_unique<TMemorySource>(mb));
        int n = 0;
        for (t.First(); !t.Eof(); t.Next()) {
            ++n;
            for (int i = 0; i < t.FieldCount(); ++i) t.Fields(i)->AsBytes();
        }
        if (records) *records = n;
    } catch (const EDamagedTable& e) {
        outcome.error = e.what();
        outcome.damaged = true;
        outcome.where = e;
    } catch (const EDatabaseError& e) {
        outcome.error = e.what();
    }
    return outcome;
}

// CUSTOMER.DB: 2 KB blocks from 0x800, chain 1-2-3-4 with 5 records of 394 bytes each;
// field descriptors from 0x78, field names from 0x181 + 6 * 10.
const std::string& Customer() {
    static const std::string bytes = ReadFile(FixturePath("CUSTOMER.DB"));
    return bytes;
}

// A written 7.x table: 1 KB blocks from 0x800, 5 blocks of 4 records of 49 bytes.
const std::string& Written() {
    static const std::string bytes = WrittenTable(Level::V7, 1, 1252, [](ParadoxWriter& w) {
        w.AddField('A', 30, "Name");
        w.AddField('#', 2, "Amount");
        w.AddField('S', "Small");
        w.SetRecordsPerBlock(4);
        for (int i = 0; i < 20; ++i) w.AddRecord({"n", "1.5", i});
    });
    return bytes;
}

constexpr std::size_t kBlock1 = 0x800;
std::size_t CustomerBlock(int k) { return kBlock1 + (k - 1) * 2048u; }
std::size_t WrittenBlock(int k) { return kBlock1 + (k - 1) * 1024u; }

struct Damage {
    const char* what;
    const std::string& (*base)();
    std::function<void(std::string&)> change;
    const char* message; // part of the error
    // Damage in the blocks: the block at fault (the one whose link cannot be
    // followed; 0: the header's link) and the record, in table order, that
    // could not be reached. 0, 0: the table is refused as a whole.
    std::uint32_t block = 0;
    std::uint64_t record = 0;
};

const Damage kDamages[] = {
    // The header.
    {"cut to 50 bytes", Customer, [](std::string& b) { b.resize(50); }, "holds only 50 bytes"},
    {"cut inside the header", Customer, [](std::string& b) { b.resize(1000); },
     "shorter (1000 bytes) than its header (2048 bytes)"},
    {"an index file", Customer, [](std::string& b) { b[0x04] = 1; }, "an index file, not a table"},
    {"unknown level", Customer, [](std::string& b) { b[0x39] = 13; }, "unknown table level 13"},
    {"block size 0", Customer, [](std::string& b) { b[0x05] = 0; }, "invalid block size"},
    {"block size 33 KB", Customer, [](std::string& b) { b[0x05] = 33; }, "invalid block size"},
    {"record size altered", Customer, [](std::string& b) { Put16(b, 0x00, 393); },
     "record size 393 differs from the sum of the field sizes (394)"},
    {"no fields", Customer, [](std::string& b) { Put16(b, 0x21, 0); }, "no fields"},
    {"field count too large", Customer, [](std::string& b) { Put16(b, 0x21, 5000); }, "too small for 5000 fields"},
    {"header size beyond the file", Customer, [](std::string& b) { Put16(b, 0x02, 0xF000); }, "than its header"},
    {"header size too small", Customer, [](std::string& b) { Put16(b, 0x02, 0x40); }, "invalid header size 64"},
    {"used header size beyond the header", Customer, [](std::string& b) { Put16(b, 0x51, 0x900); },
     "used size 2304 exceeds"},
    {"records but no first block", Customer, [](std::string& b) { Put16(b, 0x0E, 0); },
     "counts 20 records but names no first data block"},
    {"unknown field type", Customer, [](std::string& b) { b[0x78 + 2] = 0x07; },
     "field 2 (FirstName) has an unknown type 0x07"},
    {"date of size 3", Customer, [](std::string& b) { b[0x78 + 19] = 3; }, "field 10 (DateEntered) of type D has size 3, not 4"},
    {"BCD scale 40", Written, [](std::string& b) { b[0x78 + 3] = 40; }, "BCD scale of 40"},
    {"records too large for the block", Written, [](std::string& b) { Put16(b, 0x00, 1100); },
     "records of 1100 bytes do not fit in blocks of 1024 bytes"},
    // The field names.
    {"control character in a name", Customer, [](std::string& b) { b[0x181 + 60] = 0x01; }, "name of field 1 holds a control character"},
    {"empty name", Customer, [](std::string& b) { b[0x181 + 60] = 0; }, "field 1 has an empty name"},
    {"names run past the header", Customer,
     [](std::string& b) { std::fill(b.begin() + 0x181 + 60, b.begin() + 0x800, 'x'); },
     "runs past the end of the header"},
    // The block chain.
    {"first block beyond the file", Customer, [](std::string& b) { Put16(b, 0x0E, 77); },
     "names block 77 as its first block, but the file holds 4 blocks", 0, 1},
    {"chain beyond the file", Customer, [](std::string& b) { Put16(b, CustomerBlock(2), 99); },
     "names block 99 after block 2, but the file holds 4 blocks", 2, 11},
    {"looping chain", Written, [](std::string& b) { Put16(b, WrittenBlock(3), 2); },
     "returns to block 2 after block 3 (a loop)", 3, 13},
    {"block chained to itself", Written, [](std::string& b) { Put16(b, WrittenBlock(1), 1); },
     "returns to block 1 after block 1", 1, 5},
    {"last record offset not a record boundary", Written, [](std::string& b) { Put16(b, WrittenBlock(2) + 4, 3); },
     "block 2 has an invalid last record offset 3", 2, 5},
    {"last record offset past the block", Written, [](std::string& b) { Put16(b, WrittenBlock(4) + 4, 49 * 25); },
     "block 4 has an invalid last record offset 1225", 4, 13},
    {"cut inside a record", Customer, [](std::string& b) { b.resize(CustomerBlock(2) + 1000); },
     "record 3 of block 2 is cut off by the end of the file", 2, 8},
    {"cut inside a block header", Customer, [](std::string& b) { b.resize(CustomerBlock(3) + 3); },
     "block 3 is cut off by the end of the file", 3, 11},
    // Block headers that contradict the chain.
    {"a wrong back link", Customer, [](std::string& b) { Put16(b, CustomerBlock(2) + 2, 3); },
     "block 2 links back to block 3, but the chain reaches it from block 1", 2, 6},
    {"a link past two blocks", Customer, [](std::string& b) { Put16(b, CustomerBlock(1), 4); },
     "block 4 links back to block 3, but the chain reaches it from block 1", 4, 6},
    {"a first block that links back", Written, [](std::string& b) { Put16(b, WrittenBlock(1) + 2, 5); },
     "block 1 links back to block 5, but it is the chain's first block", 1, 1},
    {"a zeroed block header", Customer, [](std::string& b) { std::fill_n(b.begin() + CustomerBlock(3), 6, '\0'); },
     "block 3 has a header of zero bytes alone", 3, 11},
    {"a zeroed first block header", Written, [](std::string& b) { std::fill_n(b.begin() + WrittenBlock(1), 6, '\0'); },
     "block 1 has a header of zero bytes alone", 1, 1},
};

TEST(DamagedTable, EachDamageGivesItsError) {
    UseCLocale();
    for (const Damage& d : kDamages) {
        SCOPED_TRACE(d.what);
        std::string bytes = d.base();
        d.change(bytes);
        const Outcome outcome = Walk(bytes);
        const std::string& error = outcome.error;
        EXPECT_NE(error.find(d.message), std::string::npos) << error;
        EXPECT_NE(error.find("damaged.db"), std::string::npos) << error;
        const EDamagedTable* damage = outcome.damage();
        ASSERT_EQ(damage != nullptr, d.record != 0) << error;
        if (!damage) continue;
        EXPECT_EQ(damage->Block, d.block);
        EXPECT_EQ(damage->Record, d.record);
        // What is wrong, apart from the table's name; the message keeps it whole.
        EXPECT_NE(damage->What.find(d.message), std::string::npos) << damage->What;
        EXPECT_EQ(damage->What.find("damaged.db"), std::string::npos) << damage->What;
        EXPECT_NE(error.find(damage->What), std::string::npos) << error;
    }
}

TEST(DamagedTable, ErrorsWhileMovingNameTheRecord) {
    std::string bytes = Written();
    Put16(bytes, WrittenBlock(3), 2);
    TTable t;
    OpenBytes(t, bytes, "loop.db");
    int n = 0;
    try {
        for (t.First(); !t.Eof(); t.Next()) ++n;
        FAIL() << "no error";
    } catch (const EDamagedTable& e) {
        EXPECT_NE(std::string(e.what()).find("while moving to record 13"), std::string::npos) << e.what();
        EXPECT_EQ(e.Block, 3u);
        EXPECT_EQ(e.Record, 13u);
    }
    EXPECT_EQ(n, 12);
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(t.Fields(2)->AsInteger(), 11); // the last good record stays current
}

TEST(DamagedTable, HarmlessFaultsAreRead) {
    int records = 0;
    // A final block cut short after its last record, as in a real table.
    std::string cut = Customer();
    cut.resize(CustomerBlock(4) + 6 + 5 * 394);
    EXPECT_EQ(Walk(cut, &records).error, "");
    EXPECT_EQ(records, 20);
    // Block counts that disagree with the chain.
    std::string links = Customer();
    Put16(links, 0x0A, 9);
    Put16(links, 0x10, 2);
    EXPECT_EQ(Walk(links, &records).error, "");
    EXPECT_EQ(records, 20);
    // Free blocks outside the chain are passed over: 1 -> 4 skips blocks 2 and 3.
    std::string skip = Customer();
    Put16(skip, CustomerBlock(1), 4);
    Put16(skip, CustomerBlock(4) + 2, 1);
    EXPECT_EQ(Walk(skip, &records).error, "");
    EXPECT_EQ(records, 10);
    // A table of one block with one record may have a header of zero bytes
    // alone (no links, the last record at offset 0), when its header says so.
    const std::string one = WrittenTable(Level::V7, 1, 1252, [](ParadoxWriter& w) {
        w.AddField('S', "Small");
        w.AddRecord({7});
    });
    ASSERT_EQ(one.substr(WrittenBlock(1), 6), std::string(6, '\0'));
    EXPECT_EQ(Walk(one, &records).error, "");
    EXPECT_EQ(records, 1);
    // One that counts two records, or two blocks in use, does not.
    std::string two = one;
    two[0x06] = 2;
    EXPECT_NE(Walk(two).error.find("block 1 has a header of zero bytes alone"), std::string::npos);
    two = one;
    Put16(two, 0x0A, 2);
    EXPECT_NE(Walk(two).error.find("block 1 has a header of zero bytes alone"), std::string::npos);
}

} // namespace
} // namespace dorvek

namespace dorvek {
namespace {

// Walks every record; returns the table's count warning afterwards.
std::string CountWarningAfterWalk(const std::string& bytes) {
    TTable t;
    OpenBytes(t, bytes, "counted.db");
    for (t.First(); !t.Eof(); t.Next()) {
    }
    t.Close();
    return t.CountWarning();
}

TEST(DamagedTable, ARecordCountThatDisagreesWithTheBlocksIsSaid) {
    EXPECT_EQ(CountWarningAfterWalk(Customer()), "");
    // The header claims five records more than the chain holds.
    std::string more = Customer();
    more[0x06] = 25;
    EXPECT_EQ(CountWarningAfterWalk(more), "Table 'counted.db': the header counts 25 records, but its blocks hold 20");
    // A chain cut from block 1 straight to block 4 loses two blocks of five records.
    std::string skip = Customer();
    Put16(skip, CustomerBlock(1), 4);
    Put16(skip, CustomerBlock(4) + 2, 1);
    EXPECT_EQ(CountWarningAfterWalk(skip), "Table 'counted.db': the header counts 20 records, but its blocks hold 10");
    // A table whose header counts records but whose only block holds none.
    std::string none = Customer();
    Put16(none, CustomerBlock(1), 0);
    Put16(none, CustomerBlock(1) + 4, 0xFFFF & -394);
    EXPECT_EQ(CountWarningAfterWalk(none), "Table 'counted.db': the header counts 20 records, but its blocks hold 0");
}

void Put32(std::string& b, std::size_t at, std::uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

// A header count of 2^31 or more cannot be right: the table's count is then
// the records its blocks hold, up to where the walk finds damage, so that it
// agrees with the records the walk delivers.
TEST(DamagedTable, AHeaderCountBeyondAnyIntGivesWayToTheBlocks) {
    const std::string protectedTable = WrittenTable(Level::V7, 1, 1252, [](ParadoxWriter& w) {
        w.AddField('A', 30, "Name");
        w.AddField('#', 2, "Amount");
        w.AddField('S', "Small");
        w.SetRecordsPerBlock(4);
        w.SetPassword("secret");
        for (int i = 0; i < 20; ++i) w.AddRecord({"n", "1.5", i});
    });
    struct Case {
        const char* what;
        std::uint32_t headerCount;
        std::function<void(std::string&)> change;
        int records; // the count and the records walked
        bool damaged;
        bool encrypted = false;
    };
    auto none = [](std::string&) {};
    const Case cases[] = {
        {"2^31", 0x80000000u, none, 20, false},
        {"2^32 - 1", 0xFFFFFFFFu, none, 20, false},
        {"a loop from block 3 back to block 2", 0x80000000u, [](std::string& b) { Put16(b, WrittenBlock(3), 2); },
         12, true},
        {"block 2 names block 9 of 5", 0x80000000u, [](std::string& b) { Put16(b, WrittenBlock(2), 9); }, 8, true},
        {"block 4 with an offset between records", 0x80000000u,
         [](std::string& b) { Put16(b, WrittenBlock(4) + 4, 43); }, 12, true},
        {"block 3 with a header of zero bytes alone", 0x80000000u,
         [](std::string& b) { std::fill_n(b.begin() + WrittenBlock(3), 6, '\0'); }, 8, true},
        {"block 4 linking back to block 1", 0x80000000u, [](std::string& b) { Put16(b, WrittenBlock(4) + 2, 1); }, 12,
         true},
        {"block 2 without records", 0x80000000u,
         [](std::string& b) { Put16(b, WrittenBlock(2) + 4, 0xFFFF & -49); }, 16, false},
        // Block 5 keeps its header and two of its four records (6 + 2 * 49 bytes, and 10 more).
        {"the file ends in the third record of block 5", 0x80000000u,
         [](std::string& b) { b.resize(WrittenBlock(5) + 6 + 2 * 49 + 10); }, 18, true},
        {"the file ends in the header of block 5", 0xFFFFFFFFu,
         [](std::string& b) { b.resize(WrittenBlock(5) + 3); }, 16, true},
        {"encrypted", 0x80000000u, none, 20, false, true},
        // 300 bytes are one whole cipher unit of 256, which holds all four records of 49 bytes.
        {"encrypted, block 5 cut to 300 bytes", 0x80000000u,
         [](std::string& b) { b.resize(WrittenBlock(5) + 300); }, 20, false, true},
        // 200 bytes are no whole cipher unit: block 5 cannot be read.
        {"encrypted, block 5 cut to 200 bytes", 0x80000000u,
         [](std::string& b) { b.resize(WrittenBlock(5) + 200); }, 16, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = c.encrypted ? protectedTable : Written();
        Put32(bytes, 0x06, c.headerCount);
        c.change(bytes);
        TTable t;
        t.Options.Passwords = std::vector<std::string>{"secret"};
        OpenBytes(t, bytes, "counted.db");
        EXPECT_EQ(t.RecordCount(), c.records);
        int walked = 0;
        bool damaged = false;
        try {
            for (t.First(); !t.Eof(); t.Next()) ++walked;
        } catch (const EDamagedTable&) {
            damaged = true;
        }
        EXPECT_EQ(walked, c.records);
        EXPECT_EQ(damaged, c.damaged);
        if (!c.damaged) {
            EXPECT_EQ(t.CountWarning(), "Table 'counted.db': the header counts " + std::to_string(c.headerCount) +
                                            " records, but its blocks hold " + std::to_string(c.records));
        }
    }
    // 2^31 - 1 is a count an int holds: the header's stays.
    std::string highest = Written();
    Put32(highest, 0x06, 0x7FFFFFFFu);
    TTable t;
    OpenBytes(t, highest, "counted.db");
    EXPECT_EQ(t.RecordCount(), 2147483647);
    for (t.First(); !t.Eof(); t.Next()) {
    }
    EXPECT_EQ(t.CountWarning(), "Table 'counted.db': the header counts 2147483647 records, but its blocks hold 20");
}

} // namespace
} // namespace dorvek

namespace dorvek {
namespace {

// With MissingRecordsAreDamage a walk to the end that found fewer records
// than the header counts fails there, as damage in the blocks does; more
// records than counted lose nothing and are only said.
TEST(DamagedTable, FewerRecordsThanCountedAreDamageWhenAsked) {
    struct Case {
        const char* what;
        std::function<void(std::string&)> change;
        int walked;        // records delivered before the end
        std::uint32_t block; // where the walk ended; 0: none held records
        std::string damage; // "" when the walk ends without
    };
    const Case cases[] = {
        {"five more counted", [](std::string& b) { b[0x06] = 25; }, 20, 4,
         "the header counts 25 records, but its blocks hold 20"},
        {"a chain from block 1 to block 4",
         [](std::string& b) {
             Put16(b, CustomerBlock(1), 4);
             Put16(b, CustomerBlock(4) + 2, 1);
         },
         10, 4, "the header counts 20 records, but its blocks hold 10"},
        {"a count beyond any int", [](std::string& b) { b[0x09] = '\x80'; }, 20, 4,
         "the header counts 2147483668 records, but its blocks hold 20"},
        {"no records at all",
         [](std::string& b) {
             Put16(b, CustomerBlock(1), 0);
             Put16(b, CustomerBlock(1) + 4, 0xFFFF & -394);
         },
         0, 1, "the header counts 20 records, but its blocks hold 0"},
        {"five fewer counted", [](std::string& b) { b[0x06] = 15; }, 20, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = Customer();
        c.change(bytes);
        TTable t;
        t.Options.MissingRecordsAreDamage = true;
        // The walk Open starts does not fail: the caller's First or Next does.
        OpenBytes(t, bytes, "counted.db");
        int walked = 0;
        std::string error;
        try {
            for (t.First(); !t.Eof(); t.Next()) ++walked;
        } catch (const EDamagedTable& e) {
            error = e.what();
            EXPECT_EQ(e.What, c.damage);
            EXPECT_EQ(e.Block, c.block);
            EXPECT_EQ(e.Record, static_cast<std::uint64_t>(c.walked) + 1);
            EXPECT_TRUE(t.Eof());
        }
        EXPECT_EQ(walked, c.walked);
        EXPECT_EQ(error, c.damage.empty() ? "" : "Table 'counted.db': " + c.damage);
        EXPECT_NE(t.CountWarning(), "");
        // Without the option, or with salvage (whose report has the numbers), the walk ends as usual.
        for (const bool salvage : {false, true}) {
            TTable other;
            other.Options.MissingRecordsAreDamage = salvage;
            if (salvage) other.Options.Damage = TDamage::Salvage;
            OpenBytes(other, bytes, "counted.db");
            EXPECT_NO_THROW(for (other.First(); !other.Eof(); other.Next()){});
        }
    }
}

} // namespace
} // namespace dorvek

// The salvage walk over damaged copies of written and real tables: exactly the
// records the rule lets through, in its order, and every loss said as data.
// Which records survive is worked out from the block layout of each table.
#include "TableTestSupport.h"

#include "engine/Exceptions.h"
#include "engine/SalvageReport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace dorvek {
namespace {

using namespace testing;
using test::Level;
using test::ParadoxWriter;

unsigned Le16(const std::string& b, std::size_t at) {
    return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}

void Put16(std::string& b, std::size_t at, int v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// A table's bytes with its blocks at hand.
struct Blocks {
    std::string bytes;
    std::size_t At(int k) const {
        return Le16(bytes, 0x02) + std::size_t(k - 1) * bytes[0x05] * 1024u;
    }
    int RecordSize() const { return static_cast<int>(Le16(bytes, 0x00)); }
    void Next(int k, int next) { Put16(bytes, At(k), next); }
    void Prev(int k, int prev) { Put16(bytes, At(k) + 2, prev); }
    void LastOffset(int k, int offset) { Put16(bytes, At(k) + 4, offset); }
    void ZeroHeader(int k) { std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(At(k)), 6, '\0'); }
    // The file ends this many bytes into block k.
    void CutAt(int k, std::size_t into) { bytes.resize(At(k) + into); }
    // n blocks of zero bytes after the last.
    void ZeroTail(int n) { bytes.append(std::size_t(n) * bytes[0x05] * 1024u, '\0'); }
    void HeaderRecords(int n) { Put16(bytes, 0x06, n); }
    void UsedBlocks(int n) { Put16(bytes, 0x0A, n); }
    void FirstBlock(int n) { Put16(bytes, 0x0E, n); }
};

// 20 records numbered 0 to 19, four to a block of 1 KB: block k holds the
// records 4(k-1) to 4(k-1)+3 and links to block k+1; records of 22 bytes.
Blocks Written(const std::string& password = "") {
    return {WrittenTable(Level::V7, 1, 1252, [&](ParadoxWriter& w) {
        w.AddField('S', "No");
        w.AddField('A', 20, "Name");
        w.SetRecordsPerBlock(4);
        if (!password.empty()) w.SetPassword(password);
        for (int i = 0; i < 20; ++i) w.AddRecord({i, "name " + std::to_string(i)});
    })};
}

std::vector<int> Numbers(std::initializer_list<std::pair<int, int>> ranges) {
    std::vector<int> out;
    for (auto [from, to] : ranges)
        for (int i = from; i <= to; ++i) out.push_back(i);
    return out;
}

// A loss in a few words, to compare whole lists at once.
std::string Describe(const TSalvageLoss& l) {
    const std::string breaks = l.BreaksChain ? ", breaks" : "";
    const std::string b = std::to_string(l.Block);
    switch (l.Kind) {
    case TLossKind::InvalidOffset: return "offset " + b + " (" + std::to_string(l.Offset) + ")" + breaks;
    case TLossKind::BlockCutOff: return "block " + b + " cut off" + breaks;
    case TLossKind::RecordsCutOff: return "cut " + b + " (" + std::to_string(l.Count) + " records)" + breaks;
    case TLossKind::LinkOutOfRange: return "link " + b + "->" + std::to_string(l.Link) + breaks;
    case TLossKind::LinkLoop: return "loop " + b + "->" + std::to_string(l.Link) + breaks;
    case TLossKind::ChainEnded:
        return "ended at " + b + " after " + std::to_string(l.Count) + " of " + std::to_string(l.Expected) + breaks;
    case TLossKind::ValueUnreadable: return "value " + std::to_string(l.Record) + " " + l.Field + breaks;
    case TLossKind::HeaderZeroed: return "zeroed " + b + " (" + std::to_string(l.Count) + ")" + breaks;
    case TLossKind::BackLink:
        return "back " + b + "<-" + std::to_string(l.Link) + " from " + std::to_string(l.Expected) + breaks;
    case TLossKind::StrayBlock: return "stray " + b + "<-" + std::to_string(l.Link) + breaks;
    }
    return "?";
}

std::vector<std::string> Describe(const TSalvageReport& report) {
    std::vector<std::string> out;
    for (const TSalvageLoss& l : report.Losses) out.push_back(Describe(l));
    return out;
}

struct Salvaged {
    std::vector<int> numbers;       // the first field of each record
    std::vector<std::string> lines; // every field's text (none for numbers), each ending with "|"
    TSalvageReport report;
};

// mb: the bytes of the table's .MB file, if it has one.
Salvaged Walk(const std::string& bytes, TDamage damage = TDamage::Salvage, const std::string& password = "",
              const std::string& mb = "") {
    TTable t;
    t.Options.Damage = damage;
    if (!password.empty()) t.Options.Passwords = std::vector<std::string>{password};
    t.Open(std::make_unique<TMemorySource>(bytes), "salvaged.db",
           mb.empty() ? nullptr : std::make_unique<TMemorySource>(mb));
    Salvaged s;
    for (t.First(); !t.Eof(); t.Next()) {
        s.numbers.push_back(t.Fields(0)->AsInteger());
        std::string line;
        for (int i = 0; i < t.FieldCount(); ++i) line.append(t.Fields(i)->AsBytes()).append("|");
        s.lines.push_back(line);
    }
    t.Close();
    s.report = t.SalvageReport();
    return s;
}

struct Case {
    const char* what;
    std::function<void(Blocks&)> damage;
    std::vector<int> survivors;
    std::vector<std::string> losses;
};

// The chain 1 -> 5 -> 4 -> 3 -> 2: table order is not file order.
void Reversed(Blocks& b) {
    b.Next(1, 5);
    b.Next(5, 4);
    b.Prev(5, 1);
    b.Next(4, 3);
    b.Prev(4, 5);
    b.Next(3, 2);
    b.Prev(3, 4);
    b.Next(2, 0);
    b.Prev(2, 3);
}

const Case kCases[] = {
    {"sound", [](Blocks&) {}, Numbers({{0, 19}}), {}},
    {"sound, table order not file order", Reversed, Numbers({{0, 3}, {16, 19}, {12, 15}, {8, 11}, {4, 7}}), {}},
    // A skipped block: the walk goes on with its link.
    {"offset not a record boundary", [](Blocks& b) { b.LastOffset(2, 3); }, Numbers({{0, 3}, {8, 19}}),
     {"offset 2 (3)"}},
    {"offset past the block", [](Blocks& b) { b.LastOffset(4, 49 * 22); }, Numbers({{0, 11}, {16, 19}}),
     {"offset 4 (1078)"}},
    {"the first block's offset", [](Blocks& b) { b.LastOffset(1, 1); }, Numbers({{4, 19}}), {"offset 1 (1)"}},
    {"every block's offset", [](Blocks& b) { for (int k = 1; k <= 5; ++k) b.LastOffset(k, 7); }, {},
     {"offset 1 (7)", "offset 2 (7)", "offset 3 (7)", "offset 4 (7)", "offset 5 (7)"}},
    // A broken chain: the blocks not yet read follow in file order.
    {"link out of range", [](Blocks& b) { b.Next(2, 99); }, Numbers({{0, 19}}), {"link 2->99, breaks"}},
    {"link out of range, chain not in file order",
     [](Blocks& b) {
         Reversed(b);
         b.Next(4, 99);
     },
     Numbers({{0, 3}, {16, 19}, {12, 15}, {4, 7}, {8, 11}}), {"link 4->99, breaks"}},
    {"loop", [](Blocks& b) { b.Next(3, 2); }, Numbers({{0, 19}}), {"loop 3->2, breaks"}},
    {"block linked to itself", [](Blocks& b) { b.Next(1, 1); }, Numbers({{0, 19}}), {"loop 1->1, breaks"}},
    {"first block out of range", [](Blocks& b) { b.FirstBlock(77); }, Numbers({{0, 19}}), {"link 0->77, breaks"}},
    {"no first block", [](Blocks& b) { b.FirstBlock(0); }, Numbers({{0, 19}}), {"link 0->0, breaks"}},
    {"chain ends early", [](Blocks& b) { b.Next(3, 0); }, Numbers({{0, 19}}), {"ended at 3 after 3 of 5, breaks"}},
    {"chain ends early, blocks left out between",
     [](Blocks& b) {
         b.Next(1, 4);
         b.Prev(4, 1);
     },
     Numbers({{0, 3}, {12, 19}, {4, 11}}), {"ended at 5 after 3 of 5, breaks"}},
    // A header that contradicts the chain: never records. A zeroed one would
    // read as one record (its offset 0) and end the chain.
    {"zeroed block header", [](Blocks& b) { b.ZeroHeader(3); }, Numbers({{0, 7}, {12, 19}}),
     {"zeroed 3 (1), breaks"}},
    {"zeroed first block header", [](Blocks& b) { b.ZeroHeader(1); }, Numbers({{4, 19}}), {"zeroed 1 (1), breaks"}},
    // Block 4 says it follows block 3: block 1's link is as suspect as its
    // own, and in file order the block holds.
    {"link past two blocks", [](Blocks& b) { b.Next(1, 4); }, Numbers({{0, 19}}), {"back 4<-3 from 1, breaks"}},
    {"wrong back link", [](Blocks& b) { b.Prev(3, 1); }, Numbers({{0, 19}}), {"back 3<-1 from 2, breaks"}},
    {"first block links back", [](Blocks& b) { b.Prev(1, 2); }, Numbers({{0, 19}}), {"back 1<-2 from 0, breaks"}},
    // A tail of zeros after a header that counts more blocks in use: one loss for the run.
    {"zero-filled tail",
     [](Blocks& b) {
         b.ZeroTail(10);
         b.UsedBlocks(15);
     },
     Numbers({{0, 19}}), {"ended at 5 after 5 of 15, breaks", "zeroed 6 (10)"}},
    {"zero-filled tail, two runs",
     [](Blocks& b) {
         b.ZeroTail(4);
         b.UsedBlocks(9);
         b.ZeroHeader(4);
     },
     Numbers({{0, 11}, {16, 19}}), {"zeroed 4 (1), breaks", "zeroed 6 (4)"}},
    {"header counts more blocks in use", [](Blocks& b) { b.UsedBlocks(7); }, Numbers({{0, 19}}),
     {"ended at 5 after 5 of 7, breaks"}},
    {"header counts more records", [](Blocks& b) { b.HeaderRecords(25); }, Numbers({{0, 19}}), {}},
    // The end of the file.
    {"last block cut inside a record", [](Blocks& b) { b.CutAt(5, 6 + 2 * 22 + 10); }, Numbers({{0, 17}}),
     {"cut 5 (2 records)"}},
    {"last block cut after its records", [](Blocks& b) { b.CutAt(5, 6 + 4 * 22); }, Numbers({{0, 19}}), {}},
    {"cut inside a block that links on", [](Blocks& b) { b.CutAt(3, 6 + 2 * 22 + 5); }, Numbers({{0, 9}}),
     {"cut 3 (2 records)", "link 3->4, breaks"}},
    {"cut inside a block header", [](Blocks& b) { b.CutAt(3, 3); }, Numbers({{0, 7}}), {"block 3 cut off, breaks"}},
    // Damage after the break, in file order.
    {"free block passed by in file order",
     [](Blocks& b) {
         b.Next(3, 5);
         b.Next(4, 0);
         b.LastOffset(4, -22);
         b.UsedBlocks(4);
         b.Next(2, 99);
     },
     Numbers({{0, 11}, {16, 19}}), {"link 2->99, breaks"}},
    {"offset in file order",
     [](Blocks& b) {
         b.Next(2, 99);
         b.LastOffset(4, 5);
     },
     Numbers({{0, 11}, {16, 19}}), {"link 2->99, breaks", "offset 4 (5)"}},
    {"skipped block with a bad link",
     [](Blocks& b) {
         b.LastOffset(2, 5);
         b.Next(2, 99);
     },
     Numbers({{0, 3}, {8, 19}}), {"offset 2 (5)", "link 2->99, breaks"}},
    {"cut block in file order",
     [](Blocks& b) {
         b.Next(1, 3);
         b.Prev(3, 1);
         b.Next(3, 1);
         b.CutAt(5, 6 + 22 + 1);
     },
     Numbers({{0, 3}, {8, 11}, {4, 7}, {12, 16}}), {"loop 3->1, breaks", "cut 5 (3 records)"}},
    // In file order a block with records links back to a block of the file,
    // or to none when it is the first.
    {"no back link in file order",
     [](Blocks& b) {
         b.Next(2, 99);
         b.Prev(4, 0);
     },
     Numbers({{0, 11}, {16, 19}}), {"link 2->99, breaks", "stray 4<-0"}},
    {"linked back to itself in file order",
     [](Blocks& b) {
         b.Next(2, 99);
         b.Prev(4, 4);
     },
     Numbers({{0, 11}, {16, 19}}), {"link 2->99, breaks", "stray 4<-4"}},
    {"linked back past the file in file order",
     [](Blocks& b) {
         b.Next(2, 99);
         b.Prev(4, 6);
     },
     Numbers({{0, 11}, {16, 19}}), {"link 2->99, breaks", "stray 4<-6"}},
    {"zeroed block in file order",
     [](Blocks& b) {
         b.Next(2, 99);
         b.ZeroHeader(4);
     },
     Numbers({{0, 11}, {16, 19}}), {"link 2->99, breaks", "zeroed 4 (1)"}},
    // A free block's links are those of the free list.
    {"free block without a back link in file order",
     [](Blocks& b) {
         b.Next(2, 99);
         b.LastOffset(4, -22);
         b.Prev(4, 0);
     },
     Numbers({{0, 11}, {16, 19}}), {"link 2->99, breaks"}},
    // Without a first block the first one in file order without a back link stands for it.
    {"no first block, a second block without a back link",
     [](Blocks& b) {
         b.FirstBlock(0);
         b.Prev(3, 0);
     },
     Numbers({{0, 7}, {12, 19}}), {"link 0->0, breaks", "stray 3<-0"}},
};

TEST(Salvage, EachDamageLetsThroughExactlyTheRecordsOfTheRule) {
    UseCLocale();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Blocks b = Written();
        c.damage(b);
        const Salvaged s = Walk(b.bytes);
        EXPECT_EQ(s.numbers, c.survivors);
        EXPECT_EQ(Describe(s.report), c.losses);
        EXPECT_EQ(s.report.RecordsRead, c.survivors.size());
        const bool sound = c.losses.empty() && c.survivors.size() == Le16(b.bytes, 0x06);
        EXPECT_EQ(s.report.Damaged(), !sound);
        // Every loss says what is wrong in the engine's words.
        for (const TSalvageLoss& l : s.report.Losses) EXPECT_FALSE(l.What.empty()) << Describe(l);
    }
}

TEST(Salvage, ReportCountsRecordsAndBlocks) {
    Blocks b = Written();
    b.LastOffset(2, 3);
    b.CutAt(5, 3);
    const TSalvageReport r = Walk(b.bytes).report;
    EXPECT_EQ(r.RecordsRead, 12u);
    EXPECT_EQ(r.HeaderRecordCount, 20u);
    EXPECT_EQ(r.BlocksSkipped(), 2u);
    EXPECT_TRUE(r.ChainBroken());
    EXPECT_EQ(r.Losses[0].What, "block 2 has an invalid last record offset 3 (records of 22 bytes)");
    EXPECT_EQ(r.Losses[1].What, "block 5 is cut off by the end of the file");

    Blocks ended = Written();
    ended.Next(3, 0);
    const TSalvageReport e = Walk(ended.bytes).report;
    EXPECT_EQ(e.BlocksSkipped(), 0u);
    EXPECT_EQ(e.Losses.at(0).What, "the block chain ends after 3 blocks, but the header counts 5 blocks in use");

    // Headers that contradict the chain.
    struct Contradiction {
        std::function<void(Blocks&)> damage;
        std::uint32_t skipped;
        std::vector<std::string> what;
    };
    const Contradiction contradictions[] = {
        {[](Blocks& b) { b.ZeroHeader(3); }, 1, {"block 3 has a header of zero bytes alone"}},
        {[](Blocks& b) {
             b.ZeroTail(10);
             b.UsedBlocks(15);
         },
         10,
         {"the block chain ends after 5 blocks, but the header counts 15 blocks in use",
          "blocks 6 to 15 have headers of zero bytes alone"}},
        {[](Blocks& b) { b.Next(1, 4); }, 0, {"block 4 links back to block 3, but the chain reaches it from block 1"}},
        {[](Blocks& b) { b.Prev(1, 2); }, 0, {"block 1 links back to block 2, but it is the chain's first block"}},
        {[](Blocks& b) {
             b.Next(2, 99);
             b.Prev(4, 0);
             b.Prev(5, 5);
         },
         2,
         {"the block chain names block 99 after block 2, but the file holds 5 blocks",
          "block 4 links back to no block, but it is not the table's first block", "block 5 links back to itself"}},
        {[](Blocks& b) {
             b.Next(2, 99);
             b.Prev(4, 8);
         },
         1,
         {"the block chain names block 99 after block 2, but the file holds 5 blocks",
          "block 4 links back to block 8, but the file holds 5 blocks"}},
    };
    for (const Contradiction& c : contradictions) {
        Blocks d = Written();
        c.damage(d);
        const TSalvageReport report = Walk(d.bytes).report;
        std::vector<std::string> what;
        for (const TSalvageLoss& l : report.Losses) what.push_back(l.What);
        EXPECT_EQ(what, c.what);
        EXPECT_EQ(report.BlocksSkipped(), c.skipped) << c.what.front();
    }
    Blocks none = Written();
    none.FirstBlock(0);
    EXPECT_EQ(Walk(none.bytes).report.Losses.at(0).What, "the header counts 20 records but names no first data block");
}

TEST(Salvage, WithoutSalvageDamageStillEndsTheWalk) {
    Blocks b = Written();
    b.LastOffset(2, 3);
    EXPECT_THROW(Walk(b.bytes, TDamage::Fail), EDamagedTable);
    Blocks zeroed = Written();
    zeroed.ZeroHeader(3);
    EXPECT_THROW(Walk(zeroed.bytes, TDamage::Fail), EDamagedTable);
    // A tail of zeros outside the chain is not read without salvage.
    Blocks tail = Written();
    tail.ZeroTail(10);
    tail.UsedBlocks(15);
    EXPECT_EQ(Walk(tail.bytes, TDamage::Fail).numbers, Numbers({{0, 19}}));
    Blocks none = Written();
    none.FirstBlock(0);
    EXPECT_THROW(Walk(none.bytes, TDamage::Fail), EDatabaseError);
    const Salvaged sound = Walk(Written().bytes, TDamage::Fail);
    EXPECT_EQ(sound.numbers, Numbers({{0, 19}}));
    EXPECT_TRUE(sound.report.Losses.empty());
    EXPECT_FALSE(sound.report.Damaged());
}

TEST(Salvage, ProtectedTables) {
    UseCLocale();
    // Blocks are decrypted in units of 256 bytes: 200 bytes of block 5 are none.
    Blocks b = Written("geheim");
    b.CutAt(5, 200);
    Salvaged s = Walk(b.bytes, TDamage::Salvage, "geheim");
    EXPECT_EQ(s.numbers, Numbers({{0, 15}}));
    EXPECT_EQ(Describe(s.report), std::vector<std::string>{"block 5 cut off, breaks"});
    // 300 bytes hold a whole unit, with all four records of the block.
    b = Written("geheim");
    b.CutAt(5, 300);
    s = Walk(b.bytes, TDamage::Salvage, "geheim");
    EXPECT_EQ(s.numbers, Numbers({{0, 19}}));
    EXPECT_FALSE(s.report.Damaged());
}

// Whatever the links and offsets say and wherever the file ends, a record
// comes out at most once and only as it is stored, and the walk ends: each
// block is read at most once.
TEST(Salvage, RandomDamageNeverInventsOrRepeatsARecord) {
    std::mt19937 random(12);
    const int offsets[] = {3 * 22, 5, -22, 2000};
    for (int round = 0; round < 400; ++round) {
        Blocks b = Written();
        for (int k = 1; k <= 5; ++k) {
            if (random() % 2) b.Next(k, static_cast<int>(random() % 8));
            if (random() % 4 == 0) b.LastOffset(k, offsets[random() % 4]);
        }
        if (random() % 4 == 0) b.FirstBlock(static_cast<int>(random() % 7));
        if (random() % 4 == 0) b.bytes.resize(b.At(1) + random() % (5 * 1024));
        SCOPED_TRACE(round);
        const Salvaged s = Walk(b.bytes);
        std::set<int> seen;
        for (std::size_t i = 0; i < s.numbers.size(); ++i) {
            const int n = s.numbers[i];
            ASSERT_TRUE(n >= 0 && n < 20) << n;
            EXPECT_TRUE(seen.insert(n).second) << n << " twice";
            EXPECT_EQ(s.lines[i], "|name " + std::to_string(n) + "|");
        }
    }
}

// The records of a sound real table, and slices of them (from 1, both ends included).
struct Fixture {
    std::vector<std::string> lines;
    std::vector<std::string> Slices(std::initializer_list<std::pair<int, int>> ranges) const {
        std::vector<std::string> out;
        for (auto [from, to] : ranges) out.insert(out.end(), lines.begin() + (from - 1), lines.begin() + to);
        return out;
    }
};

struct FixtureCase {
    const char* table;
    std::function<void(Blocks&)> damage;
    std::initializer_list<std::pair<int, int>> survivors;
    std::vector<std::string> losses;
};

TEST(Salvage, DamagedCopiesOfRealTables) {
    UseCLocale();
    // AREACODE.DB: blocks of 36, 36, 36 and 27 records; tblsttes.DB: 16 KB
    // blocks of 43 and 15 records of 377 bytes; CONTACTS.DB: 27, 27 and 1;
    // CUSTOMER.DB: four blocks of 5; STATES.DB (3.0, header of 0xDD bytes):
    // 1 KB blocks of 24 and 29.
    const FixtureCase cases[] = {
        {"AREACODE.DB", [](Blocks& b) { b.LastOffset(2, 1961); }, {{1, 36}, {73, 135}}, {"offset 2 (1961)"}},
        {"AREACODE.DB",
         [](Blocks& b) {
             b.Next(1, 3);
             b.Prev(3, 1);
         },
         {{1, 36}, {73, 135}, {37, 72}}, {"ended at 4 after 3 of 4, breaks"}},
        {"AREACODE.DB", [](Blocks& b) { b.Next(1, 3); }, {{1, 135}}, {"back 3<-2 from 1, breaks"}},
        {"tblsttes.DB", [](Blocks& b) { b.CutAt(2, 6 + 10 * 377 + 100); }, {{1, 53}}, {"cut 2 (5 records)"}},
        {"CONTACTS.DB", [](Blocks& b) { b.Next(2, 1); }, {{1, 55}}, {"loop 2->1, breaks"}},
        {"CONTACTS.DB", [](Blocks& b) { b.Next(1, 40); }, {{1, 55}}, {"link 1->40, breaks"}},
        {"CUSTOMER.DB", [](Blocks& b) { b.ZeroHeader(2); }, {{1, 5}, {11, 20}}, {"zeroed 2 (1), breaks"}},
        // BDESDD.DB: 38 blocks of 2 KB, records of 123 bytes, 15 to a block
        // (last offset 0x06BA) but for blocks 17, 18, 30 (11), 31 (10) and 38
        // (13); chained 1 ... 18, 21 ... 36, 20, 37, 19, 38. In table order
        // block 10 holds records 136 to 150, 11 to 18 hold 151 to 262, 21 to
        // 36 hold 263 to 493, then 20: 494 to 508, 37: 509 to 523, 19: 524 to
        // 538, 38: 539 to 551. Block 10 zero-filled (its back link 0, not 9):
        // the rest comes in file order.
        {"../paradox-mb/BDESDD.DB",
         [](Blocks& b) { std::fill_n(b.bytes.begin() + static_cast<std::ptrdiff_t>(b.At(10)), 2048, '\0'); },
         {{1, 135}, {151, 262}, {524, 538}, {494, 508}, {263, 493}, {509, 523}, {539, 551}},
         {"zeroed 10 (1), breaks"}},
        // A tail of zeros with a used-block count to match.
        {"../paradox-mb/BDESDD.DB",
         [](Blocks& b) {
             b.ZeroTail(1000);
             b.UsedBlocks(1038);
         },
         {{1, 551}}, {"ended at 38 after 38 of 1038, breaks", "zeroed 39 (1000)"}},
        // A negative offset says the block holds none.
        {"STATES.DB", [](Blocks& b) { b.LastOffset(1, -5); }, {{25, 53}}, {}},
        {"STATES.DB", [](Blocks& b) { b.LastOffset(1, 5); }, {{25, 53}}, {"offset 1 (5)"}},
    };
    for (const FixtureCase& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + (c.losses.empty() ? "" : c.losses.front()));
        Blocks b{ReadFixture(c.table)};
        // The memos of CUSTOMER.DB and the BLOBs of BDESDD.DB are in their .MB files, which stay whole.
        const std::string table = c.table;
        const std::string mb = table == "CUSTOMER.DB"              ? ReadFixture("CUSTOMER.MB")
                               : table == "../paradox-mb/BDESDD.DB" ? ReadFixture("../paradox-mb/BDESDD.MB")
                                                                    : "";
        const Fixture sound{Walk(b.bytes, TDamage::Fail, "", mb).lines};
        ASSERT_EQ(sound.lines.size(), Le16(b.bytes, 0x06));
        c.damage(b);
        const Salvaged s = Walk(b.bytes, TDamage::Salvage, "", mb);
        EXPECT_EQ(s.lines, sound.Slices(c.survivors));
        EXPECT_EQ(Describe(s.report), c.losses);
        EXPECT_EQ(s.report.HeaderRecordCount, sound.lines.size());
    }
}

TEST(Salvage, AValueLostIsCountedOncePerRecordAndField) {
    TSalvageReport r;
    r.AddValueLoss(3, "Comments", "cannot read the memo");
    r.AddValueLoss(3, "Comments", "cannot read the memo");
    r.AddValueLoss(3, "Picture", "cannot read the graphic");
    r.AddValueLoss(3, "Comments", "cannot read the memo");
    r.AddValueLoss(4, "Comments", "cannot read the memo");
    ASSERT_EQ(Describe(r), (std::vector<std::string>{"value 3 Comments", "value 3 Picture", "value 4 Comments"}));
    EXPECT_EQ(r.Losses[1].What, "cannot read the graphic");
    EXPECT_EQ(r.BlocksSkipped(), 0u);
    EXPECT_TRUE(r.Damaged());
}

// A field whose value cannot be read, as a large-object field whose .MB data is damaged.
class TUnreadableField : public TTableField {
public:
    using TTableField::TTableField;
    std::string_view AsBytes() const override {
        try {
            throw EDatabaseError("the .MB file is cut short");
        } catch (const EDatabaseError& e) {
            if (!PassOver(e)) throw;
            return {};
        }
    }
};

TEST(Salvage, AValueThatCannotBeReadIsBlankOnlyForASalvagingTable) {
    TFieldContext context;
    TParadoxField column;
    column.code = 0x0C;
    column.width = 20;
    column.name = "Comments";
    TUnreadableField field(context, column, "Comments", ftMemo);
    EXPECT_THROW(field.AsBytes(), EDatabaseError);
    std::vector<std::string> lost;
    context.ValueLost = [&](const TTableField& f, const std::string& what) { lost.push_back(f.FieldName() + ": " + what); };
    EXPECT_EQ(field.AsBytes(), "");
    EXPECT_EQ(lost, std::vector<std::string>{"Comments: the .MB file is cut short"});
}

} // namespace
} // namespace dorvek

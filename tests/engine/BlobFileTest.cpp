// The .MB reader: every large-object value of the real tables, values checked
// by hand against their hex dumps, round trips through the test writer, and
// damaged files, each with its message.
#include "engine/BlobFile.h"

#include "engine/ByteSource.h"
#include "engine/Exceptions.h"
#include "engine/ParadoxFormat.h"
#include "engine/ParadoxReader.h"
#include "engine/crypto/Crypto.h"
#include "tests/support/MbWriter.h"
#include "tests/support/ParadoxWriter.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <span>

namespace dorvek {
namespace {

using namespace paradox;

const std::string kFixtures = DORVEK_FIXTURES;
const std::string kMbFixtures = kFixtures + "-mb";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string TempPath(const std::string& name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/dorvek_blob_" + std::to_string(::getpid()) + "_" + name;
}

bool IsBlobCode(std::uint8_t code) {
    return code == kMemo || code == kBlob || code == kFmtMemo || code == kOle || code == kGraphic;
}

struct TBlobValue {
    std::uint64_t record;
    std::string field;
    std::uint8_t code;
    TBlobPointer pointer;
    std::string bytes;
};

// Walks a table's records in table order and reads every large-object value
// through mb; visit gets each, blank ones included.
void ForEachValue(const std::string& tablePath, TLazyBlobFile& mb, const std::function<void(const TBlobValue&)>& visit) {
    TParadoxReader reader(std::make_unique<TFileSource>(tablePath), tablePath);
    if (const std::uint32_t key = reader.KeyWord())
        reader.SetBlockTransform([key](std::uint32_t number, unsigned char* bytes, std::size_t size) {
            crypto::DecryptDbBlock({bytes, size}, key, number);
        });
    std::string bytes;
    for (bool more = reader.First(); more; more = reader.Next()) {
        for (const TParadoxField& f : reader.Fields()) {
            if (!IsBlobCode(f.code)) continue;
            const unsigned char* field = reader.Record() + f.offset;
            const TBlobPointer pointer = TBlobPointer::Decode(field, static_cast<std::size_t>(f.width));
            const bool present = mb.ReadValue(field, static_cast<std::size_t>(f.width), f.code, bytes);
            EXPECT_EQ(present, !pointer.IsNull());
            visit({reader.RecordNumber(), f.name, f.code, pointer, bytes});
        }
    }
}

// Reads every value and returns them by "record/field".
std::map<std::string, TBlobValue> ReadAll(const std::string& tablePath, TLazyBlobFile& mb) {
    std::map<std::string, TBlobValue> all;
    ForEachValue(tablePath, mb, [&](const TBlobValue& v) { all[std::to_string(v.record) + "/" + v.field] = v; });
    return all;
}

std::uint32_t U32(std::string_view bytes, std::size_t at) {
    return Le32(reinterpret_cast<const unsigned char*>(bytes.data()) + at);
}

// --- The real tables -------------------------------------------------------

struct TRealTable {
    const char* folder; // the fixtures of the engine or those of large objects
    const char* table;
    int records;
    // How the non-blank values are stored, counted in the tables' hex dumps.
    int inLeader, inSlot, inSingle, blank;
};

const TRealTable kRealTables[] = {
    {"", "memo.db", 2, 1, 1, 0, 0},
    {"", "fmemo.db", 2, 0, 2, 0, 0},
    {"", "ole.db", 1, 0, 0, 1, 0},
    {"", "graphic240.db", 1, 0, 0, 1, 0},
    {"", "CUSTOMER.DB", 20, 1, 3, 1, 15},
    {"-mb", "AFFAIRE.DB", 5, 1, 4, 0, 15},
    {"-mb", "BDESDD.DB", 551, 0, 287, 0, 264},
    {"-mb", "Produtos.DB", 4, 1, 0, 1, 6},
    {"-mb", "events.db", 23, 12, 4, 23, 7},
    {"-mb", "lekarstva.DB", 605, 0, 234, 371, 0},
};

class RealTables : public ::testing::TestWithParam<TRealTable> {};

// Every value reads with the length of its record (less the 8-byte header for
// OLE and graphic), the leader is the start of the value, pictures are
// bitmaps whose own size field agrees, and the .MB opens only for values
// kept there.
TEST_P(RealTables, EveryValueReadsWithTheRecordsLength) {
    const TRealTable& t = GetParam();
    const std::string path = kFixtures + t.folder + "/" + t.table;
    TLazyBlobFile mb(path, 0);
    int leader = 0, slot = 0, single = 0, blank = 0;
    std::uint64_t lastRecord = 0;
    ForEachValue(path, mb, [&](const TBlobValue& v) {
        lastRecord = v.record;
        const TBlobPointer& p = v.pointer;
        const std::string where = std::string(t.table) + " record " + std::to_string(v.record) + " " + v.field;
        if (p.IsNull()) {
            ++blank;
            EXPECT_TRUE(v.bytes.empty()) << where;
            return;
        }
        if (p.InLeader())
            ++leader;
        else if (p.Index() == kSingleBlobIndex)
            ++single;
        else
            ++slot;
        if (!p.InLeader()) {
            EXPECT_TRUE(mb.IsOpen()) << where;
        }
        const bool typed = v.code == kOle || v.code == kGraphic;
        ASSERT_EQ(v.bytes.size(), p.length - (typed ? 8u : 0u)) << where;
        const std::size_t shown = std::min(p.leader.size(), v.bytes.size());
        EXPECT_EQ(p.leader.substr(0, shown), std::string_view(v.bytes).substr(0, shown)) << where;
        if (v.code == kGraphic) {
            EXPECT_EQ(v.bytes.substr(0, 2), "BM") << where;
            EXPECT_EQ(U32(v.bytes, 2), v.bytes.size()) << where;
        }
    });
    EXPECT_EQ(lastRecord, static_cast<std::uint64_t>(t.records));
    EXPECT_EQ(leader, t.inLeader);
    EXPECT_EQ(slot, t.inSlot);
    EXPECT_EQ(single, t.inSingle);
    EXPECT_EQ(blank, t.blank);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RealTables, ::testing::ValuesIn(kRealTables),
                         [](const auto& info) {
                             std::string name = info.param.table;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// Values read by hand from the hex dumps of the .MB files (offsets in the comments).
TEST(RealTableValues, MemoInASlotAndInTheLeader) {
    TLazyBlobFile mb(kFixtures + "/memo.db", 0);
    auto all = ReadAll(kFixtures + "/memo.db", mb);
    // Slot 63 of the block at 0x1000: 15 23 01 00 0B, data at 0x1150, 34 * 16 + 11 = 555 bytes:
    // lines of "0123456789" runs, ending "...1234567890" 0A at 0x137A.
    const std::string& first = all.at("1/MEMO").bytes;
    ASSERT_EQ(first.size(), 555u);
    EXPECT_EQ(first.substr(0, 14), "01234567890012");
    EXPECT_EQ(first[110], '\n');
    EXPECT_EQ(first.substr(555 - 16), "789001234567890\n");
    // Record 2: location 0, length 12, the leader "01234567890" 0A.
    EXPECT_EQ(all.at("2/MEMO").bytes, "01234567890\n");
}

const std::string& Bytes(const std::map<std::string, TBlobValue>& all, const std::string& key) {
    auto it = all.find(key);
    if (it != all.end()) return it->second.bytes;
    std::string keys;
    for (const auto& [k, v] : all)
        if (k.compare(0, 2, "1/") == 0) keys += " " + k;
    throw std::runtime_error("no value " + key + "; record 1 has" + keys);
}

TEST(RealTableValues, FormattedMemoOleAndGraphic) {
    {
        TLazyBlobFile mb(kFixtures + "/fmemo.db", 0);
        auto all = ReadAll(kFixtures + "/fmemo.db", mb);
        // Slot 63 of the block at 0x1000: 15 0B 01 00 09, 10 * 16 + 9 = 169 bytes at 0x1150.
        const std::string& v = Bytes(all, "1/FMEMO");
        ASSERT_EQ(v.size(), 169u);
        EXPECT_EQ(v.substr(0, 12), std::string("\x07\0\0\0\x04\0\0\0\x0a\0\x11\0", 12));
    }
    {
        TLazyBlobFile mb(kFixtures + "/ole.db", 0);
        auto all = ReadAll(kFixtures + "/ole.db", mb);
        // Block at 0x5B000: 02, 90 units, 365928 bytes; 01 00 00 02 and 365920, then the stream.
        const std::string& v = Bytes(all, "1/OLE");
        ASSERT_EQ(v.size(), 365920u);
        EXPECT_EQ(v.substr(0, 19), std::string("\x01\0Paradox Document\0", 19));
    }
    {
        TLazyBlobFile mb(kFixtures + "/graphic240.db", 0);
        auto all = ReadAll(kFixtures + "/graphic240.db", mb);
        // Block at 0x1000: 02, 5 units, 20086 bytes; 01 00 00 01 and 20078, then a bitmap of 20078 bytes.
        const std::string& v = Bytes(all, "1/Graph");
        ASSERT_EQ(v.size(), 20078u);
        EXPECT_EQ(v.substr(0, 6), std::string("BM\x6e\x4e\0\0", 6));
    }
}

TEST(RealTableValues, CustomerComments) {
    TLazyBlobFile mb(kFixtures + "/CUSTOMER.DB", 0);
    auto all = ReadAll(kFixtures + "/CUSTOMER.DB", mb);
    // Record 2: slot 63 of the block at 0x1000, 518 bytes; record 4: the block at 0x2000,
    // 14 units, 0xDE20 = 56864 bytes.
    EXPECT_EQ(Bytes(all, "2/Comments").size(), 518u);
    EXPECT_EQ(Bytes(all, "2/Comments").substr(0, 16), "\tThe length of t");
    EXPECT_EQ(Bytes(all, "4/Comments").size(), 56864u);
    EXPECT_EQ(Bytes(all, "4/Comments").substr(0, 23), " The PARADOX File Struc");
    EXPECT_EQ(Bytes(all, "1/Comments").size(), 32u);
    EXPECT_EQ(Bytes(all, "6/Comments"), "");
}

TEST(RealTableValues, TheSecondSet) {
    {
        TLazyBlobFile mb(kMbFixtures + "/AFFAIRE.DB", 0);
        auto all = ReadAll(kMbFixtures + "/AFFAIRE.DB", mb);
        // Slot 63 of the block at 0x1000: 15 08 01 00 09, 7 * 16 + 9 = 121 bytes; record 5 in its leader.
        const std::string& first = Bytes(all, "1/Objet contrat");
        ASSERT_EQ(first.size(), 121u);
        EXPECT_EQ(first.substr(0, 32), "FOURNITURE EN DEPART USINE DE LA");
        EXPECT_EQ(Bytes(all, "5/Objet contrat"), "zfefrgbreg");
    }
    {
        TLazyBlobFile mb(kMbFixtures + "/BDESDD.DB", 0);
        auto all = ReadAll(kMbFixtures + "/BDESDD.DB", mb);
        // Slot 63 of the block at 0x1000: 15 11 01 00 08, 16 * 16 + 8 = 264 bytes.
        const std::string& v = Bytes(all, "1/INFOBLOB");
        ASSERT_EQ(v.size(), 264u);
        EXPECT_EQ(v.substr(0, 16), std::string("Data Repository\0", 16));
    }
    {
        TLazyBlobFile mb(kMbFixtures + "/Produtos.DB", 0);
        auto all = ReadAll(kMbFixtures + "/Produtos.DB", mb);
        // Block at 0x1000: 02, 15 units, 0xE696 = 59030 bytes: 01 00 00 01, 59022, a bitmap.
        const std::string& v = Bytes(all, "3/Imagem");
        ASSERT_EQ(v.size(), 59022u);
        EXPECT_EQ(v.substr(0, 6), std::string("BM\x8e\xe6\0\0", 6));
    }
    {
        TLazyBlobFile mb(kMbFixtures + "/events.db", 0);
        auto all = ReadAll(kMbFixtures + "/events.db", mb);
        // Slot 62 of the block at 0x1D000: 1C 0A 01 00 0F, 9 * 16 + 15 = 159 bytes at 0x1D1C0.
        const std::string& v = Bytes(all, "3/Event_Description");
        ASSERT_EQ(v.size(), 159u);
        EXPECT_EQ(v.substr(0, 32), "Consult refund policy for cancel");
    }
    {
        TLazyBlobFile mb(kMbFixtures + "/lekarstva.DB", 0);
        auto all = ReadAll(kMbFixtures + "/lekarstva.DB", mb);
        // Block at 0x2000: 02, 1 unit, 0x0ACD = 2765 bytes of cp866 text.
        const std::string& v = Bytes(all, "3/opisanie");
        ASSERT_EQ(v.size(), 2765u);
        EXPECT_EQ(v.substr(0, 13), "-----\r\n\x80\x82\x88\x8b. ");
    }
}

} // namespace
} // namespace dorvek

// The .MB reader: every large-object value of the real tables (read by it and
// through the table source in one walk), values checked by hand against their
// hex dumps, round trips through the test writer, and damaged files, each with
// its message.
#include "engine/BlobFile.h"

#include "TableTestSupport.h"
#include "engine/ByteSource.h"
#include "engine/Exceptions.h"
#include "engine/ParadoxFormat.h"
#include "engine/ParadoxReader.h"
#include "engine/Table.h"
#include "engine/crypto/Crypto.h"
#include "tests/support/MbWriter.h"
#include "tests/support/ParadoxWriter.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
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

struct TBlobValue {
    std::uint64_t record;
    std::string field;
    std::uint8_t code;
    TBlobPointer pointer;
    std::string bytes; // as the .MB reader gives it
    std::string text;  // as the table source gives it under the C locale (AsBytes)
    bool null;         // the table source's IsNull, asked first as the export asks
};

// The one walk over a table: its records in table order through the table
// source (opened with the password, if any), every large-object value read
// twice, by mb from the record's bytes and through the field; visit gets
// each, blank ones included. Returns what the table source's conversion of
// the text could not carry.
TConversionCounts ForEachValue(const std::string& tablePath, TLazyBlobFile& mb,
                  const std::function<void(const TBlobValue&)>& visit, const std::string& password = {}) {
    testing::UseCLocale();
    TTable table;
    testing::PointAt(table, tablePath);
    table.Options.Passwords = password.empty() ? std::vector<std::string>{} : std::vector<std::string>{password};
    table.Options.PasswordPrompt = TPasswordPrompt{};
    table.Open();
    std::uint64_t record = 0;
    std::string bytes;
    for (table.First(); !table.Eof(); table.Next()) {
        ++record;
        for (int i = 0; i < table.FieldCount(); ++i) {
            const auto* f = dynamic_cast<const TBlobField*>(table.Fields(i));
            if (!f) continue;
            const std::string_view stored = f->Stored();
            const TBlobPointer pointer = f->Pointer();
            const bool present =
                mb.ReadValue(reinterpret_cast<const unsigned char*>(stored.data()), stored.size(), f->Code(), bytes);
            EXPECT_EQ(present, !pointer.IsNull());
            const bool null = f->IsNull();
            visit({record, f->FieldName(), f->Code(), pointer, bytes, std::string(f->AsBytes()), null});
        }
    }
    return table.ConversionCounts();
}

// Reads every value and returns them by "record/field".
std::map<std::string, TBlobValue> ReadAll(const std::string& tablePath, TLazyBlobFile& mb,
                                          const std::string& password = {}) {
    std::map<std::string, TBlobValue> all;
    ForEachValue(
        tablePath, mb, [&](const TBlobValue& v) { all[std::to_string(v.record) + "/" + v.field] = v; }, password);
    return all;
}

std::uint32_t U32(std::string_view bytes, std::size_t at) {
    return Le32(reinterpret_cast<const unsigned char*>(bytes.data()) + at);
}

// --- The real tables -------------------------------------------------------

// What the table source gives for a value of the real tables.
void ExpectTableSourceText(const TBlobValue& v, const std::string& where) {
    const std::uint32_t length = v.pointer.length;
    EXPECT_EQ(v.null, length == 0) << where;
    if (length == 0) {
        EXPECT_EQ(v.text, "") << where;
        return;
    }
    switch (v.code) {
    case kMemo: // no memo of these tables holds a zero byte (their .MB files searched for one)
        EXPECT_EQ(v.text.size(), length) << where;
        break;
    case kFmtMemo:
        // Formatted memos are streams with zero bytes: their text is what comes before the first.
        EXPECT_LT(v.text.size(), length) << where;
        EXPECT_EQ(v.text.find('\0'), std::string::npos) << where;
        break;
    default: // BLOB, OLE and graphic values as stored (the latter two without their header)
        EXPECT_EQ(v.text, v.bytes) << where;
        break;
    }
}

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
// kept there. Through the table source, under the C locale, every table's
// text goes into code page 1252 one byte for one: memos and BLOBs keep the
// length, formatted memos end before their first zero byte, and a value is
// blank exactly when its length is 0.
TEST_P(RealTables, EveryValueReadsWithTheRecordsLength) {
    const TRealTable& t = GetParam();
    const std::string path = kFixtures + t.folder + "/" + t.table;
    TLazyBlobFile mb(path, 0);
    int leader = 0, slot = 0, single = 0, blank = 0;
    std::uint64_t lastRecord = 0;
    const TConversionCounts counts = ForEachValue(path, mb, [&](const TBlobValue& v) {
        lastRecord = v.record;
        const TBlobPointer& p = v.pointer;
        const std::string where = std::string(t.table) + " record " + std::to_string(v.record) + " " + v.field;
        ExpectTableSourceText(v, where);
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
    // Their code pages define every byte they hold; 1252 lacks the Russian table's Cyrillic letters.
    EXPECT_EQ(counts.Undefined, 0u);
    if (std::string_view(t.table) == "lekarstva.DB") {
        EXPECT_GT(counts.Unmappable, 0u);
    } else {
        EXPECT_EQ(counts.Unmappable, 0u);
    }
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

// One value of each real table: its length and first bytes, where it is kept
// in the comment (from the .MB's hex dump).
TEST(RealTableValues, TheStartOfOneValueOfEachTable) {
    struct Case {
        std::string table;
        const char* value; // record/field
        std::size_t size;
        std::string start;
    };
    const Case cases[] = {
        // Slot 63 of the block at 0x1000: 15 0B 01 00 09, 10 * 16 + 9 = 169 bytes at 0x1150.
        {kFixtures + "/fmemo.db", "1/FMEMO", 169, std::string("\x07\0\0\0\x04\0\0\0\x0a\0\x11\0", 12)},
        // Block at 0x5B000: 02, 90 units, 365928 bytes; 01 00 00 02 and 365920, then the stream.
        {kFixtures + "/ole.db", "1/OLE", 365920, std::string("\x01\0Paradox Document\0", 19)},
        // Block at 0x1000: 02, 5 units, 20086 bytes; 01 00 00 01 and 20078, then a bitmap of 20078 bytes.
        {kFixtures + "/graphic240.db", "1/Graph", 20078, std::string("BM\x6e\x4e\0\0", 6)},
        // Slot 63 of the block at 0x1000: 15 08 01 00 09, 7 * 16 + 9 = 121 bytes.
        {kMbFixtures + "/AFFAIRE.DB", "1/Objet contrat", 121, "FOURNITURE EN DEPART USINE DE LA"},
        // Slot 63 of the block at 0x1000: 15 11 01 00 08, 16 * 16 + 8 = 264 bytes.
        {kMbFixtures + "/BDESDD.DB", "1/INFOBLOB", 264, std::string("Data Repository\0", 16)},
        // Block at 0x1000: 02, 15 units, 0xE696 = 59030 bytes: 01 00 00 01, 59022, a bitmap.
        {kMbFixtures + "/Produtos.DB", "3/Imagem", 59022, std::string("BM\x8e\xe6\0\0", 6)},
        // Slot 62 of the block at 0x1D000: 1C 0A 01 00 0F, 9 * 16 + 15 = 159 bytes at 0x1D1C0.
        {kMbFixtures + "/events.db", "3/Event_Description", 159, "Consult refund policy for cancel"},
        // Block at 0x2000: 02, 1 unit, 0x0ACD = 2765 bytes of cp866 text.
        {kMbFixtures + "/lekarstva.DB", "3/opisanie", 2765, "-----\r\n\x80\x82\x88\x8b. "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        TLazyBlobFile mb(c.table, 0);
        const auto all = ReadAll(c.table, mb);
        const std::string& v = Bytes(all, c.value);
        ASSERT_EQ(v.size(), c.size);
        EXPECT_EQ(v.substr(0, c.start.size()), c.start);
    }
    // AFFAIRE.DB's record 5 keeps its value in its leader.
    TLazyBlobFile mb(kMbFixtures + "/AFFAIRE.DB", 0);
    EXPECT_EQ(Bytes(ReadAll(kMbFixtures + "/AFFAIRE.DB", mb), "5/Objet contrat"), "zfefrgbreg");
}

// The .MB of a real table encrypted under a key reads with that key.
TEST(RealTableValues, EncryptedMbReadsWithTheTablesKey) {
    std::string plain = ReadFile(kFixtures + "/memo.mb");
    const std::uint32_t key = 0x0A25E09A;
    std::string stored = plain;
    crypto::EncryptMbUnits(std::span(reinterpret_cast<std::uint8_t*>(stored.data()), stored.size()), key);
    TLazyBlobFile mb([&] { return std::make_unique<TMemorySource>(stored); }, "memo.mb", key);
    auto all = ReadAll(kFixtures + "/memo.db", mb);
    ASSERT_EQ(Bytes(all, "1/MEMO").size(), 555u);
    EXPECT_EQ(Bytes(all, "1/MEMO"), plain.substr(0x1150, 555));
    // Without the key the block is no block of small values.
    TLazyBlobFile plainReader([&] { return std::make_unique<TMemorySource>(stored); }, "memo.mb", 0);
    EXPECT_THROW(ReadAll(kFixtures + "/memo.db", plainReader), EDatabaseError);
}

// --- Files of the test writer ------------------------------------------------

using test::BlobPlace;
using test::Level;
using test::MbWriter;
using test::ParadoxWriter;
using test::Value;

// A table and its .MB in the temporary folder, removed afterwards.
struct TTempTable {
    explicit TTempTable(const std::string& name, const std::string& mbExtension = ".MB")
        : table(TempPath(name + ".DB")), mb(TempPath(name + mbExtension)) {}
    ~TTempTable() {
        std::remove(table.c_str());
        std::remove(mb.c_str());
    }
    std::string table, mb;
};

std::string Pattern(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + seed * 7 + i / 251) & 0xFF);
    return s;
}

// The writer puts a value of 555 bytes where the notes' example has it: slot
// 63 of the block at 0x1000, 15 23 01 00 0B, data at block offset 0x150.
TEST(MbWriterLayout, SlotAsInTheNotesExample) {
    MbWriter w;
    EXPECT_EQ(w.AddSlot(std::string(555, 'a')), 0x103Fu);
    const std::string file = w.Bytes();
    ASSERT_EQ(file.size(), 0x2000u);
    EXPECT_EQ(file.substr(0x1000, 3), std::string("\x03\x01\x00", 3));
    EXPECT_EQ(file.substr(0x1000 + 12 + 5 * 63, 5), std::string("\x15\x23\x01\x00\x0B", 5));
    EXPECT_EQ(file.substr(0x1150, 555), std::string(555, 'a'));
    // A block of one value: type 2, units, length, modification number, then the data.
    EXPECT_EQ(w.AddSingle(std::string(5000, 'b'), 3), 0x20FFu);
    const std::string more = w.Bytes();
    ASSERT_EQ(more.size(), 0x4000u);
    EXPECT_EQ(more.substr(0x2000, 9), std::string("\x02\x02\x00\x88\x13\x00\x00\x03\x00", 9));
}

// Every place a value can go, for every type, read back byte for byte.
TEST(MbWriterRoundTrip, EveryPlaceAndType) {
    struct Case {
        char type;
        std::string bytes;
        BlobPlace place;
    };
    const std::string picture = "BM" + Pattern(298, 1);
    const std::vector<Case> cases = {
        {'M', "", BlobPlace::Auto},                         // blank
        {'M', "0123456789", BlobPlace::Auto},               // fills the leader exactly
        {'M', "01234567890", BlobPlace::Auto},              // one past: a slot
        {'M', "x", BlobPlace::Slot},                        // one byte in a slot
        {'M', std::string(16, 'p'), BlobPlace::Slot},       // a whole paragraph
        {'M', std::string(17, 'q'), BlobPlace::Slot},       // one byte into the second
        {'M', std::string(3760, 'r'), BlobPlace::Slot},     // the most a block of small values holds
        {'M', Pattern(20000, 2), BlobPlace::Auto},          // a long memo over five 4 KB units
        {'M', Pattern(4087, 3), BlobPlace::Single},         // fills one unit exactly
        {'M', Pattern(4088, 4), BlobPlace::Single},         // one byte into a second unit
        {'B', std::string("\0\x01\0\xFF", 4), BlobPlace::Slot}, // zero bytes are data
        {'B', Pattern(9000, 5), BlobPlace::Single},
        {'F', "{\\rtf1 short}", BlobPlace::Leader},
        {'F', Pattern(700, 6), BlobPlace::Slot},
        {'O', Pattern(5000, 7), BlobPlace::Single},
        {'O', "ole", BlobPlace::Slot},
        {'G', picture, BlobPlace::Slot},
        {'G', "BM" + Pattern(40000, 8), BlobPlace::Single},
        {'G', "BM", BlobPlace::Leader},                    // header and picture in the record
        {'G', "", BlobPlace::Single},                       // only the header
    };
    const std::map<char, int> widths = {{'M', 20}, {'B', 10}, {'F', 25}, {'O', 10}, {'G', 30}};
    TTempTable t("roundtrip");
    MbWriter mb;
    ParadoxWriter w(t.table, Level::V7);
    w.AddField('I', "Id");
    for (char type : std::string("MBFOG")) w.AddField(type, widths.at(type), std::string(1, type));
    int id = 0;
    for (const Case& c : cases) {
        std::vector<Value> values(6);
        values[0] = ++id;
        const std::size_t column = std::string("MBFOG").find(c.type) + 1;
        if (!c.bytes.empty() || c.type == 'G')
            values[column] = mb.Store(c.type, widths.at(c.type), c.bytes, c.place);
        w.AddRecord(values);
    }
    w.Finish();
    mb.Write(t.mb);

    TLazyBlobFile reader(t.table, 0);
    auto all = ReadAll(t.table, reader);
    id = 0;
    for (const Case& c : cases) {
        ++id;
        const std::string key = std::to_string(id) + "/" + c.type;
        EXPECT_EQ(Bytes(all, key), c.bytes) << key;
        for (char other : std::string("MBFOG"))
            if (other != c.type) {
                EXPECT_EQ(Bytes(all, std::to_string(id) + "/" + other), "") << key << other;
            }
    }
}

// Over 64 small values fill one block's slots and go on in the next.
TEST(MbWriterRoundTrip, ManySlotsOverSeveralBlocks) {
    TTempTable t("slots");
    MbWriter mb;
    ParadoxWriter w(t.table, Level::V5);
    w.AddField('M', 11, "Memo");
    std::vector<std::string> texts;
    for (int i = 0; i < 150; ++i) {
        texts.push_back("memo " + std::to_string(i) + " " + std::string(static_cast<std::size_t>(i % 40), 'z'));
        w.AddRecord({mb.Store('M', 11, texts.back(), BlobPlace::Slot)});
    }
    w.Finish();
    mb.Write(t.mb);
    TLazyBlobFile reader(t.table, 0);
    std::set<std::uint64_t> blocks;
    ForEachValue(t.table, reader, [&](const TBlobValue& v) {
        EXPECT_EQ(v.bytes, texts.at(v.record - 1));
        blocks.insert(v.pointer.BlockOffset());
    });
    EXPECT_EQ(blocks.size(), 3u);
}

// A protected table's .MB is encrypted with the table's key.
TEST(MbWriterRoundTrip, ProtectedTable) {
    TTempTable t("protected", ".mb");
    const std::uint32_t key = crypto::PasswordChecksum("secret");
    MbWriter mb;
    mb.SetKey(key);
    ParadoxWriter w(t.table, Level::V7);
    w.SetPassword("secret");
    w.AddField('M', 15, "Memo");
    w.AddField('G', 10, "Picture");
    const std::string memo = Pattern(10000, 9), slot = "a memo in a slot", picture = "BM" + Pattern(3000, 10);
    w.AddRecord({mb.Store('M', 15, memo), mb.Store('G', 10, picture)});
    w.AddRecord({mb.Store('M', 15, slot), Value()});
    w.Finish();
    mb.Write(t.mb);
    ASSERT_NE(ReadFile(t.mb).substr(0x1000, 3), std::string("\x02\x03\x00", 3)); // stored encrypted
    TLazyBlobFile reader(t.table, key);
    auto all = ReadAll(t.table, reader, "secret");
    EXPECT_EQ(Bytes(all, "1/Memo"), memo);
    EXPECT_EQ(Bytes(all, "1/Picture"), picture);
    EXPECT_EQ(Bytes(all, "2/Memo"), slot);
    EXPECT_EQ(Bytes(all, "2/Picture"), "");
}

// --- Finding and opening the .MB -----------------------------------------

TEST(FindBlobFile, ExtensionInAnyCase) {
    for (const char* extension : {".MB", ".mb", ".Mb", ".mB"}) {
        TTempTable t("find", extension);
        { std::ofstream(t.mb) << "x"; }
        EXPECT_EQ(FindBlobFile(t.table), t.mb) << extension;
        const std::string lower = t.table.substr(0, t.table.size() - 3) + ".db";
        EXPECT_EQ(FindBlobFile(lower), t.mb) << extension;
    }
    TTempTable none("none");
    EXPECT_EQ(FindBlobFile(none.table), "");
    EXPECT_EQ(ExpectedBlobFileName(none.table), none.table.substr(0, none.table.size() - 3) + ".MB");
    EXPECT_EQ(ExpectedBlobFileName("/x/memo.db"), "/x/memo.mb");
    EXPECT_EQ(ExpectedBlobFileName("/x.y/memo"), "/x.y/memo.MB");
    // With two, the one in the table's own case.
    TTempTable both("both", ".mb");
    const std::string upper = both.mb.substr(0, both.mb.size() - 3) + ".MB";
    { std::ofstream(both.mb) << "x"; }
    { std::ofstream(upper) << "x"; }
    EXPECT_EQ(FindBlobFile(both.table), upper);
    EXPECT_EQ(FindBlobFile(both.table.substr(0, both.table.size() - 3) + ".db"), both.mb);
    std::remove(upper.c_str());
}

// A table of one memo field, a record for each value; the long memo is kept
// in the .MB (40 bytes, in the first slot: location 0x103F).
constexpr int kMemoSize = 30;
constexpr const char* kLongMemo = "in the .MB file, too long for the leader";

void WriteMemoTable(const std::string& path, const std::vector<Value>& values) {
    ParadoxWriter w(path, Level::V7);
    w.AddField('M', kMemoSize, "Memo");
    for (const Value& v : values) w.AddRecord({v});
    w.Finish();
}

// A .MB that is there but cannot be opened is named with the system's reason
// (not as a table, as the file source says it). Root opens every file, so the
// value is read as nobody then.
TEST(LazyBlobFile, AFileThatCannotBeOpenedIsNamedWithTheReason) {
    TTempTable t("closed");
    MbWriter mb;
    WriteMemoTable(t.table, {mb.Store('M', kMemoSize, kLongMemo)});
    mb.Write(t.mb);
    ASSERT_EQ(::chmod(t.mb.c_str(), 0), 0);
    const std::string expected = "BLOB file '" + t.mb +
                                 "' cannot be opened: Permission denied; the value of 40 bytes is kept there "
                                 "(location 0x0000103F)";
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(77);
        try {
            TParadoxReader reader(std::make_unique<TFileSource>(t.table), t.table, WithLocaleDefaults({}));
            const TParadoxField& f = reader.Fields()[0];
            TLazyBlobFile blobs(t.table, 0);
            std::string out;
            if (!reader.First()) ::_exit(2);
            blobs.ReadValue(reader.Record() + f.offset, f.width, f.code, out);
        } catch (const EDatabaseError& e) {
            if (e.what() == expected) ::_exit(0);
            std::fprintf(stderr, "%s\n", e.what());
        }
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot run as another user";
    EXPECT_EQ(WEXITSTATUS(status), 0) << expected;
}

// Values kept in their records need no .MB; the first one kept there opens it,
// and a missing .MB fails each such value with the file's name.
TEST(LazyBlobFile, OpensOnlyWhenAValueNeedsIt) {
    TTempTable t("lazy");
    MbWriter mb;
    WriteMemoTable(t.table, {mb.Store('M', kMemoSize, "in the record"), Value(), mb.Store('M', kMemoSize, kLongMemo)});

    TParadoxReader reader(std::make_unique<TFileSource>(t.table), t.table, WithLocaleDefaults({}));
    const TParadoxField& f = reader.Fields()[0];
    std::string out;
    TLazyBlobFile blobs(t.table, 0);
    ASSERT_TRUE(reader.First());
    EXPECT_TRUE(blobs.ReadValue(reader.Record() + f.offset, f.width, f.code, out));
    EXPECT_EQ(out, "in the record");
    ASSERT_TRUE(reader.Next());
    EXPECT_FALSE(blobs.ReadValue(reader.Record() + f.offset, f.width, f.code, out));
    EXPECT_EQ(out, "");
    ASSERT_TRUE(reader.Next());
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            blobs.ReadValue(reader.Record() + f.offset, f.width, f.code, out);
            ADD_FAILURE() << "read a value from a missing .MB";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(std::string(e.what()), "BLOB file '" + t.mb + "' is missing; the value of 40 bytes is kept "
                                                                    "there (location 0x0000103F)");
        }
    }
    EXPECT_FALSE(blobs.IsOpen());

    mb.Write(t.mb);
    TLazyBlobFile later(t.table, 0);
    ASSERT_TRUE(reader.First());
    later.ReadValue(reader.Record() + f.offset, f.width, f.code, out);
    EXPECT_FALSE(later.IsOpen());
    ASSERT_TRUE(reader.Next() && reader.Next());
    later.ReadValue(reader.Record() + f.offset, f.width, f.code, out);
    EXPECT_TRUE(later.IsOpen());
    EXPECT_EQ(out, "in the .MB file, too long for the leader");
}

// A byte source that counts what is read from it.
class TCountingSource : public TByteSource {
public:
    TCountingSource(std::string bytes, std::uint64_t& counter) : inner_(bytes), counter_(counter) {}
    std::uint64_t Size() const override { return inner_.Size(); }
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t length) const override {
        counter_ += length;
        return inner_.ReadAt(offset, buffer, length);
    }

private:
    TMemorySource inner_;
    std::uint64_t& counter_;
};

// A value costs its own bytes and a few of its block's, never the whole file,
// and the caller's buffer is reused.
TEST(LazyBlobFile, ReadsOnlyTheValuesBytes) {
    std::uint64_t read = 0;
    const std::string ole = ReadFile(kFixtures + "/ole.mb"); // 741376 bytes, one value of 365928
    TLazyBlobFile mb([&] { return std::make_unique<TCountingSource>(ole, read); }, "ole.mb", 0);
    auto all = ReadAll(kFixtures + "/ole.db", mb);
    EXPECT_EQ(Bytes(all, "1/OLE").size(), 365920u);
    EXPECT_LE(read, 365928u + 9u);

    read = 0;
    const std::string memo = ReadFile(kFixtures + "/CUSTOMER.MB");
    TLazyBlobFile customer([&] { return std::make_unique<TCountingSource>(memo, read); }, "CUSTOMER.MB", 0);
    ReadAll(kFixtures + "/CUSTOMER.DB", customer);
    // Three slots (12 + 5 * 64 bytes of slot table at most, and their data) and one block of 56864.
    EXPECT_LE(read, 3 * 332u + 518u + 318u + 426u + 9u + 56864u);
}

// Offsets past 2 GB (a sparse file of 3 GB and a bit): the value is read by
// its offset, nothing before it.
TEST(LazyBlobFile, ReadsAValuePastTwoGigabytes) {
    const std::string path = TempPath("big.mb");
    const std::uint64_t offset = 0xC0000000ull; // 3 GB, on the 4 KB grid
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        const std::string header = MbWriter().Bytes();
        out.write(header.data(), static_cast<std::streamsize>(header.size()));
        // Type 2, one unit, 11 bytes, modification number 1, the value.
        const std::string block("\x02\x01\x00\x0B\x00\x00\x00\x01\x00" "far, far on", 20);
        out.seekp(static_cast<std::streamoff>(offset));
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
        out.seekp(static_cast<std::streamoff>(offset + 4095));
        out.put('\0');
    }
    TLazyBlobFile mb([&] { return std::make_unique<TFileSource>(path); }, path, 0);
    const std::string field = test::BlobFieldBytes(12, "fa", 0xC00000FFu, 11, 1);
    std::string out;
    const bool read = mb.ReadValue(reinterpret_cast<const unsigned char*>(field.data()), field.size(), kMemo, out);
    std::remove(path.c_str());
    EXPECT_TRUE(read);
    EXPECT_EQ(out, "far, far on");
}

// --- Damaged files -----------------------------------------------------------

void PutLocation(std::string& field, std::uint32_t location) {
    for (int i = 0; i < 4; ++i) field[field.size() - 10 + i] = static_cast<char>(location >> (8 * i));
}
void PutLength(std::string& field, std::uint32_t length) {
    for (int i = 0; i < 4; ++i) field[field.size() - 6 + i] = static_cast<char>(length >> (8 * i));
}

TEST(DamagedMb, EachFaultHasItsMessage) {
    // The file: a block of one memo of 5000 bytes at 0x1000 (2 units), a
    // block of small values at 0x3000 (slot 63: a memo of 100 bytes at block
    // offset 0x150; the slot's 5 bytes at 0x3000 + 327), a free block at
    // 0x4000, a graphic of 2002 bytes (2010 stored) at 0x5000.
    MbWriter w;
    const std::string single = w.Store('M', 20, std::string(5000, 's'), BlobPlace::Single).text();
    const std::string slot = w.Store('M', 20, std::string(100, 't'), BlobPlace::Slot).text();
    w.AddFreeBlock();
    const std::string graphic = w.Store('G', 10, "BM" + std::string(2000, 'g'), BlobPlace::Single).text();
    const std::string file = w.Bytes();
    ASSERT_EQ(file.size(), 0x6000u);
    constexpr std::size_t kSlot63 = 0x3000 + 12 + 5 * 63;

    using TDamage = std::function<void(std::string& mb, std::string& field)>;
    struct Case {
        const char* what;
        const std::string& field;
        std::uint8_t code;
        TDamage damage;
        const char* message;
    };
    const Case cases[] = {
        {"location past the end", single, kMemo, [](auto&, auto& f) { PutLocation(f, 0x100FF); },
         "the block at offset 65536 of a value of 5000 bytes lies past the end of the file (24576 bytes)"},
        {"location off the grid", single, kMemo, [](auto&, auto& f) { PutLocation(f, 0x18FF); },
         "the location 0x000018FF of a value of 5000 bytes is not on the 4 KB grid"},
        {"free block", single, kMemo, [](auto&, auto& f) { PutLocation(f, 0x40FF); },
         "the block at offset 16384 has type 4, not 2 (a block of one value)"},
        {"header block", single, kMemo, [](auto&, auto& f) { PutLocation(f, 0xFF); },
         "the block at offset 0 has type 0, not 2 (a block of one value)"},
        {"slot in a block of one value", single, kMemo, [](auto&, auto& f) { PutLocation(f, 0x103F); },
         "the block at offset 4096 has type 2, not 3 (a block of small values)"},
        {"length disagrees with the block", single, kMemo, [](auto&, auto& f) { PutLength(f, 4999); },
         "the block at offset 4096 holds a value of 5000 bytes, but the record says 4999 bytes"},
        {"length disagrees with the slot", slot, kMemo, [](auto&, auto& f) { PutLength(f, 101); },
         "slot 63 of the block at offset 12288 holds 100 bytes, but the record says 101 bytes"},
        {"slot out of range", slot, kMemo, [](auto&, auto& f) { PutLocation(f, 0x3040); },
         "the location 0x00003040 names slot 64 of the block at offset 12288; slots go from 0 to 63"},
        {"slot not in use", slot, kMemo, [](auto&, auto& f) { PutLocation(f, 0x3005); },
         "slot 5 of the block at offset 12288 is not in use"},
        {"slot data past the block", slot, kMemo, [](auto& mb, auto&) { mb[kSlot63] = char(250); },
         "the 100 bytes of slot 63 of the block at offset 12288 at block offset 4000 run past the end of the "
         "4 KB block"},
        {"slot data over the slot table", slot, kMemo, [](auto& mb, auto&) { mb[kSlot63] = 2; },
         "the data of slot 63 of the block at offset 12288 at block offset 32 overlaps the slot table"},
        {"slot of no paragraphs", slot, kMemo, [](auto& mb, auto&) { mb[kSlot63 + 1] = 0; },
         "slot 63 of the block at offset 12288 is invalid (0 paragraphs, 4 bytes used in the last)"},
        {"slot of 17 bytes in a paragraph", slot, kMemo, [](auto& mb, auto&) { mb[kSlot63 + 4] = 17; },
         "slot 63 of the block at offset 12288 is invalid (7 paragraphs, 17 bytes used in the last)"},
        {"data past its block", single, kMemo, [](auto& mb, auto&) { mb[0x1001] = 1; },
         "the value of 5000 bytes runs past the end of the block at offset 4096 (1 unit of 4 KB)"},
        {"data past the end of the file", single, kMemo, [](auto& mb, auto&) { mb.resize(0x1800); },
         "the value of 5000 bytes in the block at offset 4096 runs past the end of the file (6144 bytes)"},
        {"block header cut off", single, kMemo, [](auto& mb, auto&) { mb.resize(0x1004); },
         "the header of a block at offset 4096 (9 bytes) is cut off by the end of the file (4100 bytes)"},
        {"slot table cut off", slot, kMemo, [](auto& mb, auto&) { mb.resize(0x3000 + 100); },
         "the slot table of a block at offset 12288 (332 bytes) is cut off by the end of the file (12388 bytes)"},
        {"slot data past the end of the file", slot, kMemo, [](auto& mb, auto&) { mb.resize(0x3000 + 400); },
         "the 100 bytes of slot 63 of the block at offset 12288 run past the end of the file (12688 bytes)"},
        {"graphic with a wrong header", graphic, kGraphic, [](auto& mb, auto&) { mb[0x5009] = 2; },
         "the graphic value starts with 02 00 00 01, not 01 00 00 01 (block at offset 20480)"},
        {"graphic header with another length", graphic, kGraphic,
         [](auto& mb, auto&) { mb.replace(0x500D, 4, std::string("\x01\0\0\0", 4)); },
         "the header of the graphic value gives 1 byte, but the record's 2010 bytes leave 2002 bytes after it "
         "(block at offset 20480)"},
        {"graphic read as OLE", graphic, kOle, [](auto&, auto&) {},
         "the OLE value starts with 01 00 00 01, not 01 00 00 02 (block at offset 20480)"},
        {"graphic shorter than its header", graphic, kGraphic,
         [](auto& mb, auto& f) {
             PutLength(f, 5);
             mb.replace(0x5003, 4, std::string("\x05\0\0\0", 4));
         },
         "the graphic value of 5 bytes is shorter than its 8-byte header"},
    };
    for (const Case& c : cases) {
        std::string mbBytes = file, fieldBytes = c.field;
        c.damage(mbBytes, fieldBytes);
        TLazyBlobFile mb([&] { return std::make_unique<TMemorySource>(mbBytes); }, "damaged.mb", 0);
        std::string out = "stale";
        try {
            mb.ReadValue(reinterpret_cast<const unsigned char*>(fieldBytes.data()), fieldBytes.size(), c.code, out);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("BLOB file 'damaged.mb': ") + c.message) << c.what;
        }
    }
}

// Each block of one value, and each slot, belongs to one value: a second
// pointer to it, or a block that overlaps one read before, is damage. The
// file of the test above: a memo of 5000 bytes in units 1 and 2, slot 63 of
// the block of small values at 0x3000. Unit 2 (0x2000, inside the memo's
// data) is made a block of its own here: a block of one value of 100 bytes,
// or a copy of the block of small values.
TEST(DamagedMb, ABlockBelongsToOneValue) {
    MbWriter w;
    const std::string single = w.Store('M', 20, std::string(5000, 's'), BlobPlace::Single).text();
    const std::string slot = w.Store('M', 20, std::string(100, 't'), BlobPlace::Slot).text();
    const std::string file = w.Bytes();
    std::string inner = single, innerSlot = slot;
    PutLocation(inner, 0x20FF);
    PutLength(inner, 100);
    PutLocation(innerSlot, 0x203F);
    std::string singleInside = file, slotInside = file;
    singleInside.replace(0x2000, 9, std::string("\x02\x01\x00\x64\x00\x00\x00\x01\x00", 9));
    slotInside.replace(0x2000, 0x1000, file.substr(0x3000, 0x1000));

    struct Read {
        const std::string& field;
        const char* message; // "" when the value reads
    };
    struct Case {
        const char* what;
        const std::string& mb;
        std::vector<Read> reads;
    };
    const Case cases[] = {
        {"one value twice", file,
         {{single, ""}, {single, "the block at offset 4096 lies in the block of a value read before; a block holds "
                                 "one value"}}},
        {"one slot twice", file,
         {{slot, ""},
          {slot, "slot 63 of the block at offset 12288 holds a value read before; each value has a slot of its own"}}},
        {"a block inside a value read before", singleInside,
         {{single, ""},
          {inner, "the block at offset 8192 lies in the block of a value read before; a block holds one value"}}},
        {"a value whose block holds one read before", singleInside,
         {{inner, ""},
          {single, "the block at offset 4096 (2 units of 4 KB) overlaps the block of a value read before"}}},
        {"a slot inside a value read before", slotInside,
         {{single, ""}, {innerSlot, "slot 63 of the block at offset 8192 lies in the block of a value read before"}}},
        {"a value whose block holds a slot read before", slotInside,
         {{innerSlot, ""},
          {single, "the block at offset 4096 (2 units of 4 KB) overlaps the block of a value read before"}}},
        // The failed read took nothing: the value's own block is still its own.
        {"a failed read", file,
         {{inner, "the block at offset 8192 has type 115, not 2 (a block of one value)"}, {single, ""}, {slot, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TLazyBlobFile mb([&] { return std::make_unique<TMemorySource>(c.mb); }, "shared.mb", 0);
        for (const Read& r : c.reads) {
            std::string out;
            try {
                mb.ReadValue(reinterpret_cast<const unsigned char*>(r.field.data()), r.field.size(), kMemo, out);
                EXPECT_STREQ(r.message, "");
            } catch (const EDatabaseError& e) {
                EXPECT_EQ(std::string(e.what()), std::string("BLOB file 'shared.mb': ") + r.message);
            }
        }
        // A new walk reads every value again.
        mb.NewWalk();
        std::string out;
        for (const Read& r : c.reads) {
            if (*r.message) continue;
            EXPECT_NO_THROW(
                mb.ReadValue(reinterpret_cast<const unsigned char*>(r.field.data()), r.field.size(), kMemo, out));
        }
    }

    // Slots of one block are values of their own.
    MbWriter two;
    const std::string first = two.Store('M', 20, std::string(30, 'a'), BlobPlace::Slot).text();
    const std::string second = two.Store('M', 20, std::string(40, 'b'), BlobPlace::Slot).text();
    const std::string bytes = two.Bytes();
    TLazyBlobFile mb([&] { return std::make_unique<TMemorySource>(bytes); }, "two.mb", 0);
    std::string out;
    for (const std::string* field : {&first, &second}) {
        EXPECT_TRUE(
            mb.ReadValue(reinterpret_cast<const unsigned char*>(field->data()), field->size(), kMemo, out));
    }
    EXPECT_EQ(out, std::string(40, 'b'));
}

// Values said to be in the record that do not fit there fail without the .MB.
TEST(DamagedMb, ValuesInTheRecord) {
    const struct {
        const char* what;
        std::string field;
        std::uint8_t code;
        const char* message;
    } cases[] = {
        {"longer than the leader", test::BlobFieldBytes(20, "0123456789", 0, 11, 0), kMemo,
         "the value of 11 bytes is said to be in the record, whose leader holds 10 bytes"},
        {"graphic with a wrong header", test::BlobFieldBytes(20, "123456789", 0, 9, 0), kGraphic,
         "the graphic value starts with 31 32 33 34, not 01 00 00 01 (kept in the record)"},
        {"graphic shorter than its header", test::BlobFieldBytes(20, "1234567", 0, 7, 0), kGraphic,
         "the graphic value of 7 bytes is shorter than its 8-byte header"},
        {"field too narrow for a pointer", std::string(9, '\0'), kBlob,
         "a large-object field of 9 bytes has no room for its 10-byte pointer"},
    };
    TLazyBlobFile mb([]() -> std::unique_ptr<TByteSource> { return nullptr; }, "none.mb", 0);
    for (const auto& c : cases) {
        std::string out;
        try {
            mb.ReadValue(reinterpret_cast<const unsigned char*>(c.field.data()), c.field.size(), c.code, out);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.what;
        }
    }
    EXPECT_FALSE(mb.IsOpen());
}

} // namespace
} // namespace dorvek

// Large-object values through the table source: the real tables with their
// .MB files, text converted like alpha text, values read only when asked for,
// failures naming the table, field and record. Expected texts are read by hand
// from hex dumps of the fixtures (offsets in the comments).
#include "TableTestSupport.h"

#include "engine/BlobFile.h"
#include "engine/Exceptions.h"
#include "engine/FieldTypes.h"
#include "engine/ParadoxFormat.h"
#include "engine/SalvageReport.h"
#include "engine/Table.h"
#include "engine/crypto/Crypto.h"
#include "tests/support/MbWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

namespace dorvek {
namespace {

using namespace dorvek::testing;
using namespace paradox;
using test::BlobPlace;
using test::Level;
using test::MbWriter;
using test::ParadoxWriter;
using test::Value;

const std::string kFixtures = DORVEK_FIXTURES;
const std::string kMbFixtures = kFixtures + "-mb";

bool IsBlob(TFieldType type) {
    return type == ftMemo || type == ftFmtMemo || type == ftBlob || type == ftGraphic || type == ftParadoxOle;
}

TBlobField& Blob(TTable& table, const std::string& name) {
    auto* field = dynamic_cast<TBlobField*>(table.FindField(name));
    if (!field) throw std::runtime_error("no large-object field " + name);
    return *field;
}

void OpenPath(TTable& table, const std::string& path) {
    PointAt(table, path);
    table.Open();
}

// A folder of its own for tables copied or written by a test, removed afterwards.
struct TTempFolder {
    TTempFolder() : path(TempTablePath("blobs")) { std::filesystem::create_directory(path); }
    ~TTempFolder() { std::filesystem::remove_all(path); }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The message of the EDatabaseError that reading the field's value raises.
std::string FailureOf(const TField& field) {
    try {
        field.AsBytes();
    } catch (const EDatabaseError& e) {
        return e.what();
    }
    return "(no failure)";
}

class BlobTable : public ::testing::Test {
protected:
    void SetUp() override { UseCLocale(); }
};

// --- The real tables ---------------------------------------------------------

// Every value of every real table through the table source: the walk of
// BlobFileTest's RealTables.

// memo.db: record 1 points at slot 63 of the block at 0x1000 (location
// 0x103F, 555 bytes from 0x1150): five lines of "01234567890" ten times and
// LF; record 2 keeps "01234567890" LF (12 bytes) in its leader.
TEST_F(BlobTable, MemoFromTheMbAndFromTheLeader) {
    TTable table;
    OpenPath(table, kFixtures + "/memo.db");
    TBlobField& memo = Blob(table, "MEMO");
    std::string line;
    for (int i = 0; i < 10; ++i) line += "01234567890";
    line += "\n";
    std::string five;
    for (int i = 0; i < 5; ++i) five += line;
    EXPECT_EQ(memo.AsBytes(), five);
    EXPECT_FALSE(memo.IsNull());
    table.Next();
    EXPECT_EQ(memo.AsBytes(), "01234567890\n");
}

// CUSTOMER.DB (code page 1252), field Comments: record 1 in its leader, 32
// bytes; record 2 in slot 63 of the block at 0x1000, 518 bytes; record 4 in
// the block at 0x2000 of 14 units: 0xDE20 = 56864 bytes from 0x2009, over
// thirteen 4 KB units, ending "Stream.Done;" CR LF "End." CR LF at 0xFE29.
TEST_F(BlobTable, CustomerCommentsOfSeveralUnits) {
    TTable table;
    OpenPath(table, kFixtures + "/CUSTOMER.DB");
    TBlobField& comments = Blob(table, "Comments");
    EXPECT_EQ(comments.AsBytes(), "Small comment (less 100 symbols)");
    table.Next();
    EXPECT_EQ(comments.AsBytes().size(), 518u);
    EXPECT_EQ(comments.AsBytes().substr(0, 16), "\tThe length of t");
    table.Next();
    table.Next();
    const std::string_view long_ = comments.AsBytes();
    ASSERT_EQ(long_.size(), 56864u);
    EXPECT_EQ(long_.substr(0, 27), " The PARADOX File Structure");
    EXPECT_EQ(long_.substr(long_.size() - 20), "Stream.Done;\r\nEnd.\r\n");
    table.Next();
    table.Next();
    EXPECT_TRUE(comments.IsNull()); // record 6: length 0
    EXPECT_EQ(comments.AsBytes(), "");
}

// lekarstva.DB records code page 866 (0x6A: 62 03). Its memo "opisanie" of
// record 3 is the block at 0x2000 (2765 bytes): "-----" CR LF, 80 82 88 8B
// (cp866 А В И Л), ".  (Avil)" CR LF "-----" SP CR LF, then 91 AE E1 E2 A0
// A2 (С о с т а в) SP A8 (и) SP E4 AE E0 AC A0 (ф о р м а) SP A2 EB AF E3 E1
// AA A0 (в ы п у с к а) ".". The value at 0x2C000 (4 units, 13936 bytes)
// begins 80 8C 88 8D 80 87 88 8D (А М И Н А З И Н), "   (  Aminazinum  ).  "
// LF "2-", 95 AB AE E0 (Х л о р) "-10-(3-", A4 A8 AC A5 E2 A8 AB A0 AC A8 AD
// (д и м е т и л а м и н) and ends at 0x2F679 with LF "5 %  ", E0 A0 E1 E2
// A2 AE E0 A0 (р а с т в о р а) SP A3 AB EE AA AE A7 EB (г л ю к о з ы).
TEST_F(BlobTable, CyrillicMemoIntoUtf8) {
    TTable table;
    table.Options.TargetCharset = "UTF-8";
    OpenPath(table, kMbFixtures + "/lekarstva.DB");
    TBlobField& memo = Blob(table, "opisanie");
    table.Next();
    table.Next();
    const std::string first = "-----\r\nАВИЛ.  (Avil)\r\n----- \r\nСостав и форма выпуска.";
    EXPECT_EQ(memo.AsBytes().substr(0, first.size()), first);
    bool found = false;
    for (; !table.Eof(); table.Next()) {
        if (memo.Pointer().location != 0x2C0FFu) continue;
        found = true;
        EXPECT_EQ(memo.Pointer().length, 13936u);
        const std::string text(memo.AsBytes());
        const std::string start = "АМИНАЗИН   (  Aminazinum  ).  \n2-Хлор-10-(3-диметиламин";
        const std::string end = "\n5 %  раствора глюкозы";
        EXPECT_EQ(text.substr(0, start.size()), start);
        ASSERT_GE(text.size(), end.size());
        EXPECT_EQ(text.substr(text.size() - end.size()), end);
    }
    EXPECT_TRUE(found);
    EXPECT_FALSE(table.ConversionCounts().Any());
}

// In the code page of the C locale (1252) the Cyrillic letters are missing:
// each becomes "?", one byte for one, and the length stays the stored one.
TEST_F(BlobTable, CyrillicMemoIntoTheAnsiCodePage) {
    TTable table;
    OpenPath(table, kMbFixtures + "/lekarstva.DB");
    TBlobField& memo = Blob(table, "opisanie");
    table.Next();
    table.Next();
    EXPECT_EQ(memo.AsBytes().size(), 2765u);
    EXPECT_EQ(memo.AsBytes().substr(0, 22), "-----\r\n????.  (Avil)\r\n");
}

// fmemo.db: the formatted memo of record 1 (slot 63 at 0x1000, 169 bytes from
// 0x1150) is a binary stream, 07 00 00 00 04 ...: its text up to the first
// zero byte is the one byte 07.
TEST_F(BlobTable, FormattedMemoTextEndsAtItsFirstZeroByte) {
    TTable table;
    OpenPath(table, kFixtures + "/fmemo.db");
    TBlobField& fmemo = Blob(table, "FMEMO");
    EXPECT_EQ(fmemo.Pointer().length, 169u);
    EXPECT_EQ(fmemo.AsBytes(), "\x07");
}

// The bitmaps: graphic240.db's at 0x1000 (20086 bytes with the 8-byte header)
// and Produtos.DB's of record 3 at 0x1000 (59030 bytes), "BM" and the bitmap's
// own size, 0x4E6E and 0xE68E; ole.db's OLE stream of 365920 bytes, 01 00
// "Paradox Document" 00.
TEST_F(BlobTable, PicturesAndOleWithoutTheirHeader) {
    {
        TTable table;
        OpenPath(table, kFixtures + "/graphic240.db");
        EXPECT_EQ(Blob(table, "Graph").AsBytes().substr(0, 6), std::string("BM\x6e\x4e\0\0", 6));
        EXPECT_EQ(Blob(table, "Graph").AsBytes().size(), 20078u);
    }
    {
        TTable table;
        OpenPath(table, kMbFixtures + "/Produtos.DB");
        table.Next();
        table.Next();
        EXPECT_EQ(Blob(table, "Imagem").AsBytes().substr(0, 6), std::string("BM\x8e\xe6\0\0", 6));
        EXPECT_EQ(Blob(table, "Imagem").AsBytes().size(), 59022u);
    }
    {
        TTable table;
        OpenPath(table, kFixtures + "/ole.db");
        EXPECT_EQ(Blob(table, "OLE").AsBytes().substr(0, 19), std::string("\x01\0Paradox Document\0", 19));
    }
}

// BDESDD.DB's BLOB of record 1 (slot 63 of the block at 0x1000, 264 bytes)
// begins "Data Repository" 00: zero bytes are data in a BLOB.
TEST_F(BlobTable, BlobKeepsItsZeroBytes) {
    TTable table;
    OpenPath(table, kMbFixtures + "/BDESDD.DB");
    TBlobField& blob = Blob(table, "INFOBLOB");
    EXPECT_EQ(blob.AsBytes().size(), 264u);
    EXPECT_EQ(blob.AsBytes().substr(0, 16), std::string("Data Repository\0", 16));
}

// --- Failures ----------------------------------------------------------------

// CUSTOMER.DB alone: record 1's comment lives in its record and reads; record
// 2's (location 0x103F, 518 bytes) is kept in the missing .MB.
TEST_F(BlobTable, MissingMbNamesTableFieldAndRecord) {
    TTempFolder dir;
    const std::string path = dir / "CUSTOMER.DB";
    std::filesystem::copy_file(kFixtures + "/CUSTOMER.DB", path);
    TTable table;
    OpenPath(table, path);
    TBlobField& comments = Blob(table, "Comments");
    EXPECT_EQ(comments.AsBytes(), "Small comment (less 100 symbols)");
    table.Next();
    EXPECT_EQ(FailureOf(comments), "Table '" + path + "', field 'Comments', record 2: BLOB file '" + dir.path +
                                       "/CUSTOMER.MB' is missing; the value of 518 bytes is kept there (location "
                                       "0x0000103F)");
    EXPECT_FALSE(comments.IsNull()); // the pointer says, without the .MB
    // The other fields of the record still read.
    EXPECT_EQ(table.FindField("FirstName")->AsBytes(), "Frank");
}

// memo.mb with the tail byte of slot 63 (0x1000 + 12 + 5 * 63 + 4 = 0x114B,
// 0B) set to 0: the slot is unused.
TEST_F(BlobTable, DamagedMbNamesTableFieldAndRecord) {
    TTempFolder dir;
    const std::string path = dir / "memo.db";
    std::filesystem::copy_file(kFixtures + "/memo.db", path);
    std::string mb = ReadFile(kFixtures + "/memo.mb");
    ASSERT_EQ(mb[0x114B], '\x0B');
    mb[0x114B] = 0;
    WriteFile(dir / "memo.mb", mb);
    TTable table;
    OpenPath(table, path);
    const TField& memo = *table.FindField("MEMO");
    const std::string message = "Table '" + path + "', field 'MEMO', record 1: BLOB file '" + dir.path +
                                "/memo.mb': slot 63 of the block at offset 4096 is not in use";
    EXPECT_EQ(FailureOf(memo), message);
    EXPECT_EQ(FailureOf(memo), message) << "a failed read is tried again, not kept as blank";
    table.Next();
    EXPECT_EQ(memo.AsBytes(), "01234567890\n");
}

// A table opened from memory has a .MB only when its bytes are given.
TEST_F(BlobTable, FromMemoryWithAndWithoutItsMb) {
    const std::string db = ReadFile(kFixtures + "/memo.db"), mb = ReadFile(kFixtures + "/memo.mb");
    {
        TTable table;
        OpenBytes(table, db, "memo.db");
        EXPECT_EQ(FailureOf(*table.FindField("MEMO")),
                  "Table 'memo.db', field 'MEMO', record 1: BLOB file 'memo.mb' is missing; the value of 555 "
                  "bytes is kept there (location 0x0000103F)");
    }
    TTable table;
    table.Open(std::make_unique<TMemorySource>(db), "memo.db", std::make_unique<TMemorySource>(mb));
    EXPECT_EQ(table.FindField("MEMO")->AsBytes().size(), 555u);
}

// --- Tables of the test writer ---------------------------------------------

// The values of one record of every large-object type, into UTF-8 from code
// page 1252: where each is kept, what AsBytes gives and whether it is blank.
TEST_F(BlobTable, ValuesOfEveryTypeAndPlace) {
    struct Case {
        const char* what;
        char type;
        std::string stored; // in the table's code page; for O and G after the header
        BlobPlace place;
        std::string bytes; // AsBytes
        bool null;
    };
    const std::string longText = std::string(9000, 'x') + "M\xFCller"; // ü is FC in 1252, C3 BC in UTF-8
    const std::string picture = "BM" + std::string(5000, '\x7F') + "\xFF";
    const std::vector<Case> cases = {
        {"memo in its leader", 'M', "Caf\xE9", BlobPlace::Leader, "Caf\xC3\xA9", false},
        {"memo in a slot", 'M', "line 1\r\nline 2", BlobPlace::Slot, "line 1\r\nline 2", false},
        {"memo over three units", 'M', longText, BlobPlace::Single, std::string(9000, 'x') + "M\xC3\xBCller",
         false},
        {"memo cut at its zero byte", 'M', std::string("ab\0cd", 5), BlobPlace::Slot, "ab", false},
        // The pointer alone says blank or not; the caller takes an empty text as blank.
        {"memo empty up to its zero byte", 'M', std::string("\0cd", 3), BlobPlace::Slot, "", false},
        {"formatted memo", 'F', "{\\rtf1 \xE9}", BlobPlace::Slot, "{\\rtf1 \xC3\xA9}", false},
        {"BLOB with zero and high bytes", 'B', std::string("\0\xE9\0", 3), BlobPlace::Slot,
         std::string("\0\xE9\0", 3), false},
        {"BLOB in a block of its own", 'B', std::string(5000, '\xE9'), BlobPlace::Single,
         std::string(5000, '\xE9'), false},
        {"graphic", 'G', picture, BlobPlace::Single, picture, false},
        {"OLE in a slot", 'O', "stream", BlobPlace::Slot, "stream", false},
        {"OLE of the header alone", 'O', "", BlobPlace::Slot, "", false},
    };
    TTempFolder dir;
    const std::string path = dir / "every.db";
    MbWriter mb;
    ParadoxWriter w(path, Level::V7);
    w.AddField('I', "Id");
    w.AddField('M', 20, "M");
    w.AddField('F', 20, "F");
    w.AddField('B', 12, "B");
    w.AddField('O', 10, "O");
    w.AddField('G', 10, "G");
    const std::string types = "MFBOG";
    const int widths[] = {20, 20, 12, 10, 10};
    int id = 0;
    for (const Case& c : cases) {
        std::vector<Value> values(6);
        values[0] = ++id;
        const std::size_t column = types.find(c.type);
        values[column + 1] = mb.Store(c.type, widths[column], c.stored, c.place);
        w.AddRecord(values);
    }
    w.AddRecord({++id, nullptr, nullptr, nullptr, nullptr, nullptr}); // every large object blank
    w.Finish();
    mb.Write(dir / "every.MB");

    TTable table;
    table.Options.TargetCharset = "UTF-8";
    OpenPath(table, path);
    for (const Case& c : cases) {
        ASSERT_FALSE(table.Eof()) << c.what;
        const TField& f = *table.FindField(std::string(1, c.type));
        EXPECT_EQ(f.AsBytes(), c.bytes) << c.what;
        EXPECT_EQ(f.IsNull(), c.null) << c.what;
        for (char other : types)
            if (other != c.type) {
                EXPECT_TRUE(table.FindField(std::string(1, other))->IsNull()) << c.what << " " << other;
            }
        table.Next();
    }
    for (char type : types) {
        EXPECT_TRUE(table.FindField(std::string(1, type))->IsNull());
        EXPECT_EQ(table.FindField(std::string(1, type))->AsBytes(), "");
    }
    EXPECT_FALSE(table.ConversionCounts().Any());
}

// Memo text goes through the table's converter: a byte code page 1252 leaves
// undefined (0x81) is counted like one in an alpha field.
TEST_F(BlobTable, MemoConversionIsCounted) {
    MbWriter mb;
    const Value memo = mb.Store('M', 11, "a\x81 in a slot", BlobPlace::Slot);
    const std::string db = WrittenTable(Level::V7, 2, 1252, [&](ParadoxWriter& w) {
        w.AddField('M', 11, "Memo");
        w.AddRecord({memo});
    });
    TTable table;
    table.Options.TargetCharset = "UTF-8";
    table.Open(std::make_unique<TMemorySource>(db), "counted.db", std::make_unique<TMemorySource>(mb.Bytes()));
    EXPECT_EQ(table.FindField("Memo")->AsBytes(), "a\xEF\xBF\xBD in a slot");
    EXPECT_EQ(table.ConversionCounts().Undefined, 1u);
}

// A password-protected table: its .MB is encrypted under the table's key word
// and reads with it, from the files and from memory.
TEST_F(BlobTable, ProtectedTableReadsItsMemo) {
    TTempFolder dir;
    const std::string path = dir / "secret.db";
    MbWriter mb;
    mb.SetKey(crypto::PasswordChecksum("secret"));
    std::string text;
    for (int i = 0; i < 700; ++i) text += "line " + std::to_string(i) + "\r\n";
    {
        ParadoxWriter w(path, Level::V7);
        w.SetPassword("secret");
        w.AddField('M', 15, "Memo");
        w.AddField('B', 10, "Data");
        w.AddRecord({mb.Store('M', 15, text), mb.Store('B', 10, "in a slot", BlobPlace::Slot)});
        w.Finish();
    }
    mb.Write(dir / "secret.mb");
    ASSERT_EQ(ReadFile(dir / "secret.mb").find("line 1\r\n"), std::string::npos); // stored encrypted
    TTable table;
    table.Options.Passwords = std::vector<std::string>{"secret"};
    table.Options.PasswordPrompt = TPasswordPrompt{};
    OpenPath(table, path);
    EXPECT_EQ(table.FindField("Memo")->AsBytes(), text);
    EXPECT_EQ(table.FindField("Data")->AsBytes(), "in a slot");
    table.Close();
    table.Open(std::make_unique<TMemorySource>(ReadFile(path)), "secret.db",
               std::make_unique<TMemorySource>(mb.Bytes()));
    EXPECT_EQ(table.FindField("Memo")->AsBytes(), text);
}

// --- Reading only what is asked for -----------------------------------------

// A byte source that counts its reads.
class TCountingSource : public TByteSource {
public:
    // asked, when given, adds up the bytes asked for.
    TCountingSource(std::string bytes, int& reads, std::uint64_t* asked = nullptr)
        : inner_(std::move(bytes)), reads_(reads), asked_(asked) {}
    std::uint64_t Size() const override { return inner_.Size(); }
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t length) const override {
        ++reads_;
        if (asked_) *asked_ += length;
        return inner_.ReadAt(offset, buffer, length);
    }

private:
    TMemorySource inner_;
    int& reads_;
    std::uint64_t* asked_;
};

// The other fields, the pointers and the blanks of BLOB, OLE and graphic
// fields read nothing from the .MB; a value is read once per record however
// often it is asked for.
TEST_F(BlobTable, TheMbIsReadOnlyForTheValuesAskedFor) {
    int reads = 0;
    TTable table;
    table.Open(std::make_unique<TMemorySource>(ReadFile(kMbFixtures + "/Produtos.DB")), "Produtos.DB",
               std::make_unique<TCountingSource>(ReadFile(kMbFixtures + "/Produtos.MB"), reads));
    for (table.First(); !table.Eof(); table.Next())
        for (int i = 0; i < table.FieldCount(); ++i) {
            const TField& f = *table.Fields(i);
            if (!IsBlob(f.DataType())) {
                f.AsBytes();
                f.AsFloat();
                f.IsNull();
            } else if (f.DataType() == ftGraphic) {
                f.IsNull();
                dynamic_cast<const TBlobField&>(f).Pointer();
            }
        }
    EXPECT_EQ(reads, 0);
    table.First();
    table.Next();
    table.Next(); // record 3: its picture in the block at 0x1000
    const TField& picture = *table.FindField("Imagem");
    const std::string_view first = picture.AsBytes();
    const int once = reads;
    EXPECT_GT(once, 0);
    EXPECT_EQ(picture.AsBytes().data(), first.data());
    EXPECT_FALSE(picture.IsNull());
    EXPECT_EQ(reads, once);
    table.First();
    EXPECT_EQ(picture.AsBytes().size(), 0u); // record 1 has none
    table.Next();
    table.Next();
    EXPECT_EQ(picture.AsBytes().size(), 59022u);
    EXPECT_EQ(reads, 2 * once);
}

// --- Salvage -------------------------------------------------------------------

// CUSTOMER.MB with slot 63 of its block at 0x1000 unused (tail byte at 0x114B
// set to 0): record 2's comment (location 0x103F) cannot be read. Salvage
// reads it as blank, reports it once, and reads every other value.
TEST_F(BlobTable, SalvageReadsAnUnreadableValueAsBlank) {
    TTempFolder dir;
    const std::string path = dir / "CUSTOMER.DB";
    std::filesystem::copy_file(kFixtures + "/CUSTOMER.DB", path);
    std::string mb = ReadFile(kFixtures + "/CUSTOMER.MB");
    ASSERT_EQ(mb.substr(0x1147, 5), std::string("\x15\x21\x01\x00\x06", 5)); // 32 * 16 + 6 = 518 bytes at 0x1150
    mb[0x114B] = 0;
    WriteFile(dir / "CUSTOMER.MB", mb);
    TTable table;
    table.Options.Damage = TDamage::Salvage;
    OpenPath(table, path);
    const TBlobField& comments = Blob(table, "Comments");
    int records = 0, read = 0;
    for (table.First(); !table.Eof(); table.Next()) {
        ++records;
        if (records == 2) {
            EXPECT_TRUE(comments.IsNull());
            EXPECT_EQ(comments.AsBytes(), "");
        } else if (!comments.IsNull()) {
            EXPECT_EQ(comments.AsBytes().size(), comments.Pointer().length);
            ++read;
        }
    }
    EXPECT_EQ(records, 20);
    EXPECT_EQ(read, 4); // one in its record, two in slots, one in a block of its own
    const TSalvageReport& report = table.SalvageReport();
    ASSERT_EQ(report.Losses.size(), 1u);
    EXPECT_EQ(report.Losses[0].Kind, TLossKind::ValueUnreadable);
    EXPECT_EQ(report.Losses[0].Record, 2u);
    EXPECT_EQ(report.Losses[0].Field, "Comments");
    EXPECT_EQ(report.Losses[0].What,
              "BLOB file '" + dir.path + "/CUSTOMER.MB': slot 63 of the block at offset 4096 is not in use");
}

// Without its .MB every value kept there is a loss; those in their records read.
TEST_F(BlobTable, SalvageWithoutTheMb) {
    TTable table;
    table.Options.Damage = TDamage::Salvage;
    OpenBytes(table, ReadFile(kFixtures + "/CUSTOMER.DB"), "CUSTOMER.DB");
    int blank = 0;
    for (table.First(); !table.Eof(); table.Next()) blank += table.FindField("Comments")->IsNull();
    EXPECT_EQ(blank, 15 + 4);
    const TSalvageReport report = table.SalvageReport(); // the next First starts another
    ASSERT_EQ(report.Losses.size(), 4u);
    EXPECT_EQ(report.Losses[0].Record, 2u);
    EXPECT_EQ(report.Losses[0].What,
              "BLOB file 'CUSTOMER.MB' is missing; the value of 518 bytes is kept there (location 0x0000103F)");
    table.First();
    EXPECT_EQ(table.FindField("Comments")->AsBytes(), "Small comment (less 100 symbols)");
}

// 10,000 records that all point at one value of 1 MB: the first takes its
// block; each other is damage, found from the block's 9-byte header, so that
// the .MB is read about once, not 10,000 times.
TEST_F(BlobTable, RecordsThatShareAValue) {
    constexpr int kRecords = 10000;
    constexpr std::uint64_t kValue = 1 << 20;
    MbWriter mb;
    const Value shared = mb.Store('M', 20, std::string(kValue, 'v'), BlobPlace::Single);
    const std::string mbBytes = mb.Bytes();
    const std::string table = WrittenTable(Level::V7, 2, 1252, [&](ParadoxWriter& w) {
        w.AddField('S', "No");
        w.AddField('M', 20, "Memo");
        for (int i = 1; i <= kRecords; ++i) w.AddRecord({i, shared});
    });
    const std::string damage = "BLOB file 'shared.mb': the block at offset 4096 lies in the block of a value read "
                               "before; a block holds one value";
    for (const TDamage mode : {TDamage::Fail, TDamage::Salvage}) {
        std::uint64_t read = 0;
        int reads = 0;
        TTable t;
        t.Options.Damage = mode;
        t.Open(std::make_unique<TMemorySource>(table), "shared.db",
               std::make_unique<TCountingSource>(mbBytes, reads, &read));
        int records = 0, values = 0;
        std::string failure;
        for (t.First(); !t.Eof(); t.Next()) {
            ++records;
            try {
                values += t.FindField("Memo")->AsBytes().size() == kValue;
            } catch (const EDatabaseError& e) {
                failure = e.what();
                break;
            }
        }
        EXPECT_EQ(values, 1);
        EXPECT_LE(read, kValue + 9u * kRecords + 4096u);
        if (mode == TDamage::Fail) {
            EXPECT_EQ(records, 2);
            EXPECT_EQ(failure, "Table 'shared.db', field 'Memo', record 2: " + damage);
            continue;
        }
        EXPECT_EQ(records, kRecords);
        const TSalvageReport& report = t.SalvageReport();
        ASSERT_EQ(report.Losses.size(), std::size_t(kRecords - 1));
        EXPECT_EQ(report.Losses.front().Record, 2u);
        EXPECT_EQ(report.Losses.back().Record, std::uint64_t(kRecords));
        EXPECT_EQ(report.Losses.front().What, damage);
        // The next walk reads the value again, once.
        t.First();
        EXPECT_EQ(t.FindField("Memo")->AsBytes().size(), kValue);
    }
}

} // namespace
} // namespace dorvek

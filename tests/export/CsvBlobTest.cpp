// The csv layout over large-object values read through the table source:
// memos quoted where they hold line breaks, BLOB and graphic values in hex and
// base64. Expected bytes worked out by hand from hex dumps and the stored
// values.

#include "TempDir.h"
#include "engine/Table.h"
#include "export/CsvLayout.h"
#include "tests/support/MbWriter.h"
#include "tests/support/ParadoxWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace dorvek;
using namespace dorvek::test;

namespace {

const std::string kFixtures = DORVEK_FIXTURES;

std::string CsvOf(TTable& table, const TCsvOptions& options = {}) {
    TCsvLayout layout(options);
    layout.Begin(table);
    std::string out;
    layout.AppendPreamble(out);
    layout.AppendHeaderLine(out);
    for (table.First(); !table.Eof(); table.Next()) layout.AppendRecordLine(out);
    return out;
}

// Opened as the csv run opens it: text into the output encoding.
void OpenFile(TTable& table, const std::string& path) {
    auto slash = path.rfind('/');
    table.DatabaseName = path.substr(0, slash + 1);
    table.TableName = path.substr(slash + 1);
    table.Options.TargetCharset = "UTF-8";
    table.Open();
}

class CsvBlob : public ::testing::Test {
protected:
    void SetUp() override { setenv("LC_ALL", "C", 1); }
};

// memo.db: Id 1 with a memo of five lines of "01234567890" ten times and LF,
// in slot 63 of memo.mb's block at 0x1000; Id 2 with "01234567890" LF in its
// leader. Both cells hold LF: quoted.
TEST_F(CsvBlob, MemosWithLineBreaksAreQuoted) {
    TTable table;
    OpenFile(table, kFixtures + "/memo.db");
    std::string line;
    for (int i = 0; i < 10; ++i) line += "01234567890";
    line += "\n";
    std::string five;
    for (int i = 0; i < 5; ++i) five += line;
    EXPECT_EQ(CsvOf(table), "Id,MEMO\r\n1,\"" + five + "\"\r\n2,\"01234567890\n\"\r\n");
}

// CUSTOMER.DB, record 2: Comments in slot 63 of CUSTOMER.MB's block at 0x1000,
// 518 bytes from 0x1150: TAB "The length of the leader may be zero for type
// B fields. The" CR " leader for a type M field must be " ... "described later
// in this document."; a lone CR quotes it too. DateEntered follows.
TEST_F(CsvBlob, CustomerCommentWithACarriageReturn) {
    TTable table;
    OpenFile(table, kFixtures + "/CUSTOMER.DB");
    const std::string csv = CsvOf(table);
    const std::size_t at = csv.find(",\"\tThe length of the leader may be zero for type B fields. The\r leader for "
                                    "a type M field must be ");
    ASSERT_NE(at, std::string::npos);
    const std::size_t end = csv.find("described later in this document.\",", at);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(end - at, 2 + 518 - 33u);
    // Record 1's comment lives in its record and needs no quotes.
    EXPECT_NE(csv.find(",Small comment (less 100 symbols),"), std::string::npos);
}

// A table of the test writer: BLOB, graphic and memo values in every place.
class CsvBlobWritten : public CsvBlob {
protected:
    void SetUp() override {
        CsvBlob::SetUp();
        MbWriter mb;
        ParadoxWriter w(dir / "lobs.db", Level::V7);
        w.AddField('B', 14, "Data");
        w.AddField('G', 10, "Picture");
        w.AddField('M', 12, "Note");
        // 00 01 FF in the leader; "BM" 00 after its header in a slot; a memo with a quote and a comma.
        w.AddRecord({mb.Store('B', 14, std::string("\0\x01\xFF", 3), BlobPlace::Leader),
                     mb.Store('G', 10, std::string("BM\0", 3), BlobPlace::Slot),
                     mb.Store('M', 12, "say \"hi\", then", BlobPlace::Slot)});
        // "abcd" in a block of its own; no picture; a memo empty up to its zero byte.
        w.AddRecord({mb.Store('B', 14, "abcd", BlobPlace::Single), Value(),
                     mb.Store('M', 12, std::string("\0x", 2), BlobPlace::Slot)});
        w.Finish();
        mb.Write(dir / "lobs.mb");
        OpenFile(table, dir / "lobs.db");
    }
    TempDir dir;
    TTable table;
};

TEST_F(CsvBlobWritten, BinaryInHex) {
    EXPECT_EQ(CsvOf(table), "Data,Picture,Note\r\n"
                            "0001ff,424d00,\"say \"\"hi\"\", then\"\r\n"
                            "61626364,,\r\n");
}

// 00 01 FF: 000000 000000 000111 111111 = AAH/; 42 4D 00 = Qk0A; "abcd" = YWJj ZA==.
TEST_F(CsvBlobWritten, BinaryInBase64AndBlanksAsTheNullText) {
    TCsvOptions options;
    options.Binary = TBinaryText::Base64;
    options.NullText = "NULL";
    EXPECT_EQ(CsvOf(table, options), "Data,Picture,Note\r\n"
                                     "AAH/,Qk0A,\"say \"\"hi\"\", then\"\r\n"
                                     "YWJjZA==,NULL,NULL\r\n");
}

TEST_F(CsvBlobWritten, BinaryOmitted) {
    TCsvOptions options;
    options.Binary = TBinaryText::Omit;
    EXPECT_EQ(CsvOf(table, options), "Data,Picture,Note\r\n"
                                     ",,\"say \"\"hi\"\", then\"\r\n"
                                     ",,\r\n");
}

} // namespace

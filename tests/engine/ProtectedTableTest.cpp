#include "engine/EngineApi.h"
#include "engine/Exceptions.h"
#include "engine/Table.h"
#include "engine/crypto/Crypto.h"
#include "engine/crypto/PasswordCheck.h"
#include "tests/support/ParadoxWriter.h"

#include "TableTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dorvek {
namespace {

using testing::ReadFile;
using testing::ReadFixture;

const std::string kFixtures = DORVEK_FIXTURES;
constexpr std::uint32_t kRparadox = 0x8848F16E;  // the checksum of "rparadox"

// encrypted.db with its block decrypted under the stored key and encrypted
// again under the key of "rparadox", the header's key word changed to match:
// the same table, now with a password we know.
std::string RekeyedFixture() {
    std::string file = ReadFixture("encrypted.db");
    auto* bytes = reinterpret_cast<std::uint8_t*>(file.data());
    const std::span<std::uint8_t> block(bytes + 0x800, 2048);
    crypto::DecryptDbBlock(block, 0x0A25E09A, 1);
    crypto::EncryptDbBlock(block, kRparadox, 1);
    for (int i = 0; i < 4; ++i) bytes[0x5C + i] = static_cast<std::uint8_t>(kRparadox >> (8 * i));
    return file;
}

// The engine started with the given session passwords and prompt, for one test.
class Session {
public:
    explicit Session(const std::vector<std::string>& passwords, TPasswordPrompt prompt = nullptr) {
        EXPECT_EQ(EngineInitialise(kEngineInterfaceVersion, nullptr) & 0xFFFF, 0u);
        for (const auto& p : passwords) EXPECT_EQ(EngineAddPassword(p.c_str()) & 0xFFFF, 0u);
        SetSessionPasswordPrompt(std::move(prompt));
    }
    ~Session() {
        SetSessionPasswordPrompt(nullptr);
        EngineExit();
    }
};

struct Prompt {
    std::vector<std::optional<std::string>> answers;
    std::vector<std::string> asked;
    TPasswordPrompt Get() {
        return [this](const std::string& table) -> std::optional<std::string> {
            asked.push_back(table);
            return asked.size() <= answers.size() ? answers[asked.size() - 1] : std::nullopt;
        };
    }
};

std::vector<std::pair<int, std::string>> Records(TTable& t) {
    std::vector<std::pair<int, std::string>> out;
    for (t.First(); !t.Eof(); t.Next())
        out.emplace_back(t.Fields(0)->AsInteger(), std::string(t.Fields(1)->AsBytes()));
    return out;
}

const std::vector<std::pair<int, std::string>> kFixtureRecords = {
    {1, "Value 1"}, {2, "Value 2"}, {3, "Value 3"}, {4, "Last one"}};

// Opens the table as pointed at, or the bytes given; returns the error.
std::string OpenFailure(TTable& t, const std::string& bytes = "") {
    try {
        if (bytes.empty())
            t.Open();
        else
            t.Open(std::make_unique<TMemorySource>(bytes), "encrypted.db");
    } catch (const EDatabaseError& e) {
        EXPECT_FALSE(t.Active());
        return e.what();
    }
    return "opened";
}

TEST(ProtectedTable, FixtureWithUnknownPasswordStaysClosed) {
    TTable t;
    t.DatabaseName = kFixtures + "/";
    t.TableName = "encrypted.db";
    const std::string path = kFixtures + "/encrypted.db";
    {
        // Not even the engine started: no passwords, no prompt.
        const std::string m = OpenFailure(t);
        EXPECT_NE(m.find("Table '" + path + "' is password-protected: password required"), std::string::npos) << m;
    }
    {
        Prompt p{{"rparadox", "", "QUILT"}, {}};
        Session s({"abc", "a", "rparadox"}, p.Get());
        const std::string m = OpenFailure(t);
        EXPECT_NE(m.find("password required"), std::string::npos) << m;
        EXPECT_NE(m.find(path), std::string::npos) << m;
        EXPECT_EQ(p.asked, std::vector<std::string>(3, path));
    }
    {
        Prompt p{{std::nullopt}, {}};
        Session s({}, p.Get());
        const std::string m = OpenFailure(t);
        EXPECT_NE(m.find("cancelled"), std::string::npos) << m;
        EXPECT_EQ(p.asked.size(), 1u);
    }
}

TEST(ProtectedTable, RealTableOpensWithItsPasswordFromTheSessionOrThePrompt) {
    const std::string file = RekeyedFixture();
    {
        Prompt p;
        Session s({"abc", "rparadox"}, p.Get());
        TTable t;
        t.Open(std::make_unique<TMemorySource>(file), "encrypted.db");
        EXPECT_TRUE(p.asked.empty());
        ASSERT_EQ(t.FieldCount(), 2);
        EXPECT_EQ(t.Fields(0)->FieldName(), "Id");
        EXPECT_EQ(t.Fields(0)->DataType(), ftAutoInc);
        EXPECT_EQ(t.Fields(1)->FieldName(), "Text");
        EXPECT_EQ(t.Fields(1)->Size(), 30);
        EXPECT_EQ(t.RecordCount(), 4);
        EXPECT_EQ(Records(t), kFixtureRecords);
    }
    {
        Prompt p{{"Rparadox", "rparadox"}, {}};
        Session s({}, p.Get());
        TTable t;
        t.Open(std::make_unique<TMemorySource>(file), "/x/encrypted.db");
        EXPECT_EQ(p.asked, std::vector<std::string>(2, "/x/encrypted.db"));
        EXPECT_EQ(Records(t), kFixtureRecords);
    }
    {
        Prompt p{{"a", "b", "c"}, {}};
        Session s({"abc"}, p.Get());
        TTable t;
        EXPECT_THROW(t.Open(std::make_unique<TMemorySource>(file), "encrypted.db"), EDatabaseError);
        EXPECT_FALSE(t.Active());
        EXPECT_EQ(p.asked.size(), 3u);
    }
}

TEST(ProtectedTable, PasswordsAndPromptOfTheOpenOptionsComeBeforeTheSession) {
    const std::string file = RekeyedFixture();
    {
        // No engine at all: the options' passwords are enough.
        TTable t;
        t.Options.Passwords = std::vector<std::string>{"abc", "rparadox"};
        t.Open(std::make_unique<TMemorySource>(file), "encrypted.db");
        EXPECT_EQ(Records(t), kFixtureRecords);
    }
    Prompt session{{"rparadox"}, {}};
    Session s({"rparadox"}, session.Get());
    {
        // An empty list and no prompt: the session's password and prompt are not used.
        TTable t;
        t.Options.Passwords = std::vector<std::string>{};
        t.Options.PasswordPrompt = TPasswordPrompt{};
        const std::string m = OpenFailure(t, file);
        EXPECT_NE(m.find("password required"), std::string::npos) << m;
        EXPECT_TRUE(session.asked.empty());
    }
    {
        // The options' prompt asks in place of the session's.
        Prompt own{{"wrong", "rparadox"}, {}};
        TTable t;
        t.Options.Passwords = std::vector<std::string>{};
        t.Options.PasswordPrompt = own.Get();
        t.Open(std::make_unique<TMemorySource>(file), "encrypted.db");
        EXPECT_EQ(own.asked.size(), 2u);
        EXPECT_TRUE(session.asked.empty());
        EXPECT_EQ(Records(t), kFixtureRecords);
    }
}

// The key word of levels 3.0 and 3.5 is at 0x25; what follows 0x58 there is
// the field list, never a key.
TEST(ProtectedTable, KeyWordOfALevel3TableIsAt0x25) {
    std::string states = ReadFixture("STATES.DB");
    auto key = [](const std::string& bytes) {
        return TParadoxReader(std::make_unique<TMemorySource>(bytes), "STATES.DB", WithLocaleDefaults({})).KeyWord();
    };
    ASSERT_NE(states.substr(0x5C, 4), std::string(4, '\0')); // field descriptors 3 and 4
    EXPECT_EQ(key(states), 0u);
    for (int i = 0; i < 4; ++i) states[0x25 + i] = static_cast<char>(kRparadox >> (8 * i));
    EXPECT_EQ(key(states), kRparadox);
}

// A plain fixture table protected after the fact: every block encrypted under
// the key of "rparadox", the key word where its level keeps it.
std::string Protect(std::string file) {
    auto* bytes = reinterpret_cast<std::uint8_t*>(file.data());
    const std::size_t headerSize = bytes[2] | bytes[3] << 8;
    const std::size_t blockSize = bytes[5] * 1024u;
    for (std::size_t at = headerSize, n = 1; at + blockSize <= file.size(); at += blockSize, ++n)
        crypto::EncryptDbBlock(std::span(bytes + at, blockSize), kRparadox, static_cast<std::uint32_t>(n));
    const std::size_t keyAt = bytes[0x39] < 5 ? 0x25 : 0x5C;
    for (int i = 0; i < 4; ++i) bytes[keyAt + i] = static_cast<std::uint8_t>(kRparadox >> (8 * i));
    return file;
}

std::vector<std::string> AllValues(TTable& t) {
    std::vector<std::string> rows;
    for (t.First(); !t.Eof(); t.Next()) {
        std::string row;
        for (int i = 0; i < t.FieldCount(); ++i)
            row += std::string(t.Fields(i)->AsBytes()) + "|" + std::to_string(t.Fields(i)->AsFloat()) + ";";
        rows.push_back(row);
    }
    return rows;
}

// Real layouts of every level, several of them with many blocks (16 KiB in tblsttes.DB).
TEST(ProtectedTable, RealTablesOfEveryLevelReadTheSameOnceProtected) {
    for (const char* name : {"STATES.DB", "date35.db", "AREACODE.DB", "CONTACTS.DB", "CUSTOMER.DB", "tblsttes.DB"}) {
        const std::string plain = ReadFixture(name);
        // CUSTOMER.DB's memos are in CUSTOMER.MB, which the protected copy has encrypted under its key.
        const bool memos = std::string(name) == "CUSTOMER.DB";
        const std::string plainMb = memos ? ReadFixture("CUSTOMER.MB") : "";
        std::string lockedMb = plainMb;
        crypto::EncryptMbUnits(std::span(reinterpret_cast<std::uint8_t*>(lockedMb.data()), lockedMb.size()),
                               kRparadox);
        auto mb = [&](const std::string& bytes) -> std::unique_ptr<TByteSource> {
            return memos ? std::make_unique<TMemorySource>(bytes) : nullptr;
        };
        TTable open;
        open.Open(std::make_unique<TMemorySource>(plain), name, mb(plainMb));
        const std::vector<std::string> expected = AllValues(open);
        EXPECT_FALSE(expected.empty()) << name;

        const std::string locked = Protect(plain);
        TTable closed;
        EXPECT_THROW(closed.Open(std::make_unique<TMemorySource>(locked), name), EDatabaseError) << name;
        Session s({"rparadox"});
        TTable t;
        ASSERT_NO_THROW(t.Open(std::make_unique<TMemorySource>(locked), name, mb(lockedMb))) << name;
        EXPECT_EQ(AllValues(t), expected) << name;
    }
}

// A final block cut short: what lies in whole cipher units still reads; the
// cut unit is not turned into records.
TEST(ProtectedTable, ShortFinalBlockOfAnEncryptedTable) {
    const std::string file = RekeyedFixture();
    Session s({"rparadox"});
    {
        // All four records lie in the first unit (6 + 4 * 34 = 142 bytes).
        TTable t;
        t.Open(std::make_unique<TMemorySource>(file.substr(0, 0x800 + 300)), "short.db");
        EXPECT_EQ(Records(t), kFixtureRecords);
    }
    {
        TTable t;
        EXPECT_THROW(t.Open(std::make_unique<TMemorySource>(file.substr(0, 0x800 + 200)), "short.db"),
                     EDatabaseError);
    }
}

// Tables of the test writer, in pairs: a plain one and its twin under a
// password, written with the same records into many blocks.
class WrittenProtectedTable : public ::testing::TestWithParam<test::Level> {
protected:
    void TearDown() override {
        std::remove(plainPath.c_str());
        std::remove(protectedPath.c_str());
    }
    // 300 records, 7 to a 1 KiB block: 43 blocks.
    void WriteTwins(const char* password, int perBlock = 7, int records = 300) {
        for (const std::string* path : {&plainPath, &protectedPath}) {
            test::ParadoxWriter w(*path, GetParam(), 1);
            w.AddField('+', "Id");
            w.AddField('A', 24, "Name");
            w.AddField('I', "Count");
            w.AddField('N', "Amount");
            w.AddField('D', "Day");
            w.SetRecordsPerBlock(perBlock);
            if (path == &protectedPath) w.SetPassword(password);
            for (int i = 1; i <= records; ++i)
                w.AddRecord({i, "Kay\xFDt " + std::to_string(i), i % 5 ? test::Value(i * -1000) : test::Value(),
                             i * 0.25, test::ParadoxDay(1990 + i % 30, 1 + i % 12, 1 + i % 28)});
            w.Finish();
        }
    }
    static std::vector<std::string> Rows(TTable& t) {
        std::vector<std::string> rows;
        for (t.First(); !t.Eof(); t.Next()) {
            std::string row;
            for (int i = 0; i < t.FieldCount(); ++i) {
                const TField* f = t.Fields(i);
                row += f->IsNull() ? "null" : std::string(f->AsBytes()) + "|" + std::to_string(f->AsInteger()) + "|" +
                                                 std::to_string(f->AsFloat()) + "|" + std::to_string(f->AsDateTime());
                row += ";";
            }
            rows.push_back(row);
        }
        return rows;
    }
    static std::vector<std::string> RowsOf(const std::string& path) {
        TTable t;
        testing::PointAt(t, path);
        t.Open();
        return Rows(t);
    }
    std::string Temp(const char* name) const {
        return testing::TempTablePath("crypto_" + std::to_string(static_cast<int>(GetParam())) + name);
    }
    std::string plainPath = Temp("plain.db");
    std::string protectedPath = Temp("protected.db");
};

TEST_P(WrittenProtectedTable, ReadsAsItsPlainTwinWithThePassword) {
    WriteTwins("rparadox");
    const std::vector<std::string> plain = RowsOf(plainPath);
    ASSERT_EQ(plain.size(), 300u);
    {
        Session s({"rparadox"});
        EXPECT_EQ(RowsOf(protectedPath), plain);
    }
    // The same file bytes as the twin once each block is decrypted: the header
    // differs only in the key word, which is the password's checksum.
    std::string a = ReadFile(plainPath), b = ReadFile(protectedPath);
    ASSERT_EQ(a.size(), b.size());
    const std::size_t headerSize = static_cast<unsigned char>(b[2]) | static_cast<unsigned char>(b[3]) << 8;
    auto* bytes = reinterpret_cast<std::uint8_t*>(b.data());
    EXPECT_EQ(crypto::TableKey(std::span(bytes, headerSize)), kRparadox);
    EXPECT_EQ(b.substr(0, 0x5C), a.substr(0, 0x5C));
    EXPECT_EQ(b.substr(0x60, headerSize - 0x60), a.substr(0x60, headerSize - 0x60));
    int blocks = 0;
    for (std::size_t at = headerSize; at + 1024 <= b.size(); at += 1024, ++blocks) {
        EXPECT_NE(b.substr(at, 1024), a.substr(at, 1024)) << "block " << blocks + 1 << " stored in clear";
        crypto::DecryptDbBlock(std::span(bytes + at, 1024), kRparadox, static_cast<std::uint32_t>(blocks + 1));
    }
    EXPECT_EQ(blocks, 43);
    EXPECT_EQ(b.substr(headerSize), a.substr(headerSize));
}

TEST_P(WrittenProtectedTable, PastBlock256AndWithOneRecordPerBlock) {
    WriteTwins("abc", 1, 300);
    Prompt p{{"abc"}, {}};
    Session s({}, p.Get());
    EXPECT_EQ(RowsOf(protectedPath), RowsOf(plainPath));
    EXPECT_EQ(p.asked, std::vector<std::string>{protectedPath});
}

TEST_P(WrittenProtectedTable, ClosedWithoutTheRightPassword) {
    WriteTwins("Gizli");
    Prompt p{{"gizli", "GIZLI", "Gizli "}, {}};
    Session s({"abc", "rparadox"}, p.Get());
    TTable t;
    testing::PointAt(t, protectedPath);
    const std::string m = OpenFailure(t);
    EXPECT_NE(m.find("password required"), std::string::npos) << m;
    EXPECT_NE(m.find(protectedPath), std::string::npos) << m;
    EXPECT_EQ(p.asked.size(), 3u);
}

// From level 4.x on the key word is at 0x25 no more but at 0x5C; 0x25 holds
// the filler 00 FF 00 FF. Tables that some tools write keep it at 0x25 only,
// or at both.
TEST_P(WrittenProtectedTable, KeyWordAt0x5COrElseAt0x25) {
    WriteTwins("rparadox", 7, 20);
    const std::vector<std::string> plain = RowsOf(plainPath);
    const std::string stored = ReadFile(protectedPath);
    struct Case {
        const char* what;
        std::uint32_t at25, at5C, key;
    };
    const Case cases[] = {
        {"as Paradox writes it", 0xFF00FF00, kRparadox, kRparadox},
        {"only at 0x25", kRparadox, 0, kRparadox},
        {"at both", kRparadox, kRparadox, kRparadox},
        {"0x5C first", 0x11223344, kRparadox, kRparadox},
        {"the filler alone is no key", 0xFF00FF00, 0, 0},
        {"nothing", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = stored;
        for (int i = 0; i < 4; ++i) {
            bytes[0x25 + i] = static_cast<char>(c.at25 >> (8 * i));
            bytes[0x5C + i] = static_cast<char>(c.at5C >> (8 * i));
        }
        EXPECT_EQ(TParadoxReader(std::make_unique<TMemorySource>(bytes), "k.db", WithLocaleDefaults({})).KeyWord(),
                  c.key);
        if (c.key != kRparadox) continue;
        TTable t;
        t.Options.Passwords = std::vector<std::string>{"rparadox"};
        t.Open(std::make_unique<TMemorySource>(bytes), "k.db");
        EXPECT_EQ(Rows(t), plain);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, WrittenProtectedTable, ::testing::Values(test::Level::V4, test::Level::V7),
                         [](const auto& info) { return info.param == test::Level::V4 ? "V4" : "V7"; });

} // namespace
} // namespace dorvek

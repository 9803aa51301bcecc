// dorvek-cli --salvage as a process, on damaged copies of written and real
// tables: the records the rule lets through, the report on standard error and
// the exit status.

#include "CliProcess.h"
#include "tests/support/ParadoxWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using dorvek::test::Level;
using dorvek::test::ParadoxWriter;
using dorvek::test::ReadFile;

const std::string kCli = DORVEK_CLI;
const std::string kFixtures = DORVEK_FIXTURES;

void Put16(std::string& b, std::size_t at, int v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// Block k of a table with its header of 0x800 bytes and blocks of size bytes.
std::size_t Block(int k, std::size_t size) { return 0x800 + std::size_t(k - 1) * size; }

// The lines of the padded layout for the written table: "Name" and r0 ... r19
// padded to the field's 6 bytes.
std::string Lines(std::initializer_list<std::pair<int, int>> ranges) {
    std::string out = "Name  \r\n";
    for (auto [from, to] : ranges)
        for (int i = from; i <= to; ++i) {
            std::string cell = "r" + std::to_string(i);
            out += cell + std::string(6 - cell.size(), ' ') + "\r\n";
        }
    return out;
}

class CliSalvage : public dorvek::test::TTempDirTest {
protected:
    CliSalvage() : TTempDirTest("dorvek-clisalvage-") {}

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // 20 records r0 ... r19 in five blocks of 1 KB, four to a block, chained
    // 1, 2, 3, 4, 5; damage changes the bytes before they are written.
    std::string WriteTable(const std::string& name, const std::function<void(std::string&)>& damage = {}) {
        const std::string path = Path(name);
        {
            ParadoxWriter w(path, Level::V7, 1);
            w.AddField('A', 6, "Name");
            w.SetRecordsPerBlock(4);
            for (int i = 0; i < 20; ++i) w.AddRecord({"r" + std::to_string(i)});
            w.Finish();
        }
        if (damage) {
            std::string bytes = ReadFile(path);
            damage(bytes);
            std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        }
        return path;
    }

    std::string Copy(const std::string& fixture, const std::function<void(std::string&)>& damage) {
        std::string bytes = ReadFile(kFixtures + "/" + fixture);
        damage(bytes);
        std::ofstream(Path(fixture), std::ios::binary) << bytes;
        return Path(fixture);
    }

    dorvek::test::TCliResult Run(std::vector<std::string> args) {
        return dorvek::test::RunCli(kCli, std::move(args), dir_);
    }
};

TEST_F(CliSalvage, ADamagedTableGivesWhatCanBeReadTheLossesAndStatus3) {
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        std::string lines;
        std::vector<std::string> report;
    };
    const Case cases[] = {
        {"bad offset", [](std::string& b) { Put16(b, Block(2, 1024) + 4, 3); }, Lines({{0, 3}, {8, 19}}),
         {"blok 2 atlandı: son kaydın konumu (3) geçersiz", "16 kayıt yazıldı, başlık 20 kayıt sayıyor, 1 blok atlandı."}},
        {"loop", [](std::string& b) { Put16(b, Block(3, 1024), 2); }, Lines({{0, 19}}),
         {"zincir blok 3 sonrasında koptu: sonraki blok numarası 2, o blok zaten okundu (döngü); kalan bloklar "
          "dosyadaki sırayla okundu",
          "20 kayıt yazıldı, başlık 20 kayıt sayıyor, 0 blok atlandı."}},
        {"chain skips two blocks",
         [](std::string& b) {
             Put16(b, Block(1, 1024), 4);
             Put16(b, Block(4, 1024) + 2, 1);
         },
         Lines({{0, 3}, {12, 19}, {4, 11}}),
         {"zincir 3 blokta bitti (son blok 5), başlık 5 kullanılan blok sayıyor; kalan bloklar dosyadaki sırayla "
          "okundu",
          "20 kayıt yazıldı, başlık 20 kayıt sayıyor, 0 blok atlandı."}},
        // Block 4 links back to block 3: the link to it is not believed, and in file order it holds.
        {"a link that its block does not link back to", [](std::string& b) { Put16(b, Block(1, 1024), 4); },
         Lines({{0, 19}}),
         {"zincir blok 1 sonrasında koptu: sonraki blok numarası 4, o bloğun geri bağı ise 3; kalan bloklar "
          "dosyadaki sırayla okundu",
          "20 kayıt yazıldı, başlık 20 kayıt sayıyor, 0 blok atlandı."}},
        {"a zeroed block header", [](std::string& b) { std::fill_n(b.begin() + Block(3, 1024), 6, '\0'); },
         Lines({{0, 7}, {12, 19}}),
         {"blok 3 atlandı: başlığı sıfırlarla dolu; kalan bloklar dosyadaki sırayla okundu",
          "16 kayıt yazıldı, başlık 20 kayıt sayıyor, 1 blok atlandı."}},
        {"a tail of zeros counted as blocks in use",
         [](std::string& b) {
             b.append(10 * 1024, '\0');
             Put16(b, 0x0A, 15);
         },
         Lines({{0, 19}}),
         {"zincir 5 blokta bitti (son blok 5), başlık 15 kullanılan blok sayıyor; kalan bloklar dosyadaki sırayla "
          "okundu",
          "blok 6-15 atlandı (10 blok): başlıkları sıfırlarla dolu",
          "20 kayıt yazıldı, başlık 20 kayıt sayıyor, 10 blok atlandı."}},
        {"a block without a back link in file order",
         [](std::string& b) {
             Put16(b, Block(2, 1024), 99);
             Put16(b, Block(4, 1024) + 2, 0);
         },
         Lines({{0, 11}, {16, 19}}),
         {"zincir blok 2 sonrasında koptu: sonraki blok numarası 99, dosyada ise 5 blok var; kalan bloklar "
          "dosyadaki sırayla okundu",
          "blok 4 atlandı: geri bağı yok, ama tablonun ilk bloğu değil",
          "16 kayıt yazıldı, başlık 20 kayıt sayıyor, 1 blok atlandı."}},
        {"a block linked back past the file in file order",
         [](std::string& b) {
             Put16(b, Block(2, 1024), 99);
             Put16(b, Block(4, 1024) + 2, 9);
         },
         Lines({{0, 11}, {16, 19}}),
         {"zincir blok 2 sonrasında koptu: sonraki blok numarası 99, dosyada ise 5 blok var; kalan bloklar "
          "dosyadaki sırayla okundu",
          "blok 4 atlandı: geri bağı (9) geçersiz", "16 kayıt yazıldı, başlık 20 kayıt sayıyor, 1 blok atlandı."}},
        // Records of 6 bytes: 17 bytes after the block header hold r16 and r17 whole.
        {"cut by the end of the file", [](std::string& b) { b.resize(Block(5, 1024) + 6 + 17); },
         Lines({{0, 17}}),
         {"blok 5: son 2 kayıt dosyanın sonunda kesik, atlandı",
          "18 kayıt yazıldı, başlık 20 kayıt sayıyor, 0 blok atlandı."}},
        {"header counts more records", [](std::string& b) { b[0x06] = 25; }, Lines({{0, 19}}),
         {"20 kayıt yazıldı, başlık 25 kayıt sayıyor, 0 blok atlandı."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string table = WriteTable("hasarli.db", c.damage);
        const auto r = Run({"--salvage", table, Path("hasarli.csv")});
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(ReadFile(Path("hasarli.csv")), c.lines);
        std::string report = "dorvek-cli: Hasarlı tablo kurtarıldı: " + table + " -> " + Path("hasarli.csv") + "\n";
        for (const std::string& line : c.report) report += "  " + line + "\n";
        EXPECT_EQ(r.err, report);
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(CliSalvage, ASoundTableGivesTheNormalBytesAndStatus0) {
    const std::string table = WriteTable("saglam.db");
    const auto salvaged = Run({"--salvage", table, Path("a.csv")});
    EXPECT_EQ(salvaged.status, 0);
    EXPECT_EQ(salvaged.err, "");
    EXPECT_EQ(ReadFile(Path("a.csv")), Lines({{0, 19}}));
    const auto plain = Run({table, Path("b.csv")});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(ReadFile(Path("b.csv")), ReadFile(Path("a.csv")));
}

TEST_F(CliSalvage, WithoutSalvageADamagedTableStillFails) {
    const std::string table = WriteTable("hasarli.db", [](std::string& b) { Put16(b, Block(2, 1024) + 4, 3); });
    const auto r = Run({table, Path("hasarli.csv")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("block 2 has an invalid last record offset 3"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("kurtarıldı"), std::string::npos) << r.err;
}

TEST_F(CliSalvage, AFolderOfTables) {
    const std::string sound = WriteTable("saglam.db");
    const std::string damaged = WriteTable("hasarli.db", [](std::string& b) { Put16(b, Block(4, 1024), 99); });
    const std::string out = Path("csv");
    auto r = Run({"--salvage", "--out-dir", out, sound, damaged});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "2 tablodan 2 tanesi dönüştürüldü.\n");
    EXPECT_EQ(r.err, "dorvek-cli: Hasarlı tablo kurtarıldı: " + damaged + " -> " + out + "/hasarli.Csv\n"
                     "  zincir blok 4 sonrasında koptu: sonraki blok numarası 99, dosyada ise 5 blok var; kalan "
                     "bloklar dosyadaki sırayla okundu\n"
                     "  20 kayıt yazıldı, başlık 20 kayıt sayıyor, 0 blok atlandı.\n");
    EXPECT_EQ(ReadFile(out + "/saglam.Csv"), Lines({{0, 19}}));
    EXPECT_EQ(ReadFile(out + "/hasarli.Csv"), Lines({{0, 19}}));
    // Only sound tables: 0; a table that cannot be read at all: 1, whatever was salvaged.
    r = Run({"--salvage", "--out-dir", out, sound});
    EXPECT_EQ(r.status, 0);
    std::ofstream(Path("bos.db")) << "not a table";
    r = Run({"--salvage", "--out-dir", out, damaged, Path("bos.db"), sound});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "3 tablodan 2 tanesi dönüştürüldü.\n");
    EXPECT_NE(r.err.find("Hasarlı tablo kurtarıldı: " + damaged), std::string::npos) << r.err;
}

// AREACODE.DB: blocks of 2 KB holding 36, 36, 36 and 27 records. A link from
// block 1 to block 3 (which links back to block 1) ends the chain after three
// blocks of four: block 2's records come last.
TEST_F(CliSalvage, ADamagedCopyOfARealTable) {
    const std::string sound = kFixtures + "/AREACODE.DB";
    ASSERT_EQ(Run({sound, Path("sound.csv")}).status, 0);
    std::vector<std::string> lines;
    {
        std::ifstream in(Path("sound.csv"), std::ios::binary);
        for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
    }
    ASSERT_EQ(lines.size(), 136u); // the header line and 135 records
    auto slice = [&](int from, int to) {
        std::string s;
        for (int i = from; i <= to; ++i) s += lines[static_cast<std::size_t>(i)];
        return s;
    };
    const std::string table = Copy("AREACODE.DB", [](std::string& b) {
        Put16(b, Block(1, 2048), 3);
        Put16(b, Block(3, 2048) + 2, 1);
    });
    const auto r = Run({"--salvage", table, Path("salvaged.csv")});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(ReadFile(Path("salvaged.csv")), slice(0, 36) + slice(73, 135) + slice(37, 72));
    EXPECT_EQ(r.err, "dorvek-cli: Hasarlı tablo kurtarıldı: " + table + " -> " + Path("salvaged.csv") +
                         "\n"
                         "  zincir 3 blokta bitti (son blok 4), başlık 4 kullanılan blok sayıyor; kalan bloklar "
                         "dosyadaki sırayla okundu\n"
                         "  135 kayıt yazıldı, başlık 135 kayıt sayıyor, 0 blok atlandı.\n");
}

// BDESDD.DB: 38 blocks of 2 KB chained 1 ... 18, 21 ... 36, 20, 37, 19, 38;
// in table order block 10 holds records 136 to 150, 11 to 18 hold 151 to 262,
// 21 to 36 hold 263 to 493, then 20: 494 to 508, 37: 509 to 523, 19: 524 to
// 538, 38: 539 to 551 (the last offsets of the block headers).
TEST_F(CliSalvage, AZeroFilledBlockAndATailOfZerosInARealTable) {
    const std::string sound = kFixtures + "/../paradox-mb/BDESDD.DB";
    ASSERT_EQ(Run({sound, Path("sound.csv")}).status, 0);
    std::vector<std::string> lines;
    {
        std::ifstream in(Path("sound.csv"), std::ios::binary);
        for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
    }
    ASSERT_EQ(lines.size(), 552u); // the header line and 551 records
    auto slices = [&](std::initializer_list<std::pair<int, int>> ranges) {
        std::string s = lines[0];
        for (auto [from, to] : ranges)
            for (int i = from; i <= to; ++i) s += lines[static_cast<std::size_t>(i)];
        return s;
    };
    const std::string bytes = ReadFile(sound);

    // dd if=/dev/zero of=Z.DB bs=2048 seek=10 count=1 conv=notrunc: block 10,
    // whose back link 0 (not 9) says it is no block of the chain.
    std::string zeroed = bytes;
    std::fill_n(zeroed.begin() + Block(10, 2048), 2048, '\0');
    const std::string z = Path("Z.DB");
    std::ofstream(z, std::ios::binary) << zeroed;
    auto r = Run({z, Path("z.csv")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("block 10 has a header of zero bytes alone"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(Path("z.csv")));
    r = Run({"--salvage", z, Path("z.csv")});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(ReadFile(Path("z.csv")),
              slices({{1, 135}, {151, 262}, {524, 538}, {494, 508}, {263, 493}, {509, 523}, {539, 551}}));
    EXPECT_EQ(r.err, "dorvek-cli: Hasarlı tablo kurtarıldı: " + z + " -> " + Path("z.csv") +
                         "\n"
                         "  blok 10 atlandı: başlığı sıfırlarla dolu; kalan bloklar dosyadaki sırayla okundu\n"
                         "  536 kayıt yazıldı, başlık 551 kayıt sayıyor, 1 blok atlandı.\n");

    // A sparse tail up to 65,535 blocks, all counted as in use.
    std::string tail = bytes;
    Put16(tail, 0x0A, 0xFFFF);
    const std::string t = Path("T.DB");
    std::ofstream(t, std::ios::binary) << tail;
    std::filesystem::resize_file(t, Block(65536, 2048));
    r = Run({t, Path("t.csv")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(Path("t.csv")), slices({{1, 551}}));
    r = Run({"--salvage", t, Path("t.csv")});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(ReadFile(Path("t.csv")), slices({{1, 551}}));
    EXPECT_EQ(r.err, "dorvek-cli: Hasarlı tablo kurtarıldı: " + t + " -> " + Path("t.csv") +
                         "\n"
                         "  zincir 38 blokta bitti (son blok 38), başlık 65535 kullanılan blok sayıyor; kalan "
                         "bloklar dosyadaki sırayla okundu\n"
                         "  blok 39-65535 atlandı (65497 blok): başlıkları sıfırlarla dolu\n"
                         "  551 kayıt yazıldı, başlık 551 kayıt sayıyor, 65497 blok atlandı.\n");
}

} // namespace

// The manifest in-process: a table's line, the times and digests it keeps,
// appending whole lines from several threads, and reading an earlier run's
// manifest back for resuming.

#include "cli/Manifest.h"
#include "engine/Exceptions.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace dorvek::cli;
namespace fs = std::filesystem;

namespace {

class Manifest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("dorvek-manifest-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Path(const std::string& name) const { return (dir / name).string(); }
    std::string Write(const std::string& name, const std::string& bytes) {
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return Path(name);
    }
    std::string Read(const std::string& name) {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path dir;
};

} // namespace

TEST_F(Manifest, ALineHoldsEveryKeyInItsOrder) {
    TManifestEntry done;
    done.Source = "/veri/MÜŞTERİ.DB";
    done.Target = "csv/MÜŞTERİ.csv";
    done.Format = "csv";
    done.Outcome = "salvaged";
    done.Records = 99;
    done.HeaderRecords = 135;
    done.Losses = std::vector<std::string>{"blok 2 atlandı"};
    done.Warnings = {"Uyarı: bir", "iki"};
    done.SourceSize = 8192;
    done.SourceModified = "2024-05-01T12:34:56.000000001Z";
    done.TargetSize = 57;
    done.TargetSha256 = "00ff";
    done.Seconds = 1.5;
    EXPECT_EQ(ManifestLine(done),
              "{\"source\":\"/veri/MÜŞTERİ.DB\",\"target\":\"csv/MÜŞTERİ.csv\",\"format\":\"csv\","
              "\"outcome\":\"salvaged\",\"records\":99,\"header_records\":135,\"error\":null,"
              "\"losses\":[\"blok 2 atlandı\"],\"warnings\":[\"Uyarı: bir\",\"iki\"],\"source_size\":8192,"
              "\"source_mtime\":\"2024-05-01T12:34:56.000000001Z\",\"target_size\":57,\"target_sha256\":\"00ff\","
              "\"seconds\":1.500}");

    // A failure: nothing of a target; a line end escaped as every control
    // character is; the time kept to the millisecond.
    TManifestEntry failed;
    failed.Source = "a\"b\\c.db";
    failed.Target = "out/a.Csv";
    failed.Format = "padded";
    failed.Outcome = "failed";
    failed.Error = "Paradox dosyası açılamadı: a.db\nnot a table";
    failed.Seconds = 2.0004;
    EXPECT_EQ(ManifestLine(failed),
              "{\"source\":\"a\\\"b\\\\c.db\",\"target\":\"out/a.Csv\",\"format\":\"padded\",\"outcome\":\"failed\","
              "\"records\":null,\"header_records\":null,\"error\":\"Paradox dosyası açılamadı: a.db\\u000anot a table\","
              "\"losses\":null,\"warnings\":[],\"source_size\":null,\"source_mtime\":null,\"target_size\":null,"
              "\"target_sha256\":null,\"seconds\":2.000}");
}

// A file name's bytes as they come: control characters escaped (ESC, DEL and
// the C1 character U+0085), an ill-formed byte as U+FFFD.
TEST_F(Manifest, NamesThatAreNoPlainText) {
    TManifestEntry e;
    e.Source = "\x1b[2J\x7f\xc2\x85\xff.db";
    const std::string line = ManifestLine(e);
    EXPECT_EQ(line.substr(0, line.find(",\"target\"")), "{\"source\":\"\\u001b[2J\\u007f\\u0085\xEF\xBF\xBD.db\"");
}

TEST_F(Manifest, ModificationTimesInUtcToTheNanosecond) {
    EXPECT_EQ(FileTimeText({0, 0}), "1970-01-01T00:00:00.000000000Z");
    // 19,844 days from 1970 to 2024-05-01, then 12:34:56.
    EXPECT_EQ(FileTimeText({1714566896, 123456789}), "2024-05-01T12:34:56.123456789Z");
    EXPECT_EQ(FileTimeText({-1, 999999999}), "1969-12-31T23:59:59.999999999Z");
}

// The digests of FIPS 180-2's example "abc" and of no bytes at all.
TEST_F(Manifest, Sha256OfAFile) {
    int error = -1;
    EXPECT_EQ(FileSha256(Write("abc", "abc"), error),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(error, 0);
    EXPECT_EQ(FileSha256(Write("empty", ""), error),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(FileSha256(Path("missing"), error), std::nullopt);
    EXPECT_EQ(error, ENOENT);
}

TEST_F(Manifest, LinesAreAppendedWholeAlsoFromThreads) {
    {
        TManifestWriter writer(Path("m.jsonl"));
        EXPECT_TRUE(writer.Append("{\"a\":1}"));
    }
    {
        TManifestWriter writer(Path("m.jsonl"));
        EXPECT_TRUE(writer.Append("{\"a\":2}"));
    }
    EXPECT_EQ(Read("m.jsonl"), "{\"a\":1}\n{\"a\":2}\n");

    // A run killed inside a line: the next line starts on a line of its own.
    Write("cut.jsonl", "{\"a\":1}\n{\"a\":");
    {
        TManifestWriter writer(Path("cut.jsonl"));
        writer.Append("{\"b\":3}");
    }
    EXPECT_EQ(Read("cut.jsonl"), "{\"a\":1}\n{\"a\":\n{\"b\":3}\n");

    const std::string big(100000, 'x');
    {
        TManifestWriter writer(Path("threads.jsonl"));
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&writer, &big, t] {
                for (int i = 0; i < 20; ++i) writer.Append(std::to_string(t) + big);
            });
        for (auto& thread : threads) thread.join();
    }
    std::ifstream in(Path("threads.jsonl"));
    int lines = 0;
    for (std::string line; std::getline(in, line); ++lines) EXPECT_EQ(line.substr(1), big);
    EXPECT_EQ(lines, 160);

    try {
        TManifestWriter refused(Path("no/such/folder/m.jsonl"));
        ADD_FAILURE() << "opened";
    } catch (const dorvek::Exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Manifest dosyası açılamadı: " + Path("no/such/folder/m.jsonl") + ": ", 0),
                  0u)
            << e.what();
    }
}

TEST_F(Manifest, AnEarlierRunsManifestReadBack) {
    EXPECT_EQ(TResumeList::Read(Path("none.jsonl")).Find("a", "b"), nullptr) << "no manifest yet: nothing done";

    const std::string longLine = "{\"source\":\"" + std::string(2 << 20, 'x') + "\"}\n";
    Write("m.jsonl",
          "{\"source\":\"A.DB\",\"target\":\"o/A.csv\",\"format\":\"csv\",\"outcome\":\"failed\",\"source_size\":null,"
          "\"target_size\":null}\n"
          "{\"source\":\"B.DB\",\"target\":\"o/B.csv\",\"format\":\"csv\",\"outcome\":\"converted\",\"source_size\":2048,"
          "\"source_mtime\":\"2024-05-01T12:34:56.123456789Z\",\"target_size\":10}\n"
          "\n"
          "not json\n"
          "[1,2]\n"
          "{\"target\":\"o/C.csv\",\"outcome\":\"converted\"}\n" +
              longLine +
              // The same table again, later: this line counts.
              "{\"source\":\"A.DB\",\"target\":\"o/A.csv\",\"format\":\"csv\",\"outcome\":\"salvaged\",\"source_size\":4096,"
              "\"source_mtime\":\"2024-05-02T00:00:00.000000000Z\",\"target_size\":20}\n"
              "{\"source\":\"D.DB\",\"target\":\"o/D.csv\",\"outc");
    const TResumeList list = TResumeList::Read(Path("m.jsonl"));
    EXPECT_EQ(list.Unreadable(), 5u) << "not json, the array, no source, the long line, the cut-off one";
    const TFinishedTable* a = list.Find("A.DB", "o/A.csv");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Outcome, "salvaged");
    EXPECT_EQ(a->Format, "csv");
    EXPECT_EQ(a->SourceSize, 4096u);
    EXPECT_EQ(a->SourceModified, "2024-05-02T00:00:00.000000000Z");
    EXPECT_EQ(a->TargetSize, 20u);
    const TFinishedTable* b = list.Find("B.DB", "o/B.csv");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Outcome, "converted");
    EXPECT_EQ(b->SourceSize, 2048u);
    EXPECT_EQ(list.Find("B.DB", "o/other.csv"), nullptr) << "another target is another table";
    EXPECT_EQ(list.Find("D.DB", "o/D.csv"), nullptr);
}

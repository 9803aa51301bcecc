// The export benchmark: writes a large Paradox table with the test writer,
// times dorvek-cli on it against the floor (the same bytes and writes without
// reading or formatting), and reports records and megabytes per second and
// the peak resident memory. Then the same for a table ten times larger, for
// the memory figure.

#include "tests/support/ParadoxWriter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace dorvek::test;
namespace fs = std::filesystem;

namespace {

struct Lcg {
    std::uint64_t state = 0x2545F4914F6CDD1Dull;
    std::uint32_t Next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(state >> 32);
    }
    int Between(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<std::uint32_t>(hi - lo + 1)); }
    bool Null() { return Next() % 10 == 0; } // about 10 % of the values
    std::string Word(int minLength, int maxLength) {
        std::string s(static_cast<size_t>(Between(minLength, maxLength)), ' ');
        for (char& c : s) c = static_cast<char>('a' + Next() % 26);
        s[0] = static_cast<char>(s[0] - 32);
        return s;
    }
};

void MakeTable(const std::string& path, long records) {
    // 32 KB blocks: a table has at most 65535 of them.
    ParadoxWriter w(path, Level::V7, 32);
    w.AddField('+', "ID");
    w.AddField('A', 20, "NAME");
    w.AddField('A', 40, "CITY");
    w.AddField('S', "SHORTNUM");
    w.AddField('I', "LONGNUM");
    w.AddField('N', "AMOUNT");
    w.AddField('D', "DAY");
    w.AddField('T', "CLOCK");
    w.AddField('@', "STAMP");
    Lcg r;
    const int firstDay = ParadoxDay(1950, 1, 1), lastDay = ParadoxDay(2030, 12, 31);
    std::vector<Value> v(9);
    for (long i = 1; i <= records; ++i) {
        int day = r.Between(firstDay, lastDay);
        int ms = r.Between(0, 86399) * 1000;
        v[0] = Value(static_cast<long long>(i));
        v[1] = r.Null() ? Value() : Value(r.Word(3, 20));
        v[2] = r.Null() ? Value() : Value(r.Word(3, 40));
        v[3] = r.Null() ? Value() : Value(r.Between(-32768, 32767));
        v[4] = r.Null() ? Value() : Value(static_cast<long long>(static_cast<std::int32_t>(r.Next())));
        v[5] = r.Null() ? Value() : Value((static_cast<double>(r.Next()) - 2147483648.0) / 4096.0);
        v[6] = r.Null() ? Value() : Value(day);
        v[7] = r.Null() ? Value() : Value(ms);
        v[8] = r.Null() ? Value() : Value(static_cast<double>(day) * 86400000.0 + ms);
        w.AddRecord(v);
    }
    w.Finish();
}

struct Measured {
    int status = -1;
    double seconds = 0;
    long peakKb = 0;
    std::string out;
};

// Runs a program in the C locale and measures its wall time and peak memory.
Measured RunProgram(std::vector<std::string> args) {
    std::string outName = fs::temp_directory_path() / ("dorvek-bench-" + std::to_string(::getpid()));
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    char lc[] = "LC_ALL=C";
    char* envp[] = {lc, nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    Measured m;
    auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp) != 0) {
        std::fprintf(stderr, "dorvek-bench: %s başlatılamadı\n", argv[0]);
        std::exit(1);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    m.peakKb = usage.ru_maxrss;
    if (FILE* f = std::fopen(outName.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, f)) m.out += buf;
        std::fclose(f);
    }
    fs::remove(outName);
    if (m.status != 0) {
        std::fprintf(stderr, "dorvek-bench: %s çıkış durumu %d\n", argv[0], m.status);
        std::exit(1);
    }
    return m;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

int main(int argc, char** argv) {
    long records = 1000000;
    int runs = 3;
    bool large = true, keep = false;
    std::string dir = DORVEK_BENCH_DIR;
    std::string cli = DORVEK_CLI, floor = DORVEK_FLOOR;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--records" && i + 1 < argc) records = std::atol(argv[++i]);
        else if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--dir" && i + 1 < argc) dir = argv[++i];
        else if (a == "--no-large") large = false;
        else if (a == "--keep") keep = true;
        else {
            std::fprintf(stderr,
                         "Kullanım: dorvek-bench [--records N] [--runs N] [--dir KLASÖR] [--no-large] [--keep]\n");
            return 2;
        }
    }
    if (records < 1) records = 1;
    fs::create_directories(dir);
    const std::string table = dir + "/bench.db", output = dir + "/bench.csv", floorOut = dir + "/floor.csv";

    auto t = std::chrono::steady_clock::now();
    MakeTable(table, records);
    std::printf("Tablo: %ld kayıt, %.1f MB, %.1f s'de yazıldı\n", records, fs::file_size(table) / 1e6, Seconds(t));

    Measured best, bestFloor;
    for (int run = 0; run < runs; ++run) {
        Measured m = RunProgram({cli, table, output});
        if (run == 0 || m.seconds < best.seconds) best = m;
        Measured f = RunProgram({floor, output, floorOut});
        f.seconds = std::atof(f.out.c_str());
        if (run == 0 || f.seconds < bestFloor.seconds) bestFloor = f;
    }
    const double mb = fs::file_size(output) / 1e6;
    if (fs::file_size(floorOut) != fs::file_size(output)) {
        std::fprintf(stderr, "dorvek-bench: taban dosyası çıktıyla aynı boyda değil\n");
        return 1;
    }
    std::printf("dorvek-cli: %.3f s, %.0f kayıt/s, %.1f MB/s (%.1f MB çıktı), en yüksek bellek %.1f MB\n",
                best.seconds, records / best.seconds, mb / best.seconds, mb, best.peakKb / 1024.0);
    std::printf("taban:      %.3f s, %.1f MB/s\n", bestFloor.seconds, mb / bestFloor.seconds);
    std::printf("oran:       %.2f (hedef en çok 1.5)\n", best.seconds / bestFloor.seconds);
    if (!keep) fs::remove(floorOut);

    if (large) {
        const std::string bigTable = dir + "/large.db", bigOutput = dir + "/large.csv";
        t = std::chrono::steady_clock::now();
        MakeTable(bigTable, records * 10);
        std::printf("Büyük tablo: %ld kayıt, %.1f MB, %.1f s'de yazıldı\n", records * 10,
                    fs::file_size(bigTable) / 1e6, Seconds(t));
        Measured m = RunProgram({cli, bigTable, bigOutput});
        std::printf("dorvek-cli: %.3f s, %.0f kayıt/s, en yüksek bellek %.1f MB\n", m.seconds,
                    records * 10 / m.seconds, m.peakKb / 1024.0);
        if (!keep) {
            fs::remove(bigTable);
            fs::remove(bigOutput);
        }
    }
    if (!keep) {
        fs::remove(table);
        fs::remove(output);
    }
    return 0;
}

// The export benchmark. Writes a large Paradox table with the test writer and,
// for every layout and locale, times dorvek-cli on it against the floor (the
// same output bytes written one line per write and nothing else), in pairs
// that alternate (cli, floor, cli, floor ...) so that a change of the
// machine's load touches both sides alike. The medians count. Then the engine
// alone on the same table, then the same for a table ten times larger.
//
// Every figure carries the machine's load (the one-minute average), because on
// a busy machine a wall time says little by itself; user and system seconds
// and the ratio of the processor seconds help there.

#include "tests/servers/Servers.h"
#include "tests/support/ParadoxWriter.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

using namespace dorvek::test;
namespace fs = std::filesystem;

namespace {

constexpr double kGoalRatio = 1.25;
constexpr double kGoalPeakMb = 16;
constexpr double kGoalEngineSeconds = 0.5; // for 1,000,000 records
// The SQL dump and JSON Lines against the csv layout, all through bench_sink.
constexpr double kGoalStreamRatio = 1.3;

// ---- the table ----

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

void WriteTable(const std::string& path, long records) {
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

// In a child process: the peak memory the kernel reports for a program
// started later includes this process's own peak, which must stay small.
void MakeTable(const std::string& path, long records) {
    std::fflush(stdout);
    pid_t pid = ::fork();
    if (pid < 0) {
        std::fprintf(stderr, "dorvek-bench: fork: %s\n", std::strerror(errno));
        std::exit(1);
    }
    if (pid == 0) {
        try {
            WriteTable(path, records);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "dorvek-bench: %s yazılamadı: %s\n", path.c_str(), e.what());
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::exit(1);
}

// ---- the machine ----

std::string LoadAverages() {
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

double LoadNow() {
    std::ifstream in("/proc/loadavg");
    double one = 0;
    in >> one;
    return one;
}

long OwnPeakKb() {
    rusage self{};
    ::getrusage(RUSAGE_SELF, &self);
    return self.ru_maxrss;
}

// ---- one program run ----

struct Measured {
    int status = -1;
    double wall = 0, user = 0, sys = 0;
    long peakKb = 0;
    double load = 0; // the one-minute load when it started
    std::string out; // standard output and error
};

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

std::string ReadSmallFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a program with exactly the environment given; its output goes to a
// file (so that dorvek-cli draws no progress bar) and is returned.
Measured RunProgram(std::vector<std::string> args, std::vector<std::string> env) {
    const std::string outName = fs::temp_directory_path() / ("dorvek-bench-" + std::to_string(::getpid()));
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);

    Measured m;
    m.load = LoadNow();
    auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
        std::fprintf(stderr, "dorvek-bench: %s başlatılamadı\n", argv[0]);
        std::exit(1);
    }
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {}
    m.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    m.user = Seconds(usage.ru_utime);
    m.sys = Seconds(usage.ru_stime);
    m.peakKb = usage.ru_maxrss;
    m.out = ReadSmallFile(outName);
    fs::remove(outName);
    return m;
}

[[noreturn]] void Failed(const std::vector<std::string>& args, const Measured& m) {
    std::string command;
    for (const auto& a : args) command += (command.empty() ? "" : " ") + a;
    std::fprintf(stderr, "dorvek-bench: %s: çıkış durumu %d\n%s", command.c_str(), m.status, m.out.c_str());
    std::exit(1);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

template <typename F>
double MedianOf(const std::vector<Measured>& runs, F f) {
    std::vector<double> v;
    for (const Measured& m : runs) v.push_back(f(m));
    return Median(v);
}

bool SameBytes(const std::string& a, const std::string& b) {
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    if (!fa || !fb) return false;
    std::vector<char> ba(1 << 20), bb(1 << 20);
    for (;;) {
        fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
        fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
        if (fa.gcount() != fb.gcount()) return false;
        if (std::memcmp(ba.data(), bb.data(), static_cast<std::size_t>(fa.gcount())) != 0) return false;
        if (fa.gcount() == 0) return true;
    }
}

// The first record line (the second line of the file), for a look at the texts.
std::string FirstRecordLine(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// ---- what is measured ----

// One way to run dorvek-cli, and the floor that belongs to it.
struct TMode {
    std::string key;   // for --only
    std::string title;
    std::vector<std::string> env;
    std::vector<std::string> cliOptions;   // before the table and the target
    std::vector<std::string> floorOptions; // before the source and the target
    bool optional;     // skipped, with a note, while dorvek-cli refuses its options
};

std::vector<TMode> Modes() {
    return {
        {"c", "dolgulu düzen, C yereli (LC_ALL=C)", {"LC_ALL=C"}, {}, {}, false},
        {"tr", "dolgulu düzen, Türkçe yerel (LANG=LC_ALL=tr_TR.UTF-8)",
         {"LANG=tr_TR.UTF-8", "LC_ALL=tr_TR.UTF-8"}, {}, {}, false},
        // ---- csv mode ----
        // The standard CSV bytes. Its floor replays the csv output itself, a
        // record (which may hold a quoted line break) per write. Until
        // dorvek-cli knows the option it answers with a usage error (exit 2)
        // and the mode is skipped.
        {"csv", "csv (--format csv), C yereli (LC_ALL=C)", {"LC_ALL=C"}, {"--format", "csv"}, {"--csv"}, true},
    };
}

struct TResult {
    std::string what;
    bool skipped = false;
    bool engine = false;
    double engineSeconds = 0; // per 1,000,000 records
    double ratio = 0, cpuRatio = 0, peakMb = 0, loadLow = 0, loadHigh = 0;
};

struct TPrograms {
    std::string cli, floor, engineRead, sink;
};

// Padded to width characters (not bytes: the titles hold Turkish letters).
std::string Padded(std::string text, std::size_t width) {
    std::size_t characters = 0;
    for (unsigned char c : text) characters += (c & 0xC0) != 0x80;
    if (characters < width) text.append(width - characters, ' ');
    return text;
}

const char* Verdict(bool met) { return met ? "karşılandı" : "KARŞILANMADI"; }

void PrintRunsTable(const std::vector<Measured>& cli, const std::vector<Measured>& floor) {
    std::printf("  çift   dorvek-cli: gerçek  kull.  sist.  bellek | taban: gerçek  kull.  sist. | oran   yük\n");
    for (std::size_t i = 0; i < cli.size(); ++i)
        std::printf("  %3zu    %17.3f %6.2f %6.2f %5.1fMB | %13.3f %6.2f %6.2f | %4.2f  %5.2f\n", i + 1,
                    cli[i].wall, cli[i].user, cli[i].sys, cli[i].peakKb / 1024.0, floor[i].wall, floor[i].user,
                    floor[i].sys, cli[i].wall / floor[i].wall, cli[i].load);
}

TResult MeasureMode(const TMode& mode, const TPrograms& p, const std::string& table, long records,
                    const std::string& dir, int runs, bool keep) {
    TResult result;
    result.what = mode.title + ", " + std::to_string(records) + " kayıt";
    std::printf("\n== %s ==\n", result.what.c_str());
    const std::string output = dir + "/" + mode.key + "-" + std::to_string(records) + ".out";
    const std::string floorOutput = dir + "/" + mode.key + "-" + std::to_string(records) + ".floor";
    std::vector<std::string> cliArgs = {p.cli};
    cliArgs.insert(cliArgs.end(), mode.cliOptions.begin(), mode.cliOptions.end());
    cliArgs.insert(cliArgs.end(), {table, output});
    std::vector<std::string> floorArgs = {p.floor};
    floorArgs.insert(floorArgs.end(), mode.floorOptions.begin(), mode.floorOptions.end());
    floorArgs.insert(floorArgs.end(), {output, floorOutput});

    std::vector<Measured> cli, floor;
    for (int run = 0; run < runs; ++run) {
        // Each run creates its file anew, as a user's first run would; the
        // old one goes outside the timing. The dirty pages of the run before
        // go to the disk first, so that no side pays for the other's.
        fs::remove(output);
        ::sync();
        Measured c = RunProgram(cliArgs, mode.env);
        if (c.status == 2 && mode.optional) {
            std::printf("  atlandı: dorvek-cli bu seçenekleri henüz tanımıyor:\n  %s", c.out.c_str());
            result.skipped = true;
            return result;
        }
        if (c.status != 0) Failed(cliArgs, c);
        cli.push_back(c);
        fs::remove(floorOutput);
        ::sync();
        Measured f = RunProgram(floorArgs, mode.env);
        if (f.status != 0) Failed(floorArgs, f);
        floor.push_back(f);
    }
    PrintRunsTable(cli, floor);

    const double mb = static_cast<double>(fs::file_size(output)) / 1e6;
    const bool same = SameBytes(output, floorOutput);
    auto wall = [](const Measured& m) { return m.wall; };
    auto user = [](const Measured& m) { return m.user; };
    auto sys = [](const Measured& m) { return m.sys; };
    auto cpu = [](const Measured& m) { return m.user + m.sys; };
    auto peak = [](const Measured& m) { return m.peakKb / 1024.0; };
    const double cliWall = MedianOf(cli, wall), floorWall = MedianOf(floor, wall);
    std::vector<double> floorWrites;
    for (const Measured& f : floor) floorWrites.push_back(std::atof(f.out.c_str()));
    result.ratio = cliWall / floorWall;
    result.cpuRatio = MedianOf(cli, cpu) / MedianOf(floor, cpu);
    for (const Measured& m : cli) result.peakMb = std::max(result.peakMb, m.peakKb / 1024.0);
    result.loadLow = std::min(cli.front().load, floor.front().load);
    result.loadHigh = result.loadLow;
    for (const auto* side : {&cli, &floor})
        for (const Measured& m : *side) {
            result.loadLow = std::min(result.loadLow, m.load);
            result.loadHigh = std::max(result.loadHigh, m.load);
        }

    std::printf("  ortanca dorvek-cli: %.3f s (kullanıcı %.3f, sistem %.3f), %.0f kayıt/s, %.1f MB/s, "
                "en yüksek bellek %.1f MB (ortanca %.1f)\n",
                cliWall, MedianOf(cli, user), MedianOf(cli, sys), records / cliWall, mb / cliWall, result.peakMb,
                MedianOf(cli, peak));
    std::printf("  ortanca taban:      %.3f s (kullanıcı %.3f, sistem %.3f), %.1f MB/s; yalnız yazma %.3f s\n",
                floorWall, MedianOf(floor, user), MedianOf(floor, sys), mb / floorWall, Median(floorWrites));
    std::printf("  çıktı %.1f MB; taban %s\n", mb,
                same ? "aynı baytları yazdı" : "BAŞKA BAYTLAR YAZDI (ölçüm geçersiz)");
    std::printf("  ilk kayıt: %s\n", FirstRecordLine(output).substr(0, 150).c_str());
    std::printf("  ORAN %.2f (hedef en çok %.2f: %s), işlemci süresi oranı %.2f, bellek %s; yük %.2f-%.2f\n",
                result.ratio, kGoalRatio, Verdict(result.ratio <= kGoalRatio), result.cpuRatio,
                Verdict(result.peakMb <= kGoalPeakMb), result.loadLow, result.loadHigh);
    if (!same) std::exit(1);
    if (!keep) {
        fs::remove(output);
        fs::remove(floorOutput);
    }
    return result;
}

TResult MeasureEngine(const TPrograms& p, const std::string& table, long records, int runs) {
    TResult result;
    result.what = "motor tek başına, " + std::to_string(records) + " kayıt";
    std::printf("\n== %s (TTable: biçimlendirme ve yazma yok) ==\n", result.what.c_str());
    double walkSeconds = 0, valuesSeconds = 0;
    for (const char* how : {"--walk", "--values"}) {
        std::vector<std::string> args = {p.engineRead, how, table};
        std::vector<Measured> all;
        std::vector<double> inside; // Open to Close, without the program's start
        for (int run = 0; run < runs; ++run) {
            Measured m = RunProgram(args, {"LC_ALL=C"});
            if (m.status != 0) Failed(args, m);
            unsigned long long walked = 0, sum = 0;
            double seconds = 0;
            if (std::sscanf(m.out.c_str(), "%llu %llu %lf", &walked, &sum, &seconds) != 3 ||
                walked != static_cast<unsigned long long>(records))
                Failed(args, m);
            all.push_back(m);
            inside.push_back(seconds);
        }
        const double wall = Median(inside);
        (std::strcmp(how, "--walk") == 0 ? walkSeconds : valuesSeconds) = wall;
        std::printf("  %-9s ortanca %.3f s (program %.3f s: kullanıcı %.3f, sistem %.3f), %.0f kayıt/s, "
                    "bellek %.1f MB; yük %.2f\n",
                    how + 2, wall, MedianOf(all, [](const Measured& m) { return m.wall; }),
                    MedianOf(all, [](const Measured& m) { return m.user; }),
                    MedianOf(all, [](const Measured& m) { return m.sys; }), records / wall,
                    all.back().peakKb / 1024.0, all.front().load);
    }
    // Reading a record means reading its values too; the walk alone is the reader's share.
    const double perMillion = valuesSeconds * 1e6 / static_cast<double>(records);
    result.engine = true;
    result.engineSeconds = perMillion;
    result.loadLow = result.loadHigh = LoadNow();
    std::printf("  1.000.000 kayıt için %.3f s, değerleriyle %.3f s (hedef yarım saniyenin çok altı: %s)\n",
                walkSeconds * 1e6 / static_cast<double>(records), perMillion, Verdict(perMillion < kGoalEngineSeconds));
    return result;
}

// ---- the text-stream outputs ----

// A format of bench_sink, measured against its csv layout: the same program,
// the same table, the same 64 KiB writes.
struct TStreamMode {
    std::string key;
    std::string title;
    std::string format; // bench_sink's word
};

std::vector<TStreamMode> StreamModes() {
    return {{"sql", "SQL dökümü (--format sql --dialect postgresql)", "sql-postgresql"},
            {"jsonl", "JSON Lines (--format jsonl)", "jsonl"}};
}

// Loads the PostgreSQL dump into a test server with psql, once per run, each
// time into a new database; an information figure.
void MeasurePostgresLoad(const std::string& dump, int runs) {
    std::printf("  psql ile deneme sunucusuna yükleme (bilgi için, hedef değil):\n");
    try {
        dorvek::test::TPostgres server;
        std::vector<double> seconds;
        for (int run = 0; run < runs; ++run) {
            const std::string database = "bench" + std::to_string(run);
            if (!server.CreateDatabase(database).Ok()) throw std::runtime_error("CREATE DATABASE");
            const auto start = std::chrono::steady_clock::now();
            const dorvek::test::TRunResult r = server.Psql(database, {"-f", dump});
            const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (!r.Ok()) throw std::runtime_error("psql: " + r.Shown());
            seconds.push_back(took);
            std::printf("  %3d    psql %.3f s; yük %.2f\n", run + 1, took, LoadNow());
        }
        std::printf("  ortanca psql: %.3f s\n", Median(seconds));
    } catch (const std::exception& e) {
        std::printf("  yapılamadı: %s\n", e.what());
    }
}

TResult MeasureStream(const TStreamMode& mode, const TPrograms& p, const std::string& table, long records,
                      const std::string& dir, int runs, bool keep, bool load) {
    TResult result;
    result.what = mode.title + ", " + std::to_string(records) + " kayıt";
    std::printf("\n== %s (bench_sink: aynı programda csv düzenine karşı) ==\n", result.what.c_str());
    const std::string output = dir + "/" + mode.key + "-" + std::to_string(records) + ".out";
    const std::string csvOutput = dir + "/" + mode.key + "-" + std::to_string(records) + ".csv";
    const std::vector<std::string> args = {p.sink, mode.format, table, output};
    const std::vector<std::string> csvArgs = {p.sink, "csv", table, csvOutput};
    std::vector<Measured> format, csv;
    for (int run = 0; run < runs; ++run) {
        for (const auto& [side, a, out] : {std::tuple{&csv, &csvArgs, &csvOutput}, std::tuple{&format, &args, &output}}) {
            fs::remove(*out);
            ::sync();
            Measured m = RunProgram(*a, {"LC_ALL=C"});
            if (m.status != 0) Failed(*a, m);
            side->push_back(m);
        }
    }
    std::printf("  çift   %s: gerçek  kull.  sist.  bellek | csv: gerçek  kull.  sist. | oran   yük\n",
                mode.key.c_str());
    for (std::size_t i = 0; i < format.size(); ++i)
        std::printf("  %3zu    %12.3f %6.2f %6.2f %5.1fMB | %11.3f %6.2f %6.2f | %4.2f  %5.2f\n", i + 1,
                    format[i].wall, format[i].user, format[i].sys, format[i].peakKb / 1024.0, csv[i].wall,
                    csv[i].user, csv[i].sys, format[i].wall / csv[i].wall, format[i].load);
    auto wall = [](const Measured& m) { return m.wall; };
    auto cpu = [](const Measured& m) { return m.user + m.sys; };
    const double formatWall = MedianOf(format, wall), csvWall = MedianOf(csv, wall);
    const double mb = static_cast<double>(fs::file_size(output)) / 1e6;
    const double csvMb = static_cast<double>(fs::file_size(csvOutput)) / 1e6;
    result.ratio = formatWall / csvWall;
    result.cpuRatio = MedianOf(format, cpu) / MedianOf(csv, cpu);
    for (const Measured& m : format) result.peakMb = std::max(result.peakMb, m.peakKb / 1024.0);
    result.loadLow = result.loadHigh = format.front().load;
    for (const auto* side : {&format, &csv})
        for (const Measured& m : *side) {
            result.loadLow = std::min(result.loadLow, m.load);
            result.loadHigh = std::max(result.loadHigh, m.load);
        }
    std::printf("  ortanca %s: %.3f s, %.0f kayıt/s, %.1f MB (%.1f MB/s), en yüksek bellek %.1f MB\n",
                mode.key.c_str(), formatWall, records / formatWall, mb, mb / formatWall, result.peakMb);
    std::printf("  ortanca csv:  %.3f s, %.0f kayıt/s, %.1f MB (%.1f MB/s)\n", csvWall, records / csvWall, csvMb,
                csvMb / csvWall);
    std::printf("  ORAN %.2f (hedef en çok %.2f: %s), işlemci süresi oranı %.2f; yük %.2f-%.2f\n", result.ratio,
                kGoalStreamRatio, Verdict(result.ratio <= kGoalStreamRatio), result.cpuRatio, result.loadLow,
                result.loadHigh);
    if (load) MeasurePostgresLoad(output, runs);
    if (!keep) {
        fs::remove(output);
        fs::remove(csvOutput);
    }
    return result;
}

void Usage() {
    std::fprintf(stderr,
                 "Kullanım: dorvek-bench [--records N] [--runs N] [--large-runs N]\n"
                 "                       [--only c,tr,csv,engine,sql,pgload,jsonl]\n"
                 "                       [--dir KLASÖR] [--no-large] [--keep]\n");
}

} // namespace

int main(int argc, char** argv) {
    long records = 1000000;
    int runs = 3, largeRuns = 0;
    bool large = true, keep = false;
    std::set<std::string> only;
    std::string dir = DORVEK_BENCH_DIR;
    TPrograms programs{DORVEK_CLI, DORVEK_FLOOR, DORVEK_ENGINE_READ, DORVEK_SINK};
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--records" && i + 1 < argc) records = std::atol(argv[++i]);
        else if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--large-runs" && i + 1 < argc) largeRuns = std::max(1, std::atoi(argv[++i]));
        else if (a == "--dir" && i + 1 < argc) dir = argv[++i];
        else if (a == "--only" && i + 1 < argc) {
            std::stringstream list(argv[++i]);
            for (std::string key; std::getline(list, key, ',');) only.insert(key);
        } else if (a == "--no-large") large = false;
        else if (a == "--keep") keep = true;
        else {
            Usage();
            return 2;
        }
    }
    if (records < 1) records = 1;
    if (largeRuns == 0) largeRuns = runs;
    auto wanted = [&](const std::string& key) { return only.empty() || only.count(key) > 0; };
    fs::create_directories(dir);

    std::printf("dorvek-bench: %ld işlemci; yük başta %s\n", ::sysconf(_SC_NPROCESSORS_ONLN),
                LoadAverages().c_str());
    if (runs < 3) std::printf("(--runs %d: ortanca için en az 3 çift gerekir)\n", runs);
    std::vector<TResult> results, streams;
    auto measureTable = [&](long count, int pairs) {
        const std::string table = dir + "/bench-" + std::to_string(count) + ".db";
        auto t = std::chrono::steady_clock::now();
        MakeTable(table, count);
        std::printf("\nTablo: %ld kayıt, %.1f MB, %.1f s'de yazıldı (%s)\n", count, fs::file_size(table) / 1e6,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count(), table.c_str());
        if (wanted("engine") && count == records) results.push_back(MeasureEngine(programs, table, count, pairs));
        for (const TMode& mode : Modes())
            if (wanted(mode.key)) results.push_back(MeasureMode(mode, programs, table, count, dir, pairs, keep));
        // The text streams on the first table only: their goal is set for 1M records.
        for (const TStreamMode& mode : StreamModes())
            if (count == records && wanted(mode.key))
                streams.push_back(MeasureStream(mode, programs, table, count, dir, pairs, keep,
                                                mode.key == "sql" && wanted("pgload")));
        if (!keep) fs::remove(table);
    };
    measureTable(records, runs);
    if (large) measureTable(records * 10, largeRuns);

    std::printf("\n== Özet (oran: dorvek-cli / taban, gerçek süre ortancaları; hedef en çok %.2f) ==\n", kGoalRatio);
    for (const TResult& r : results) {
        if (r.skipped)
            std::printf("  %s atlandı\n", Padded(r.what, 68).c_str());
        else if (r.engine)
            std::printf("  %s %.3f s / 1M kayıt  yük %.2f\n", Padded(r.what, 68).c_str(), r.engineSeconds,
                        r.loadLow);
        else
            std::printf("  %s oran %.2f  işlemci %.2f  bellek %4.1f MB  yük %.2f-%.2f\n",
                        Padded(r.what, 68).c_str(), r.ratio, r.cpuRatio, r.peakMb, r.loadLow, r.loadHigh);
    }
    if (!streams.empty())
        std::printf("\n== Metin akışları (oran: biçim / csv düzeni, ikisi de bench_sink'te; hedef en çok %.2f) ==\n",
                    kGoalStreamRatio);
    for (const TResult& r : streams)
        std::printf("  %s oran %.2f  işlemci %.2f  bellek %4.1f MB  yük %.2f-%.2f\n", Padded(r.what, 68).c_str(),
                    r.ratio, r.cpuRatio, r.peakMb, r.loadLow, r.loadHigh);
    std::printf("yük sonda %s; dorvek-bench'in kendi belleği %.1f MB (bir alt programın bellek değeri bunun "
                "altına inemez)\n",
                LoadAverages().c_str(), OwnPeakKb() / 1024.0);
    return 0;
}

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

#include "tests/support/MbWriter.h"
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
#include <map>
#include <optional>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace dorvek::test;
namespace fs = std::filesystem;

namespace {

constexpr double kGoalRatio = 1.25;
constexpr double kGoalPeakMb = 16;
constexpr double kGoalEngineSeconds = 0.5; // for 1,000,000 records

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
    std::string cli, floor, engineRead;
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

// ---- the archive: many tables from one folder ----

constexpr double kGoalArchiveSpeedUp = 6;    // --jobs 8 against --jobs 1, on 8 cores or more
constexpr double kGoalArchiveOverhead = 1.2; // against a single table's time x tables / 8

// Every field type, a tenth of the values blank; with an .MB file the memo
// and binary values of every fifth record are kept there.
void WriteArchiveTable(const std::string& path, long records, unsigned seed, bool withMb) {
    struct Field {
        char type;
        int size;
        const char* name;
    };
    static constexpr Field kFields[] = {
        {'+', 0, "ID"},     {'A', 24, "NAME"},  {'N', 0, "AMOUNT"}, {'$', 0, "PRICE"},     {'S', 0, "SHORTNUM"},
        {'I', 0, "LONGNUM"}, {'#', 2, "EXACT"}, {'D', 0, "DAY"},    {'T', 0, "CLOCK"},     {'@', 0, "STAMP"},
        {'L', 0, "FLAG"},   {'Y', 6, "RAW"},    {'M', 20, "NOTE"},  {'B', 20, "DATA"},     {'F', 20, "FORMATTED"},
        {'O', 20, "OLE"},   {'G', 20, "PICTURE"},
    };
    MbWriter mb;
    ParadoxWriter w(path, Level::V7, 16);
    for (const Field& f : kFields) w.AddField(f.type, f.size, f.name);
    Lcg r;
    r.state += seed * 0x9E3779B97F4A7C15ull;
    const int firstDay = ParadoxDay(1950, 1, 1), lastDay = ParadoxDay(2030, 12, 31);
    std::vector<Value> v(17);
    for (long i = 1; i <= records; ++i) {
        const int day = r.Between(firstDay, lastDay);
        const int ms = r.Between(0, 86399) * 1000;
        const bool inMb = withMb && i % 5 == 0;
        auto lob = [&](char type, const std::string& text) -> Value {
            if (inMb) return mb.Store(type, 20, text + std::string(static_cast<size_t>(r.Between(20, 200)), 'x'));
            return type == 'O' || type == 'G' ? Value() : Value(text);
        };
        v[0] = Value(static_cast<long long>(i));
        v[1] = r.Null() ? Value() : Value(r.Word(3, 24));
        v[2] = r.Null() ? Value() : Value((static_cast<double>(r.Next()) - 2147483648.0) / 4096.0);
        v[3] = r.Null() ? Value() : Value(r.Between(0, 10000000) / 100.0);
        v[4] = r.Null() ? Value() : Value(r.Between(-32768, 32767));
        v[5] = r.Null() ? Value() : Value(static_cast<long long>(static_cast<std::int32_t>(r.Next())));
        v[6] = r.Null() ? Value() : Value(std::to_string(r.Between(-99999, 99999)) + "." + std::to_string(r.Between(10, 99)));
        v[7] = r.Null() ? Value() : Value(day);
        v[8] = r.Null() ? Value() : Value(ms);
        v[9] = r.Null() ? Value() : Value(static_cast<double>(day) * 86400000.0 + ms);
        v[10] = r.Null() ? Value() : Value(r.Next() % 2 == 0);
        v[11] = r.Null() ? Value() : Value::Raw(r.Word(6, 6));
        v[12] = r.Null() ? Value() : lob('M', r.Word(3, 10));
        v[13] = r.Null() ? Value() : lob('B', r.Word(3, 10));
        v[14] = r.Null() ? Value() : lob('F', r.Word(3, 10));
        v[15] = r.Null() ? Value() : lob('O', r.Word(3, 10));
        v[16] = r.Null() ? Value() : lob('G', r.Word(3, 10));
        w.AddRecord(v);
    }
    w.Finish();
    if (withMb) mb.Write(fs::path(path).replace_extension(".MB").string());
}

// The folder of tables, written by as many children at once as there are
// cores; every fourth table has an .MB file.
void MakeArchive(const std::string& folder, int tables, long records) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::fflush(stdout);
    const long cores = std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN));
    long running = 0;
    bool failed = false;
    auto reap = [&] {
        int status = 0;
        while (::wait(&status) < 0 && errno == EINTR) {}
        failed = failed || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
        --running;
    };
    for (int t = 0; t < tables; ++t) {
        if (running == cores) reap();
        const pid_t pid = ::fork();
        if (pid < 0) {
            std::fprintf(stderr, "dorvek-bench: fork: %s\n", std::strerror(errno));
            std::exit(1);
        }
        if (pid == 0) {
            char name[32];
            std::snprintf(name, sizeof name, "/T%04d.DB", t);
            try {
                WriteArchiveTable(folder + name, records, static_cast<unsigned>(t), t % 4 == 0);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "dorvek-bench: %s%s yazılamadı: %s\n", folder.c_str(), name, e.what());
                ::_exit(1);
            }
            ::_exit(0);
        }
        ++running;
    }
    while (running > 0) reap();
    if (failed) std::exit(1);
}

std::map<std::string, std::string> FolderFiles(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) files[entry.path().filename().string()] = entry.path();
    return files;
}

struct TArchiveResult {
    bool run = false;
    double one = 0, eight = 0, single = 0, bound = 0, peakMb = 0, loadLow = 0, loadHigh = 0;
};

TArchiveResult MeasureArchive(const TPrograms& p, const std::string& dir, int tables, long records, int runs) {
    TArchiveResult result;
    result.run = true;
    const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
    std::printf("\n== arşiv: %d tablo x %ld kayıt, her alan türü, dörtte biri .MB ile; csv, --out-dir; %ld "
                "işlemci ==\n",
                tables, records, cores);
    const std::string folder = dir + "/archive", out = dir + "/archive-out";
    auto t = std::chrono::steady_clock::now();
    MakeArchive(folder, tables, records);
    std::uintmax_t bytes = 0;
    for (const auto& [name, path] : FolderFiles(folder)) bytes += fs::file_size(path);
    std::printf("  tablolar: %.1f MB, %.1f s'de yazıldı (%s)\n", static_cast<double>(bytes) / 1e6,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count(), folder.c_str());

    // One table alone: the time a table takes by itself, from a few tables.
    std::vector<Measured> alone;
    for (int i = 0; i < std::max(runs, 5); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/T%04d.DB", (i * 37) % tables);
        std::vector<std::string> args = {p.cli, "--format", "csv", folder + name, dir + "/archive-one.csv"};
        fs::remove(dir + "/archive-one.csv");
        ::sync();
        Measured m = RunProgram(args, {"LC_ALL=C"});
        if (m.status != 0) Failed(args, m);
        alone.push_back(m);
    }
    fs::remove(dir + "/archive-one.csv");
    result.single = MedianOf(alone, [](const Measured& m) { return m.wall; });

    std::vector<Measured> one, eight;
    std::map<std::string, std::string> firstOut;
    for (int run = 0; run < runs; ++run) {
        for (const char* jobs : {"1", "8"}) {
            std::vector<std::string> args = {p.cli, "--format", "csv", "--jobs", jobs, "--out-dir", out, folder};
            fs::remove_all(out);
            ::sync();
            Measured m = RunProgram(args, {"LC_ALL=C"});
            if (m.status != 0) Failed(args, m);
            (jobs[0] == '1' ? one : eight).push_back(m);
            // The bytes of every run against the first one's.
            const std::map<std::string, std::string> files = FolderFiles(out);
            if (firstOut.empty()) {
                for (const auto& [name, path] : files) fs::copy_file(path, dir + "/archive-first-" + name,
                                                                    fs::copy_options::overwrite_existing);
                for (const auto& [name, path] : files) firstOut[name] = dir + "/archive-first-" + name;
            } else {
                bool same = files.size() == firstOut.size();
                for (const auto& [name, path] : files) same = same && firstOut.count(name) && SameBytes(path, firstOut[name]);
                if (!same) {
                    std::printf("  --jobs %s BAŞKA BAYTLAR YAZDI (ölçüm geçersiz)\n", jobs);
                    std::exit(1);
                }
            }
        }
    }
    std::printf("  çift   --jobs 1: gerçek  kull.  sist.  bellek | --jobs 8: gerçek  kull.  sist.  bellek | yük\n");
    for (std::size_t i = 0; i < one.size(); ++i)
        std::printf("  %3zu    %15.3f %6.2f %6.2f %5.1fMB | %15.3f %6.2f %6.2f %5.1fMB | %5.2f\n", i + 1, one[i].wall,
                    one[i].user, one[i].sys, one[i].peakKb / 1024.0, eight[i].wall, eight[i].user, eight[i].sys,
                    eight[i].peakKb / 1024.0, one[i].load);
    auto wall = [](const Measured& m) { return m.wall; };
    result.one = MedianOf(one, wall);
    result.eight = MedianOf(eight, wall);
    result.bound = result.single * tables / 8 * kGoalArchiveOverhead;
    result.loadLow = result.loadHigh = one.front().load;
    for (const auto* side : {&one, &eight})
        for (const Measured& m : *side) {
            result.peakMb = std::max(result.peakMb, m.peakKb / 1024.0);
            result.loadLow = std::min(result.loadLow, m.load);
            result.loadHigh = std::max(result.loadHigh, m.load);
        }
    const double speedUp = result.one / result.eight;
    std::printf("  tek tablo (ortanca): %.3f s; %d tablo x tek tablo / 8 x %.1f = %.3f s\n", result.single, tables,
                kGoalArchiveOverhead, result.bound);
    std::printf("  ortanca --jobs 1: %.3f s, --jobs 8: %.3f s; hızlanma %.2fx (hedef en az %.0fx, %s), --jobs 8 "
                "sınırın %s; en yüksek bellek %.1f MB; yük %.2f-%.2f; %ld işlemci%s\n",
                result.one, result.eight, speedUp, kGoalArchiveSpeedUp, Verdict(speedUp >= kGoalArchiveSpeedUp),
                result.eight <= result.bound ? "altında (karşılandı)" : "ÜSTÜNDE (KARŞILANMADI)", result.peakMb,
                result.loadLow, result.loadHigh, cores, cores < 8 ? " (hedefler 8 ya da daha çok işlemci için)" : "");
    fs::remove_all(out);
    for (const auto& [name, path] : firstOut) fs::remove(path);
    fs::remove_all(folder);
    return result;
}

void Usage() {
    std::fprintf(stderr,
                 "Kullanım: dorvek-bench [--records N] [--runs N] [--large-runs N] [--only c,tr,csv,engine,archive]\n"
                 "                       [--dir KLASÖR] [--no-large] [--keep] [--archive-tables N]\n"
                 "                       [--archive-records N]\n");
}

} // namespace

int main(int argc, char** argv) {
    long records = 1000000, archiveRecords = 20000;
    int archiveTables = 400;
    int runs = 3, largeRuns = 0;
    bool large = true, keep = false;
    std::set<std::string> only;
    std::string dir = DORVEK_BENCH_DIR;
    TPrograms programs{DORVEK_CLI, DORVEK_FLOOR, DORVEK_ENGINE_READ};
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--records" && i + 1 < argc) records = std::atol(argv[++i]);
        else if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--large-runs" && i + 1 < argc) largeRuns = std::max(1, std::atoi(argv[++i]));
        else if (a == "--dir" && i + 1 < argc) dir = argv[++i];
        else if (a == "--archive-tables" && i + 1 < argc) archiveTables = std::max(1, std::atoi(argv[++i]));
        else if (a == "--archive-records" && i + 1 < argc) archiveRecords = std::max(1L, std::atol(argv[++i]));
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
    std::vector<TResult> results;
    auto measureTable = [&](long count, int pairs) {
        const std::string table = dir + "/bench-" + std::to_string(count) + ".db";
        auto t = std::chrono::steady_clock::now();
        MakeTable(table, count);
        std::printf("\nTablo: %ld kayıt, %.1f MB, %.1f s'de yazıldı (%s)\n", count, fs::file_size(table) / 1e6,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count(), table.c_str());
        if (wanted("engine") && count == records) results.push_back(MeasureEngine(programs, table, count, pairs));
        for (const TMode& mode : Modes())
            if (wanted(mode.key)) results.push_back(MeasureMode(mode, programs, table, count, dir, pairs, keep));
        if (!keep) fs::remove(table);
    };
    bool tableParts = wanted("engine");
    for (const TMode& mode : Modes()) tableParts = tableParts || wanted(mode.key);
    if (tableParts) {
        measureTable(records, runs);
        if (large) measureTable(records * 10, largeRuns);
    }
    TArchiveResult archive;
    if (wanted("archive")) archive = MeasureArchive(programs, dir, archiveTables, archiveRecords, runs);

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
    if (archive.run)
        std::printf("  %s --jobs 1 %.3f s, --jobs 8 %.3f s (%.2fx), sınır %.3f s, bellek %.1f MB, yük %.2f-%.2f\n",
                    Padded("arşiv, " + std::to_string(archiveTables) + " tablo x " + std::to_string(archiveRecords) +
                               " kayıt, csv",
                           68)
                        .c_str(),
                    archive.one, archive.eight, archive.one / archive.eight, archive.bound, archive.peakMb,
                    archive.loadLow, archive.loadHigh);
    std::printf("yük sonda %s; dorvek-bench'in kendi belleği %.1f MB (bir alt programın bellek değeri bunun "
                "altına inemez)\n",
                LoadAverages().c_str(), OwnPeakKb() / 1024.0);
    return 0;
}

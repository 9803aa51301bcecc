// The export benchmark. Writes a large Paradox table with the test writer and,
// for every layout and locale, times dorvek-cli on it (with the machine's
// cores and with --jobs 1) and the window's run of the padded layout against
// two floors: the same output bytes in 1 MiB writes and nothing else, and
// one write per line as the window's run writes them. The sides alternate
// (run after run) so that a change of the machine's load touches all alike.
// The medians count. Then the engine
// alone on the same table, then the SQLite output against SQLite's own import
// of the table's standard CSV, then the same for a table ten times larger.
//
// Every figure carries the machine's load (the one-minute average), because on
// a busy machine a wall time says little by itself; user and system seconds
// and the ratio of the processor seconds help there.

#include "tests/support/MbWriter.h"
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
#include <map>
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

// dorvek-cli with the machine's cores against the floor of 1 MiB writes, on
// a machine of at least kGoalCores cores.
constexpr double kGoalRatio = 2.0;
constexpr long kGoalCores = 8;
// --jobs 1 against the run that writes each record by itself.
constexpr double kGoalSpeedUp = 3.0;
// The window's run against the floor of one write per line.
constexpr double kGoalWindowRatio = 1.15;
// Memory: a base and a share per worker.
constexpr double kGoalPeakMb = 16;
constexpr double kGoalPeakMbPerWorker = 4;
constexpr double kGoalEngineSeconds = 0.5; // for 1,000,000 records
// The SQL dump and JSON Lines against the csv layout, all through bench_sink.
constexpr double kGoalStreamRatio = 1.3;
// The SQLite output against sqlite3's own import of the standard CSV.
constexpr double kGoalSqliteRatio = 0.35;
constexpr double kGoalSqlitePeakMb = 32;
// The workbook against libxlsxwriter's own floor, with its sheet files.
constexpr double kGoalWorkbookRatio = 1.15;
constexpr double kGoalWorkbookPeakMb = 32;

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

// The members of a zip file with their CRC-32 and size, from its central
// directory; empty when it has none that can be read.
std::vector<std::string> ZipMembers(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    const std::streamoff tail = std::min<std::streamoff>(size, 65557);
    std::string end(static_cast<std::size_t>(tail), '\0');
    in.seekg(size - tail);
    in.read(end.data(), tail);
    const auto u16 = [](const char* p) {
        return unsigned(static_cast<unsigned char>(p[0])) | unsigned(static_cast<unsigned char>(p[1])) << 8;
    };
    const auto u32 = [&](const char* p) { return u16(p) | static_cast<unsigned long>(u16(p + 2)) << 16; };
    const std::size_t eocd = end.rfind(std::string("PK\5\6", 4));
    if (eocd == std::string::npos || eocd + 22 > end.size()) return {};
    const unsigned entries = u16(end.data() + eocd + 10);
    std::string directory(u32(end.data() + eocd + 12), '\0');
    in.seekg(static_cast<std::streamoff>(u32(end.data() + eocd + 16)));
    in.read(directory.data(), static_cast<std::streamsize>(directory.size()));
    std::vector<std::string> members;
    for (std::size_t at = 0, n = 0; n < entries && at + 46 <= directory.size(); ++n) {
        const char* e = directory.data() + at;
        const std::size_t name = u16(e + 28), extra = u16(e + 30), comment = u16(e + 32);
        if (at + 46 + name > directory.size()) break;
        char numbers[40];
        std::snprintf(numbers, sizeof numbers, " %08lx %lu", u32(e + 16), u32(e + 24));
        members.push_back(std::string(e + 46, name) + numbers);
        at += 46 + name + extra + comment;
    }
    return members;
}

// Two workbooks with the same sheets, styles and sheet list (by the CRC-32
// and size of their uncompressed members): the floor wrote what the sink
// wrote. Their dates of creation differ.
bool SameSheets(const std::string& a, const std::string& b) {
    auto sheets = [](const std::string& file) {
        std::vector<std::string> kept;
        for (const std::string& m : ZipMembers(file))
            if (m.rfind("xl/worksheets/", 0) == 0 || m.rfind("xl/styles.xml", 0) == 0 ||
                m.rfind("xl/workbook.xml", 0) == 0)
                kept.push_back(m);
        return kept;
    };
    const std::vector<std::string> left = sheets(a);
    return !left.empty() && left == sheets(b);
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
    bool window = false; // the window writes this layout: its run is measured too
};

std::vector<TMode> Modes() {
    return {
        {"c", "dolgulu düzen, C yereli (LC_ALL=C)", {"LC_ALL=C"}, {}, {}, true},
        {"tr", "dolgulu düzen, Türkçe yerel (LANG=LC_ALL=tr_TR.UTF-8)",
         {"LANG=tr_TR.UTF-8", "LC_ALL=tr_TR.UTF-8"}, {}, {}, true},
        // ---- csv mode ----
        // The standard CSV bytes. Its floor replays the csv output itself, a
        // record (which may hold a quoted line break) per write.
        {"csv", "csv (--format csv), C yereli (LC_ALL=C)", {"LC_ALL=C"}, {"--format", "csv"}, {"--csv"}},
    };
}

struct TResult {
    std::string what;
    bool engine = false;
    bool sqlite = false;      // ratio: the SQLite output / sqlite3's import
    bool sqliteAlone = false; // no import to compare with
    bool workbook = false;    // ratio: the workbook / libxlsxwriter's floor
    double engineSeconds = 0; // per 1,000,000 records
    double ratio = 0, cpuRatio = 0, peakMb = 0, loadLow = 0, loadHigh = 0;
    // The modes of dorvek-cli: --jobs 1 against the run of one write per
    // record (the window's; for csv the floor of one write per line, which
    // that run cannot beat), and the window's run against its floor.
    double speedUp = 0, windowRatio = 0, peakGoalMb = 0;
    bool window = false;
};

struct TPrograms {
    std::string cli, floor, engineRead, windowRun, sink, xlsxFloor;
};

// Padded to width characters (not bytes: the titles hold Turkish letters).
std::string Padded(std::string text, std::size_t width) {
    std::size_t characters = 0;
    for (unsigned char c : text) characters += (c & 0xC0) != 0x80;
    if (characters < width) text.append(width - characters, ' ');
    return text;
}

const char* Verdict(bool met) { return met ? "karşılandı" : "KARŞILANMADI"; }

// One side of a mode: a program and the file it writes.
struct TSide {
    std::string name;
    std::vector<std::string> args;
    std::string output;
    std::vector<Measured> runs;
};

void PrintRunsTable(const std::vector<TSide>& sides) {
    std::printf("  %-22s %8s %6s %6s %8s %6s\n", "", "gerçek", "kull.", "sist.", "bellek", "yük");
    for (const TSide& side : sides)
        for (std::size_t i = 0; i < side.runs.size(); ++i) {
            const Measured& m = side.runs[i];
            std::printf("  %-22s %8.3f %6.2f %6.2f %6.1fMB %6.2f\n", (side.name + " " + std::to_string(i + 1)).c_str(),
                        m.wall, m.user, m.sys, m.peakKb / 1024.0, m.load);
        }
}

double Wall(const TSide& side) { return MedianOf(side.runs, [](const Measured& m) { return m.wall; }); }
double Cpu(const TSide& side) { return MedianOf(side.runs, [](const Measured& m) { return m.user + m.sys; }); }
double PeakMb(const TSide& side) {
    double peak = 0;
    for (const Measured& m : side.runs) peak = std::max(peak, m.peakKb / 1024.0);
    return peak;
}

TResult MeasureMode(const TMode& mode, const TPrograms& p, const std::string& table, long records,
                    const std::string& dir, int runs, bool keep) {
    TResult result;
    result.what = mode.title + ", " + std::to_string(records) + " kayıt";
    result.window = mode.window;
    std::printf("\n== %s ==\n", result.what.c_str());
    const std::string stem = dir + "/" + mode.key + "-" + std::to_string(records);
    const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
    auto cli = [&](const std::string& output, std::vector<std::string> jobs) {
        std::vector<std::string> args = {p.cli};
        args.insert(args.end(), mode.cliOptions.begin(), mode.cliOptions.end());
        args.insert(args.end(), jobs.begin(), jobs.end());
        args.insert(args.end(), {table, output});
        return args;
    };
    auto floor = [&](const std::vector<std::string>& options, const std::string& output) {
        std::vector<std::string> args = {p.floor};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), {stem + ".out", output});
        return args;
    };
    std::vector<std::string> blocks = mode.floorOptions;
    blocks.push_back("--blocks");
    std::vector<TSide> sides = {
        {"dorvek-cli", cli(stem + ".out", {}), stem + ".out", {}},
        {"dorvek-cli --jobs 1", cli(stem + ".one", {"--jobs", "1"}), stem + ".one", {}},
        {"taban 1 MiB", floor(blocks, stem + ".blocks"), stem + ".blocks", {}},
        {"taban satır satır", floor(mode.floorOptions, stem + ".lines"), stem + ".lines", {}},
    };
    if (mode.window) sides.push_back({"pencerenin çalışması", {p.windowRun, table, stem + ".window"}, stem + ".window", {}});
    for (int run = 0; run < runs; ++run)
        for (TSide& side : sides) {
            // Each run creates its file anew, as a user's first run would; the
            // old one goes outside the timing. The dirty pages of the run before
            // go to the disk first, so that no side pays for the other's.
            fs::remove(side.output);
            ::sync();
            Measured m = RunProgram(side.args, mode.env);
            if (m.status != 0) Failed(side.args, m);
            side.runs.push_back(m);
        }
    PrintRunsTable(sides);

    const std::string& output = sides[0].output;
    const double mb = static_cast<double>(fs::file_size(output)) / 1e6;
    bool same = true;
    for (const TSide& side : sides) same = same && SameBytes(output, side.output);
    const TSide &all = sides[0], &one = sides[1], &blockFloor = sides[2], &lineFloor = sides[3];
    result.ratio = Wall(all) / Wall(blockFloor);
    result.cpuRatio = Cpu(all) / Cpu(blockFloor);
    result.peakMb = PeakMb(all);
    result.peakGoalMb = kGoalPeakMb + kGoalPeakMbPerWorker * static_cast<double>(cores);
    result.loadLow = result.loadHigh = all.runs.front().load;
    for (const TSide& side : sides)
        for (const Measured& m : side.runs) {
            result.loadLow = std::min(result.loadLow, m.load);
            result.loadHigh = std::max(result.loadHigh, m.load);
        }
    const double perRecord = mode.window ? Wall(sides[4]) : Wall(lineFloor);
    result.speedUp = perRecord / Wall(one);
    if (mode.window) result.windowRatio = Wall(sides[4]) / Wall(lineFloor);

    for (const TSide& side : sides)
        std::printf("  ortanca %-22s %.3f s, %.0f kayıt/s, %.1f MB/s, en yüksek bellek %.1f MB\n",
                    (side.name + ":").c_str(), Wall(side), records / Wall(side), mb / Wall(side), PeakMb(side));
    std::printf("  çıktı %.1f MB; hepsi %s\n", mb, same ? "aynı baytları yazdı" : "AYNI BAYTLARI YAZMADI (ölçüm geçersiz)");
    std::printf("  ilk kayıt: %s\n", FirstRecordLine(output).substr(0, 150).c_str());
    std::printf("  %ld çekirdek: dorvek-cli / 1 MiB taban %.2f (hedef en çok %.2f, %ld ya da daha çok çekirdekte: %s), "
                "işlemci süresi oranı %.2f\n",
                cores, result.ratio, kGoalRatio, kGoalCores,
                cores < kGoalCores ? "bu makinede uygulanmaz" : Verdict(result.ratio <= kGoalRatio), result.cpuRatio);
    std::printf("  --jobs 1, kayıt başına yazan çalışmadan %.2f kat hızlı (%s; hedef en az %.1f: %s)\n", result.speedUp,
                mode.window ? "pencerenin çalışması" : "satır satır tabana göre, o çalışmanın alt sınırı", kGoalSpeedUp,
                Verdict(result.speedUp >= kGoalSpeedUp));
    if (mode.window)
        std::printf("  pencerenin çalışması / satır satır taban %.2f (hedef en çok %.2f: %s)\n", result.windowRatio,
                    kGoalWindowRatio, Verdict(result.windowRatio <= kGoalWindowRatio));
    std::printf("  bellek %.1f MB (hedef en çok %.0f MB + %.0f MB x %ld işçi = %.0f MB: %s); yük %.2f-%.2f\n",
                result.peakMb, kGoalPeakMb, kGoalPeakMbPerWorker, cores, result.peakGoalMb,
                Verdict(result.peakMb <= result.peakGoalMb), result.loadLow, result.loadHigh);
    if (!same) std::exit(1);
    if (!keep)
        for (const TSide& side : sides) fs::remove(side.output);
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

TArchiveResult MeasureArchive(const TPrograms& p, const std::string& dir, int tables, long records, int runs,
                              bool keep) {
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

    // One table alone on one core (--jobs 1: a table's parts would take the
    // other cores): the time a table takes by itself, as the mean of runs of
    // eight tables in a row (two with an .MB file, as in the whole folder).
    std::vector<double> alone;
    for (int run = 0; run < runs; ++run) {
        double sum = 0;
        for (int i = 0; i < 8; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/T%04d.DB", i % tables);
            std::vector<std::string> args = {p.cli, "--format", "csv", "--jobs", "1", folder + name,
                                             dir + "/archive-one.csv"};
            fs::remove(dir + "/archive-one.csv");
            ::sync();
            Measured m = RunProgram(args, {"LC_ALL=C"});
            if (m.status != 0) Failed(args, m);
            sum += m.wall;
        }
        alone.push_back(sum / 8);
    }
    fs::remove(dir + "/archive-one.csv");
    result.single = Median(alone);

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
    std::printf("  tek tablo (sekiz tablonun ortalaması, ortanca): %.3f s; %d tablo x tek tablo / 8 x %.1f = %.3f s\n",
                result.single, tables,
                kGoalArchiveOverhead, result.bound);
    std::printf("  ortanca --jobs 1: %.3f s, --jobs 8: %.3f s; hızlanma %.2fx (hedef en az %.0fx, %s), --jobs 8 "
                "sınırın %s; en yüksek bellek %.1f MB; yük %.2f-%.2f; %ld işlemci%s\n",
                result.one, result.eight, speedUp, kGoalArchiveSpeedUp, Verdict(speedUp >= kGoalArchiveSpeedUp),
                result.eight <= result.bound ? "altında (karşılandı)" : "ÜSTÜNDE (KARŞILANMADI)", result.peakMb,
                result.loadLow, result.loadHigh, cores, cores < 8 ? " (hedefler 8 ya da daha çok işlemci için)" : "");
    fs::remove_all(out);
    for (const auto& [name, path] : firstOut) fs::remove(path);
    if (!keep) fs::remove_all(folder);
    return result;
}

// A program on PATH, as a shell would find it; empty when there is none.
std::string OnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

// The SQLite output of the table (dorvek-cli --format sqlite) against
// the import of the table's standard CSV by SQLite's own shell into an empty
// database, in alternating pairs; each run makes its database anew.
TResult MeasureSqlite(const TPrograms& p, const std::string& table, long records, const std::string& dir, int runs,
                      bool keep) {
    TResult result;
    result.sqlite = true;
    result.what = "SQLite (doğrudan / sqlite3 .import --csv), " + std::to_string(records) + " kayıt";
    std::printf("\n== %s ==\n", result.what.c_str());
    const std::string stem = dir + "/sqlite-" + std::to_string(records);
    const std::string output = stem + ".sqlite", csv = stem + ".csv", imported = stem + "-import.sqlite";
    const std::vector<std::string> env = {"LC_ALL=C"};

    std::vector<std::string> direct = {p.cli, "--format", "sqlite", table, output};
    fs::remove(output);
    Measured probe = RunProgram(direct, env);
    if (probe.status != 0) Failed(direct, probe);
    const std::string shell = OnPath("sqlite3");
    std::vector<std::string> import;
    if (shell.empty()) {
        std::printf("  sqlite3 bulunamadı (Debian'ın sqlite3 paketi): içe aktarma ölçülmedi, yalnız doğrudan dönüştürme\n");
    } else {
        const std::vector<std::string> toCsv = {p.cli, "--format", "csv", table, csv};
        Measured m = RunProgram(toCsv, env);
        if (m.status != 0) Failed(toCsv, m);
        std::printf("  standart CSV: %.1f MB (%s)\n", fs::file_size(csv) / 1e6, csv.c_str());
        import = {shell, imported, ".import --csv " + csv + " t"};
    }

    std::vector<Measured> ours, theirs;
    for (int run = 0; run < runs; ++run) {
        fs::remove(output);
        ::sync();
        Measured d = RunProgram(direct, env);
        if (d.status != 0) Failed(direct, d);
        ours.push_back(d);
        if (import.empty()) continue;
        fs::remove(imported);
        ::sync();
        Measured i = RunProgram(import, env);
        if (i.status != 0) Failed(import, i);
        theirs.push_back(i);
    }
    auto wall = [](const Measured& m) { return m.wall; };
    auto user = [](const Measured& m) { return m.user; };
    auto sys = [](const Measured& m) { return m.sys; };
    for (const Measured& m : ours) result.peakMb = std::max(result.peakMb, m.peakKb / 1024.0);
    result.loadLow = result.loadHigh = ours.front().load;
    for (const auto* side : {&ours, &theirs})
        for (const Measured& m : *side) {
            result.loadLow = std::min(result.loadLow, m.load);
            result.loadHigh = std::max(result.loadHigh, m.load);
        }
    std::printf("  çalıştırma  doğrudan: gerçek  kull.  sist.  bellek | içe aktarma: gerçek  kull.  sist.  bellek | yük\n");
    for (std::size_t i = 0; i < ours.size(); ++i) {
        std::printf("  %3zu        %15.3f %6.2f %6.2f %5.1fMB", i + 1, ours[i].wall, ours[i].user, ours[i].sys,
                    ours[i].peakKb / 1024.0);
        if (i < theirs.size())
            std::printf(" | %18.3f %6.2f %6.2f %5.1fMB", theirs[i].wall, theirs[i].user, theirs[i].sys,
                        theirs[i].peakKb / 1024.0);
        std::printf(" | %.2f\n", ours[i].load);
    }
    const double oursWall = MedianOf(ours, wall);
    std::printf("  ortanca doğrudan: %.3f s (kullanıcı %.3f, sistem %.3f), %.0f kayıt/s, en yüksek bellek %.1f MB "
                "(hedef en çok %.0f MB: %s); veritabanı %.1f MB\n",
                oursWall, MedianOf(ours, user), MedianOf(ours, sys), records / oursWall, result.peakMb,
                kGoalSqlitePeakMb, Verdict(result.peakMb <= kGoalSqlitePeakMb), fs::file_size(output) / 1e6);
    if (!shell.empty()) {
        // What each database holds: typed columns against the import's texts.
        const std::string name = fs::path(table).stem().string();
        const std::vector<std::string> look = {
            shell, output,
            "SELECT count(*), (SELECT typeof(ID) || ' ' || typeof(AMOUNT) || ' ' || typeof(DAY) FROM \"" + name +
                "\" LIMIT 1) FROM \"" + name + "\""};
        const std::vector<std::string> lookImport = {
            shell, imported, "SELECT count(*), (SELECT typeof(ID) || ' ' || typeof(AMOUNT) || ' ' || typeof(DAY) FROM t "
                             "LIMIT 1) FROM t"};
        const Measured a = RunProgram(look, env), b = RunProgram(lookImport, env);
        std::printf("  satırlar ve türler: doğrudan %s", a.out.c_str());
        std::printf("                      içe aktarma %s", b.out.c_str());
        if (a.out.substr(0, a.out.find('|')) != std::to_string(records)) {
            std::printf("  DOĞRUDAN DÖNÜŞTÜRME %ld KAYDIN HEPSİNİ YAZMADI (ölçüm geçersiz)\n", records);
            std::exit(1);
        }
        const double theirWall = MedianOf(theirs, wall);
        result.ratio = oursWall / theirWall;
        std::printf("  ortanca içe aktarma: %.3f s (kullanıcı %.3f, sistem %.3f), %.0f kayıt/s\n", theirWall,
                    MedianOf(theirs, user), MedianOf(theirs, sys), records / theirWall);
        std::printf("  ORAN %.2f (hedef en çok %.2f: %s); yük %.2f-%.2f\n", result.ratio, kGoalSqliteRatio,
                    Verdict(result.ratio <= kGoalSqliteRatio), result.loadLow, result.loadHigh);
    } else {
        result.sqliteAlone = true;
    }
    if (!keep) {
        fs::remove(output);
        fs::remove(csv);
        fs::remove(imported);
    }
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

// The Excel workbook of the table (dorvek-cli --format xlsx) against
// libxlsxwriter's own floor: bench_xlsx_floor writes the same rows, cells and
// formats from the benchmark's sequence of values, with no table to read. In
// alternating pairs; each run makes its workbook anew.
TResult MeasureWorkbook(const TPrograms& p, const std::string& table, long records, const std::string& dir, int runs,
                        bool keep) {
    TResult result;
    result.workbook = true;
    result.what = "Excel çalışma kitabı (--format xlsx / libxlsxwriter tabanı), " + std::to_string(records) + " kayıt";
    std::printf("\n== %s ==\n", result.what.c_str());
    const std::string stem = dir + "/xlsx-" + std::to_string(records);
    const std::string output = stem + ".xlsx", floorOutput = stem + "-floor.xlsx";
    const std::vector<std::string> env = {"LC_ALL=C"};

    std::vector<std::string> ours = {p.cli, "--format", "xlsx", table, output};
    fs::remove(output);
    Measured probe = RunProgram(ours, env);
    if (probe.status != 0) Failed(ours, probe);
    // The sheet is named after the table.
    const std::vector<std::string> floorArgs = {p.xlsxFloor, std::to_string(records), fs::path(table).stem().string(),
                                                floorOutput};

    std::vector<Measured> sink, floor;
    for (int run = 0; run < runs; ++run) {
        fs::remove(output);
        ::sync();
        Measured s = RunProgram(ours, env);
        if (s.status != 0) Failed(ours, s);
        sink.push_back(s);
        fs::remove(floorOutput);
        ::sync();
        Measured f = RunProgram(floorArgs, env);
        if (f.status != 0) Failed(floorArgs, f);
        floor.push_back(f);
    }
    auto wall = [](const Measured& m) { return m.wall; };
    auto user = [](const Measured& m) { return m.user; };
    auto sys = [](const Measured& m) { return m.sys; };
    auto cpu = [](const Measured& m) { return m.user + m.sys; };
    auto peak = [](const Measured& m) { return m.peakKb / 1024.0; };
    for (const Measured& m : sink) result.peakMb = std::max(result.peakMb, m.peakKb / 1024.0);
    result.loadLow = result.loadHigh = sink.front().load;
    for (const auto* side : {&sink, &floor})
        for (const Measured& m : *side) {
            result.loadLow = std::min(result.loadLow, m.load);
            result.loadHigh = std::max(result.loadHigh, m.load);
        }
    std::printf("  çift   çalışma kitabı: gerçek  kull.  sist.  bellek | taban: gerçek  kull.  sist.  bellek | oran   yük\n");
    for (std::size_t i = 0; i < sink.size(); ++i)
        std::printf("  %3zu    %21.3f %6.2f %6.2f %5.1fMB | %13.3f %6.2f %6.2f %5.1fMB | %4.2f  %5.2f\n", i + 1,
                    sink[i].wall, sink[i].user, sink[i].sys, sink[i].peakKb / 1024.0, floor[i].wall, floor[i].user,
                    floor[i].sys, floor[i].peakKb / 1024.0, sink[i].wall / floor[i].wall, sink[i].load);
    const double sinkWall = MedianOf(sink, wall), floorWall = MedianOf(floor, wall);
    result.ratio = sinkWall / floorWall;
    result.cpuRatio = MedianOf(sink, cpu) / MedianOf(floor, cpu);
    const bool same = SameSheets(output, floorOutput);
    std::printf("  ortanca çalışma kitabı: %.3f s (kullanıcı %.3f, sistem %.3f), %.0f kayıt/s, en yüksek bellek "
                "%.1f MB (ortanca %.1f)\n",
                sinkWall, MedianOf(sink, user), MedianOf(sink, sys), records / sinkWall, result.peakMb,
                MedianOf(sink, peak));
    std::printf("  ortanca taban:          %.3f s (kullanıcı %.3f, sistem %.3f), en yüksek bellek %.1f MB\n",
                floorWall, MedianOf(floor, user), MedianOf(floor, sys), MedianOf(floor, peak));
    std::printf("  çalışma kitabı %.1f MB, taban %.1f MB; taban %s\n", fs::file_size(output) / 1e6,
                fs::file_size(floorOutput) / 1e6,
                same ? "aynı sayfaları ve biçimleri yazdı" : "BAŞKA SAYFALAR YAZDI (ölçüm geçersiz)");
    std::printf("  ORAN %.2f (hedef en çok %.2f: %s), işlemci süresi oranı %.2f, bellek %s (hedef en çok %.0f MB); "
                "yük %.2f-%.2f\n",
                result.ratio, kGoalWorkbookRatio, Verdict(result.ratio <= kGoalWorkbookRatio), result.cpuRatio,
                Verdict(result.peakMb <= kGoalWorkbookPeakMb), kGoalWorkbookPeakMb, result.loadLow, result.loadHigh);
    if (!same) std::exit(1);
    if (!keep) {
        fs::remove(output);
        fs::remove(floorOutput);
    }
    return result;
}


void Usage() {
    std::fprintf(stderr,
                 "Kullanım: dorvek-bench [--records N] [--runs N] [--large-runs N]\n"
                 "                       [--only c,tr,csv,engine,sqlite,xlsx,sql,pgload,jsonl,archive]\n"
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
    TPrograms programs{DORVEK_CLI, DORVEK_FLOOR, DORVEK_ENGINE_READ, DORVEK_WINDOW_RUN, DORVEK_SINK, DORVEK_XLSX_FLOOR};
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
        if (wanted("sqlite")) results.push_back(MeasureSqlite(programs, table, count, dir, pairs, keep));
        // The workbook's goal is for 1,000,000 records; ten times that would
        // take a quarter of an hour a pair.
        if (wanted("xlsx") && count == records)
            results.push_back(MeasureWorkbook(programs, table, count, dir, pairs, keep));
        // The text streams on the first table only: their goal is set for 1M records.
        for (const TStreamMode& mode : StreamModes())
            if (count == records && wanted(mode.key))
                streams.push_back(MeasureStream(mode, programs, table, count, dir, pairs, keep,
                                                mode.key == "sql" && wanted("pgload")));
        if (!keep) fs::remove(table);
    };
    // The parts of the large table; the archive writes tables of its own.
    bool tableParts = wanted("engine") || wanted("sqlite") || wanted("xlsx");
    for (const TMode& mode : Modes()) tableParts = tableParts || wanted(mode.key);
    for (const TStreamMode& mode : StreamModes()) tableParts = tableParts || wanted(mode.key);
    if (tableParts) {
        measureTable(records, runs);
        if (large) measureTable(records * 10, largeRuns);
    }
    TArchiveResult archive;
    if (wanted("archive")) archive = MeasureArchive(programs, dir, archiveTables, archiveRecords, runs, keep);

    std::printf("\n== Özet (gerçek süre ortancaları; %ld çekirdek) ==\n", ::sysconf(_SC_NPROCESSORS_ONLN));
    for (const TResult& r : results) {
        if (r.sqlite && r.sqliteAlone)
            std::printf("  %s içe aktarmasız  bellek %4.1f MB  yük %.2f-%.2f\n", Padded(r.what, 68).c_str(), r.peakMb,
                        r.loadLow, r.loadHigh);
        else if (r.sqlite)
            std::printf("  %s oran %.2f (hedef en çok %.2f)  bellek %4.1f MB  yük %.2f-%.2f\n",
                        Padded(r.what, 68).c_str(), r.ratio, kGoalSqliteRatio, r.peakMb, r.loadLow, r.loadHigh);
        else if (r.workbook)
            std::printf("  %s oran %.2f (hedef en çok %.2f)  işlemci %.2f  bellek %4.1f MB  yük %.2f-%.2f\n",
                        Padded(r.what, 68).c_str(), r.ratio, kGoalWorkbookRatio, r.cpuRatio, r.peakMb, r.loadLow,
                        r.loadHigh);
        else if (r.engine)
            std::printf("  %s %.3f s / 1M kayıt  yük %.2f\n", Padded(r.what, 68).c_str(), r.engineSeconds,
                        r.loadLow);
        else {
            std::printf("  %s 1 MiB tabana oran %.2f  --jobs 1 %.1f kat  bellek %4.1f MB", Padded(r.what, 68).c_str(),
                        r.ratio, r.speedUp, r.peakMb);
            if (r.window) std::printf("  pencere %.2f", r.windowRatio);
            std::printf("  yük %.2f-%.2f\n", r.loadLow, r.loadHigh);
        }
    }
    if (!streams.empty())
        std::printf("\n== Metin akışları (oran: biçim / csv düzeni, ikisi de bench_sink'te; hedef en çok %.2f) ==\n",
                    kGoalStreamRatio);
    for (const TResult& r : streams)
        std::printf("  %s oran %.2f  işlemci %.2f  bellek %4.1f MB  yük %.2f-%.2f\n", Padded(r.what, 68).c_str(),
                    r.ratio, r.cpuRatio, r.peakMb, r.loadLow, r.loadHigh);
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

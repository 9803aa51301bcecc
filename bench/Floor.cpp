// The benchmark's floor: writes the bytes of an existing output file again,
// one line at a time with the export's pattern of writes (the same 128-byte
// writer; the first line without a flush, as the run writes its header; a
// flush after every other line) and nothing else: no table, no formatting.
//
// A line is everything up to and with its "\n", so it replays any line end.
// With --csv a "\n" inside double quotes belongs to the record (a text with a
// line break), so that every record is still one write.
//
// With --blocks the bytes go out in 1 MiB writes and nothing else: the
// floor of a run that writes in large blocks.
//
// The source is read in large pieces, never whole, so the floor's memory
// stays flat also for the largest outputs. Prints the seconds the writing
// took; the benchmark times the whole program from outside as it times
// dorvek-cli.

#include "export/TextWriter.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kPiece = 1 << 20;

class TLineReplay {
public:
    TLineReplay(dorvek::TTextWriter& out, bool quoted) : out_(out), quoted_(quoted) {}

    // Hands every whole line of the piece to the writer; keeps the rest.
    void Feed(const char* data, std::size_t size) {
        std::size_t start = 0, scan = 0;
        while (scan < size) {
            const void* found = std::memchr(data + scan, '\n', size - scan);
            if (!found) break;
            const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(found) - data) + 1;
            if (quoted_ && std::count(data + scan, data + end, '"') % 2) inQuotes_ = !inQuotes_;
            scan = end;
            if (inQuotes_) continue;
            if (carry_.empty()) {
                Line(std::string_view(data + start, end - start));
            } else {
                carry_.append(data + start, end - start);
                Line(carry_);
                carry_.clear();
            }
            start = end;
        }
        if (quoted_ && std::count(data + scan, data + size, '"') % 2) inQuotes_ = !inQuotes_;
        carry_.append(data + start, size - start);
    }
    // A last line without a line end.
    void Finish() {
        if (!carry_.empty()) Line(carry_);
        carry_.clear();
    }

private:
    void Line(std::string_view line) {
        out_.Write(line);
        if (!first_) out_.Flush();
        first_ = false;
    }

    dorvek::TTextWriter& out_;
    bool quoted_;
    bool inQuotes_ = false;
    bool first_ = true;
    std::string carry_;
};

} // namespace

// Copies in pieces of kPiece bytes, each one write.
bool CopyInBlocks(int in, const char* target, std::vector<char>& piece) {
    const int out = ::open(target, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) return false;
    for (;;) {
        ssize_t n = ::read(in, piece.data(), piece.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, piece.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) return false;
            done += w;
        }
    }
    return ::close(out) == 0;
}

int main(int argc, char** argv) {
    bool quoted = false, blocks = false;
    int at = 1;
    for (; at < argc && argv[at][0] == '-'; ++at) {
        if (std::strcmp(argv[at], "--csv") == 0) quoted = true;
        else if (std::strcmp(argv[at], "--blocks") == 0) blocks = true;
        else break;
    }
    if (argc - at != 2) {
        std::fprintf(stderr, "Kullanım: bench_floor [--csv] [--blocks] KAYNAK HEDEF\n");
        return 2;
    }
    const char* source = argv[at];
    const char* target = argv[at + 1];
    const int in = ::open(source, O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        std::fprintf(stderr, "bench_floor: %s okunamadı: %s\n", source, std::strerror(errno));
        return 1;
    }
    std::vector<char> piece(kPiece);

    auto start = std::chrono::steady_clock::now();
    if (blocks) {
        if (!CopyInBlocks(in, target, piece)) {
            std::fprintf(stderr, "bench_floor: %s yazılamadı: %s\n", target, std::strerror(errno));
            return 1;
        }
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::printf("%.6f\n", took.count());
        return 0;
    }
    try {
        dorvek::TTextWriter out;
        out.Rewrite(target);
        TLineReplay replay(out, quoted);
        for (;;) {
            ssize_t n = ::read(in, piece.data(), piece.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                std::fprintf(stderr, "bench_floor: %s okunamadı: %s\n", source, std::strerror(errno));
                return 1;
            }
            if (n == 0) break;
            replay.Feed(piece.data(), static_cast<std::size_t>(n));
        }
        replay.Finish();
        out.Close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_floor: %s: %s\n", target, e.what());
        return 1;
    }
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    ::close(in);
    std::printf("%.6f\n", took.count());
    return 0;
}

// The benchmark's floor: writes the lines of an existing output file again
// with the export's pattern of writes (the same 128-byte writer, a flush after
// every record line) and nothing else: no table, no formatting. Prints the
// seconds the writing took.

#include "export/TextWriter.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "Kullanım: bench_floor KAYNAK.csv HEDEF.csv\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "bench_floor: %s okunamadı\n", argv[1]);
        return 1;
    }
    const std::string content((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < content.size();) {
        std::size_t end = content.find("\r\n", at);
        if (end == std::string::npos) end = content.size();
        lines.emplace_back(content.data() + at, end - at);
        at = end + 2;
    }
    if (lines.empty()) lines.emplace_back();

    auto start = std::chrono::steady_clock::now();
    try {
        dorvek::TTextWriter out;
        out.Rewrite(argv[2]);
        out.WriteLn(lines[0]);
        for (std::size_t i = 1; i < lines.size(); ++i) {
            out.WriteLn(lines[i]);
            out.Flush();
        }
        out.Close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_floor: %s: %s\n", argv[2], e.what());
        return 1;
    }
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%.6f\n", took.count());
    return 0;
}

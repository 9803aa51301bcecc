#pragma once
// The small written tables of the salvage and archive suites: one alpha field
// "Name" of 6 bytes holding r0, r1 ..., damaged byte by byte, and the lines
// of the padded layout they give.

#include "CliProcess.h"
#include "tests/support/ParadoxWriter.h"

#include <cstddef>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

namespace dorvek::test {

inline void Put16(std::string& b, std::size_t at, int v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// Block k of a written table with its header of 0x800 bytes and blocks of size bytes.
inline std::size_t Block(int k, std::size_t size) { return 0x800 + std::size_t(k - 1) * size; }

// The padded lines: "Name" and the records from, to of each range, padded to
// the field's 6 bytes.
inline std::string Lines(std::initializer_list<std::pair<int, int>> ranges) {
    std::string out = "Name  \r\n";
    for (auto [from, to] : ranges)
        for (int i = from; i <= to; ++i) {
            std::string cell = "r" + std::to_string(i);
            out += cell + std::string(6 - cell.size(), ' ') + "\r\n";
        }
    return out;
}

// Records r0 ... r(records-1), four to a block of 1 KB (blocks chained 1, 2,
// 3 ...), protected when a password is given; damage changes the bytes once
// they are written.
inline std::string WriteNameTable(const std::string& path, int records, const std::string& password = "",
                                  const std::function<void(std::string&)>& damage = {}) {
    {
        ParadoxWriter w(path, Level::V7, 1);
        w.AddField('A', 6, "Name");
        w.SetRecordsPerBlock(4);
        if (!password.empty()) w.SetPassword(password);
        for (int i = 0; i < records; ++i) w.AddRecord({"r" + std::to_string(i)});
        w.Finish();
    }
    if (damage) {
        std::string bytes = ReadFile(path);
        damage(bytes);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    return path;
}

} // namespace dorvek::test

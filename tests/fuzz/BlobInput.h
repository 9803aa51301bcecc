#pragma once
// The input of fuzz_blob: a table and its .MB in one run of bytes. The first
// four bytes (little-endian) give the table's length; the table follows, then
// the .MB. Without those four bytes, or with a length past the end, the whole
// input is the table and there is no .MB.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dorvek::fuzz {

struct TBlobInput {
    std::string_view table;
    std::string_view mb;
    bool hasMb = false;
};

inline TBlobInput SplitBlobInput(const std::uint8_t* data, std::size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    TBlobInput in;
    if (size < 4) {
        in.table = std::string_view(bytes, size);
        return in;
    }
    const std::uint32_t tableSize = data[0] | std::uint32_t(data[1]) << 8 | std::uint32_t(data[2]) << 16 |
                                    std::uint32_t(data[3]) << 24;
    if (tableSize > size - 4) {
        in.table = std::string_view(bytes, size);
        return in;
    }
    in.table = std::string_view(bytes + 4, tableSize);
    in.mb = std::string_view(bytes + 4 + tableSize, size - 4 - tableSize);
    in.hasMb = true;
    return in;
}

inline std::string JoinBlobInput(std::string_view table, std::string_view mb) {
    std::string out(4, '\0');
    const auto n = static_cast<std::uint32_t>(table.size());
    for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>(n >> (8 * i));
    out.append(table);
    out.append(mb);
    return out;
}

} // namespace dorvek::fuzz

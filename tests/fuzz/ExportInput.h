#pragma once
// The input of fuzz_export: two bytes (little-endian) giving the length of the
// settings, the settings, then the table's bytes. The settings, each optional
// (input that ends early leaves the rest at its default):
//   byte 0  mode: bit 0 the csv layout (else the padded one), bits 1-2 the
//           binary text (hex, base64, omit, hex), bit 3 LF line ends, bit 4 a
//           byte-order mark, bit 5 no header line, bit 6 the SQLite sink too
//   byte 1  index into kTargets (padded: the code page of the settings and of
//           the delivered text) or kEncodings (csv)
//   byte 2  index into kSources, the code page the table's text is read in
//   byte 3  the csv delimiter
//   then texts, each a length byte and that many bytes: the csv null text,
//   or, for the padded layout, the separators (decimal, date, time), the four
//   patterns (short date, long date, short time, long time), the AM and PM
//   strings, the short and long month names and the short and long day names.
// make_seeds writes seeds in this shape; fuzz_export reads them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dorvek::fuzz {

inline constexpr std::array<int, 12> kTargets = {1252, 1254, 1250, 1251, 1253, 1257, 874, 932, 936, 949, 950, 437};
inline constexpr std::array<int, 9> kSources = {0, 437, 850, 857, 866, 1252, 1254, 932, 65001};
inline constexpr std::array<const char*, 10> kEncodings = {"UTF-8",   "CP1252", "ISO-8859-9", "CP1254",
                                                           "IBM437",  "GB18030", "BIG5",      "EUC-KR",
                                                           "UTF-16LE", "SHIFT_JIS"};

// Takes the settings apart; a read past their end gives nothing.
class TSettingsReader {
public:
    explicit TSettingsReader(std::string_view bytes) : bytes_(bytes) {}
    bool Byte(std::uint8_t& out) {
        if (pos_ >= bytes_.size()) return false;
        out = static_cast<std::uint8_t>(bytes_[pos_++]);
        return true;
    }
    bool Text(std::string& out) {
        std::uint8_t length;
        if (!Byte(length)) return false;
        out.assign(bytes_.substr(pos_, length));
        pos_ += out.size();
        return true;
    }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

// One input from its settings and table.
inline std::string ExportInput(const std::vector<std::uint8_t>& head, const std::vector<std::string>& texts,
                               const std::string& table) {
    std::string settings(head.begin(), head.end());
    for (const std::string& t : texts) {
        settings += static_cast<char>(t.size());
        settings += t;
    }
    std::string input{static_cast<char>(settings.size() & 0xFF), static_cast<char>(settings.size() >> 8)};
    return input + settings + table;
}

} // namespace dorvek::fuzz

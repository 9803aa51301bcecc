// libFuzzer target: the workbook's rules over any bytes. The first byte picks
// what the rest is: a cell's text, sheet names (split at zero bytes) or a date
// pattern. Each must stay within Excel's limits and give well-formed UTF-8
// (texts: from well-formed UTF-8); a violation traps.
#include "engine/Utf8.h"
#include "export/XlsxFormat.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace {

using namespace dorvek;

void Require(bool condition) {
    if (!condition) __builtin_trap();
}

bool WellFormed(std::string_view text) {
    std::string again;
    for (std::size_t i = 0; i < text.size();) AppendUtf8(again, NextCodePoint(text, i));
    return again == text;
}

// Characters as Excel counts them.
std::size_t Units(std::string_view text) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) units += NextCodePoint(text, i) > 0xFFFF ? 2 : 1;
    return units;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
    case 0: {
        std::string out;
        const std::size_t whole = AppendXlsxCellText(out, input);
        if (WellFormed(input)) {
            Require(WellFormed(out));
            Require(Units(out) <= kXlsxTextLimit);
            Require(whole == 0 || whole > kXlsxTextLimit / 8);
        }
        break;
    }
    case 1: {
        TXlsxSheetNames names;
        std::set<std::string> seen;
        std::size_t start = 0;
        for (int part = 2; start <= input.size(); ++part) {
            std::size_t end = input.find('\0', start);
            if (end == std::string_view::npos) end = input.size();
            const std::string_view wanted = input.substr(start, end - start);
            for (const std::string& name : {names.Add(wanted), names.AddPart(wanted, part)}) {
                Require(!name.empty() && WellFormed(name) && Units(name) <= kXlsxSheetNameLimit);
                Require(name.find_first_of("[]:*?/\\") == std::string::npos);
                Require(name.front() != '\'' && name.back() != '\'');
                Require(seen.insert(name).second);
            }
            start = end + 1;
        }
        break;
    }
    default: {
        TFormatSettings settings;
        const std::string code = XlsxFormatCode(input, settings);
        // Literal bytes come out of the settings' code page as UTF-8.
        Require(WellFormed(code));
        break;
    }
    }
    return 0;
}

#include "Reference.h"

#include "engine/Table.h"
#include "export/CsvLayout.h"
#include "export/ExportRun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace dorvek::test {

namespace fs = std::filesystem;

namespace {

struct TNoGauge final : TCustomGauge {};

void OpenTable(TTable& table, const std::string& path) {
    const std::size_t slash = path.rfind('/');
    table.DatabaseName = path.substr(0, slash + 1);
    table.TableName = path.substr(slash + 1);
    OpenForUtf8Stream(table.Options);
    table.Open();
}

template <class TMake>
TTableDump Dump(const std::string& path, const std::string& name, const std::string& out, TMake make) {
    TTable table;
    OpenTable(table, path);
    TTableDump dump;
    if (const TTableFacts* facts = table.Facts()) dump.KeyFields = facts->PrimaryKeyFields;
    for (int i = 0; i < table.FieldCount(); ++i)
        dump.Columns.push_back({table.Fields(i)->FieldName(), table.Fields(i)->DataType()});
    TCsvLayout layout({});
    layout.Begin(table);
    std::string csv;
    for (table.First(); !table.Eof(); table.Next()) layout.AppendRecordLine(csv);
    dump.Csv = ParseCsv(csv, true);

    table.First();
    TTextWriter writer;
    writer.Rewrite(out);
    auto sink = make(writer);
    TNoGauge gauge;
    sink->BeginRun();
    WriteTable({name, path, &table}, *sink, gauge, dump.Notes);
    sink->EndRun();
    writer.Close();
    table.Close();
    return dump;
}

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// "HH:MM:SS" and a fraction of any length, as milliseconds.
std::string Milliseconds(std::string_view time) {
    if (time.size() < 8 || time[2] != ':' || time[5] != ':') return "bad time " + std::string(time);
    const long h = std::atol(std::string(time.substr(0, 2)).c_str());
    const long m = std::atol(std::string(time.substr(3, 2)).c_str());
    const long s = std::atol(std::string(time.substr(6, 2)).c_str());
    long ms = 0;
    if (time.size() > 8) {
        if (time[8] != '.') return "bad time " + std::string(time);
        std::string fraction(time.substr(9));
        if (fraction.size() > 3 && fraction.find_first_not_of('0', 3) != std::string::npos)
            return "time beyond milliseconds " + std::string(time);
        fraction.resize(3, '0');
        ms = std::atol(fraction.c_str());
    }
    return std::to_string(((h * 60 + m) * 60 + s) * 1000 + ms);
}

std::string CanonicalFloat(const std::string& text, bool signedZero) {
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0') return "bad number " + text;
    if (std::isnan(value)) return "nan";
    if (!signedZero && value == 0) value = 0;
    char bits[64];
    std::snprintf(bits, sizeof bits, "%a", value);
    return bits;
}

// The canonical form of a value already in the csv layout's texts but for
// the servers' ways with numbers, times and logical values.
std::string Common(TFieldType type, const std::string& text, bool signedZero) {
    switch (type) {
    case ftFloat: case ftCurrency: return CanonicalFloat(text, signedZero);
    case ftTime: return Milliseconds(text);
    case ftDateTime: {
        const std::size_t space = text.find(' ');
        if (space == std::string::npos) return "bad timestamp " + text;
        return text.substr(0, space) + " " + Milliseconds(std::string_view(text).substr(space + 1));
    }
    default: return IsBinaryType(type) ? Lower(text) : text;
    }
}

} // namespace

bool IsBinaryType(TFieldType type) {
    // The binary types a Paradox table has.
    return type == ftBytes || type == ftBlob || type == ftGraphic || type == ftParadoxOle;
}

std::vector<std::string> FixtureTables() {
    std::vector<std::string> tables;
    for (const char* folder : {DORVEK_FIXTURES "/paradox", DORVEK_FIXTURES "/paradox-mb"})
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string ext = Lower(entry.path().extension().string());
            if (ext == ".db" && entry.path().filename() != "encrypted.db") tables.push_back(entry.path().string());
        }
    std::sort(tables.begin(), tables.end());
    return tables;
}

TTableDump DumpSql(const std::string& path, const std::string& sqlName, const TSqlOptions& options,
                   const std::string& out) {
    return Dump(path, sqlName, out, [&](TTextWriter& w) { return std::make_unique<TSqlSink>(w, options); });
}

TTableDump DumpJsonl(const std::string& path, const TJsonlOptions& options, const std::string& out) {
    return Dump(path, "", out, [&](TTextWriter& w) { return std::make_unique<TJsonlSink>(w, options); });
}

std::vector<TRow> ParseCsv(std::string_view text, bool quotedEmptyIsNull) {
    std::vector<TRow> rows;
    TRow row;
    std::string cell;
    bool quoted = false;
    std::size_t i = 0;
    auto endCell = [&] {
        if (cell.empty() && (!quoted || quotedEmptyIsNull)) row.push_back(std::nullopt);
        else row.push_back(cell);
        cell.clear();
        quoted = false;
    };
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"' && cell.empty() && !quoted) {
            quoted = true;
            for (++i;; ++i) {
                if (i >= text.size()) throw std::runtime_error("csv: a quote is not closed");
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        cell += '"';
                        ++i;
                    } else {
                        ++i;
                        break;
                    }
                } else {
                    cell += text[i];
                }
            }
            continue;
        }
        if (c == ',') {
            endCell();
            ++i;
        } else if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            endCell();
            rows.push_back(std::move(row));
            row.clear();
            i += c == '\r' ? 2 : 1;
        } else {
            cell += c;
            ++i;
        }
    }
    if (!row.empty() || !cell.empty()) throw std::runtime_error("csv: the last line has no end");
    return rows;
}

std::string Canonical(TFieldType type, const std::string& csvText, bool signedZero) {
    return Common(type, csvText, signedZero);
}

std::string CanonicalPostgres(TFieldType type, const std::string& text) {
    if (type == ftBoolean) return text == "t" ? "true" : text == "f" ? "false" : "bad boolean " + text;
    if (IsBinaryType(type)) return text.rfind("\\x", 0) == 0 ? text.substr(2) : "bad bytea " + text;
    return Common(type, text, true);
}

std::string CanonicalMySql(TFieldType type, const std::string& text) {
    if (type == ftBoolean) return text == "1" ? "true" : text == "0" ? "false" : "bad boolean " + text;
    return Common(type, text, false);
}

std::string CanonicalSqlite(TFieldType type, const std::string& text) {
    if (type == ftBoolean) return text == "1" ? "true" : text == "0" ? "false" : "bad boolean " + text;
    return Common(type, text, false);
}

std::vector<TRow> CanonicalCsv(const TTableDump& dump, const TFloats& floats) {
    std::vector<TRow> rows = dump.Csv;
    for (TRow& row : rows)
        for (std::size_t i = 0; i < row.size() && i < dump.Columns.size(); ++i) {
            TCell& cell = row[i];
            if (!cell) continue;
            const TFieldType type = dump.Columns[i].Type;
            if (type == ftFloat || type == ftCurrency) {
                const bool nan = *cell == "nan", infinity = *cell == "inf" || *cell == "-inf";
                if ((nan && !floats.NaN) || (infinity && !floats.Infinities)) {
                    cell.reset();
                    continue;
                }
            }
            cell = Canonical(type, *cell, floats.SignedZero);
        }
    return rows;
}

namespace {

std::string Shown(const TRow& row) {
    std::string text = "(";
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (i > 0) text += ", ";
        text += row[i] ? "\"" + row[i]->substr(0, 80) + "\"" : "NULL";
    }
    return text + ")";
}

} // namespace

std::string CompareRows(std::vector<TRow> expected, std::vector<TRow> got) {
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    if (expected == got) return {};
    std::vector<TRow> missing, extra;
    std::set_difference(expected.begin(), expected.end(), got.begin(), got.end(), std::back_inserter(missing));
    std::set_difference(got.begin(), got.end(), expected.begin(), expected.end(), std::back_inserter(extra));
    std::string text = std::to_string(expected.size()) + " rows expected, " + std::to_string(got.size()) + " given";
    for (std::size_t i = 0; i < missing.size() && i < 3; ++i) text += "\n  expected: " + Shown(missing[i]);
    for (std::size_t i = 0; i < extra.size() && i < 3; ++i) text += "\n  given:    " + Shown(extra[i]);
    return text;
}

std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

std::string Unhex(std::string_view hex) {
    auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(digit(hex[i]) << 4 | digit(hex[i + 1]));
    return out;
}

std::string Unbase64(std::string_view text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        return c == '+' ? 62 : c == '/' ? 63 : -1;
    };
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        const int v = value(c);
        if (v < 0) break; // "="
        bits = bits << 6 | static_cast<unsigned>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>(bits >> count & 0xFF);
        }
    }
    return out;
}

} // namespace dorvek::test

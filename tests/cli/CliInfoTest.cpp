// dorvek-cli info, folders among the sources and the code-page option, end
// to end as a process: on the real tables (values from their README and hex
// dumps), on folders of a database, and on tables of the test writer.

#include "CliProcess.h"
#include "../export/Dots.h"
#include "tests/support/ParadoxWriter.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace dorvek::test;

// Both macros have to expand to something a std::string can be built from. kCli is the program
// that Run() starts. kFixtures is used as a folder: Fixture() joins file names to it, and
// JsonOfEveryRealTable passes it whole as one source.
const std::string kCli = DORVEK_CLI;
const std::string kFixtures = DORVEK_FIXTURES;

std::string Fixture(const std::string& name) { return kFixtures + "/" + name; }

// --- A small JSON reader: enough to check what info writes -----------------

struct Json {
    // Null is the default, so the reader's "null" branch has nothing to set. Only the member that
    // fits the kind gets filled; reading another one gives its default, for example 0 from number
    // on a String.
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<Json> items;
    // A vector rather than a map, so that Keys() shows the order in which the CLI wrote the keys.
    // A key written twice stays in twice and would spoil the comparison with kTableKeys.
    std::vector<std::pair<std::string, Json>> members; // in their order

    // Searches in order and returns the first match. An absent key is recorded as a test failure
    // but does not throw, so the caller's remaining checks still run, against a Null value.
    const Json& operator[](const std::string& key) const {
        for (const auto& [name, value] : members)
            if (name == key) return value;
        // Static because a reference to it is returned; a plain local would be gone by the time
        // the caller reads it.
        static const Json missing;
        ADD_FAILURE() << "no key " << key;
        return missing;
    }
    std::vector<std::string> Keys() const {
        std::vector<std::string> keys;
        for (const auto& member : members) keys.push_back(member.first);
        return keys;
    }
};

// Strict RFC 8259 text; raises std::runtime_error where it is not.
class JsonReader {
public:
    // The reader only refers to text, which is enough because it lives no longer than this call,
    // while the returned tree owns copies. Whitespace after the value is allowed, such as the
    // CLI's closing newline; anything else there is an error.
    static Json Parse(const std::string& text) {
        JsonReader r(text);
        Json value = r.Value();
        r.Space();
        if (r.pos_ != text.size()) r.Fail("text after the value");
        return value;
    }

private:
    explicit JsonReader(const std::string& text) : s_(text) {}
    [[noreturn]] void Fail(const std::string& what) const {
        throw std::runtime_error(what + " at offset " + std::to_string(pos_));
    }
    void Space() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\r' || s_[pos_] == '\t'))
            ++pos_;
    }
    // Skips whitespace first and consumes c only on a match. After a false return the position is
    // at the next significant character, so a caller can try something else there.
    bool Take(char c) {
        Space();
        if (pos_ < s_.size() && s_[pos_] == c) return ++pos_, true;
        return false;
    }
    void Expect(char c) {
        if (!Take(c)) Fail(std::string("expected ") + c);
    }
    // Expects the position to be at the word already, as Value() has skipped the whitespace. Near
    // the end of the text compare() takes only the characters that are left, so a cut "tru" simply
    // does not match.
    bool Word(const char* word) {
        const std::string w = word;
        if (s_.compare(pos_, w.size(), w) != 0) return false;
        pos_ += w.size();
        return true;
    }
    // Recursive descent: the first character after whitespace chooses the branch, and objects and
    // arrays call Value() again for what they hold. Whatever matches no other branch is tried as a
    // number.
    Json Value() {
        Space();
        Json v;
        if (pos_ >= s_.size()) Fail("no value");
        const char c = s_[pos_];
        if (c == '{') {
            ++pos_;
            v.kind = Json::Object;
            // The empty object has to be caught here, because the loop below insists on a key.
            // That same insistence rejects a trailing comma: after "," String() finds "}" instead
            // of a quote and fails.
            if (Take('}')) return v;
            do {
                // String() looks for its quote exactly at the current position, so whitespace
                // before a key must be skipped here.
                Space();
                std::string key = String();
                Expect(':');
                // std::move is only a cast here; key is emptied inside emplace_back, after the
                // nested Value() has returned.
                v.members.emplace_back(std::move(key), Value());
            } while (Take(','));
            Expect('}');
        } else if (c == '[') {
            ++pos_;
            v.kind = Json::Array;
            // As with objects, only an array closed at once may be empty. In "[1,]" the second
            // Value() meets "]" and fails as a bad value.
            if (Take(']')) return v;
            do v.items.push_back(Value());
            while (Take(','));
            Expect(']');
        } else if (c == '"') {
            v.kind = Json::String;
            v.text = String();
        } else if (Word("true")) {
            v.kind = Json::Bool;
            v.boolean = true;
        } else if (Word("false")) {
            // boolean is already false by default, so setting the kind is enough.
            v.kind = Json::Bool;
        } else if (Word("null")) {
        } else {
            const std::size_t start = pos_;
            if (s_[pos_] == '-') ++pos_;
            // Also the place where stray text ends up, since a number needs a digit first or right
            // after the minus sign.
            if (pos_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[pos_]))) Fail("bad value");
            // A zero may stand alone or before a fraction: "0" and "0.5" pass, "007" is refused.
            if (s_[pos_] == '0' && pos_ + 1 < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_ + 1])))
                Fail("leading zero");
            while (pos_ < s_.size() && std::strchr("0123456789.eE+-", s_[pos_])) ++pos_;
            // Numbers are kept as double, which holds integers of the size tested here exactly, so
            // the tests can compare them with EXPECT_EQ.
            v.kind = Json::Number;
            v.number = std::stod(s_.substr(start, pos_ - start));
        }
        return v;
    }
    // Keeps escapes of control characters as the code point's UTF-8 (all below U+0800 here).
    std::string String() {
        // Serves both keys and values. On return the position is just after the closing quote.
        if (pos_ >= s_.size() || s_[pos_] != '"') Fail("expected a string");
        ++pos_;
        std::string out;
        while (true) {
            if (pos_ >= s_.size()) Fail("unterminated string");
            // Made unsigned before the comparison below: where char is signed, the bytes of a
            // UTF-8 letter would be negative and be taken for control characters.
            const unsigned char c = static_cast<unsigned char>(s_[pos_++]);
            if (c == '"') return out;
            // JSON forbids only the characters below 0x20 in raw form. DEL and the C1 controls
            // would pass here unescaped, so JsonEscapesWhatNamesHold also searches the raw text
            // for their escapes.
            if (c < 0x20) Fail("raw control character in a string");
            // Bytes of multi-byte characters are copied as they come, without a check of their
            // encoding; the tests call IsUtf8 on the whole output for that.
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (pos_ >= s_.size()) Fail("cut escape");
            const char e = s_[pos_++];
            switch (e) {
            case '"': case '\\': case '/': out += e; break;
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'u': {
                if (pos_ + 4 > s_.size()) Fail("cut \\u escape");
                // Four hexadecimal digits give the code point: "001b" becomes 0x1B.
                const unsigned code = static_cast<unsigned>(std::stoul(s_.substr(pos_, 4), nullptr, 16));
                pos_ += 4;
                if (code >= 0x800) Fail("escape above U+07FF");
                if (code < 0x80) {
                    out += static_cast<char>(code);
                } else {
                    // The upper bits go into the lead byte and the lower six into the second. For
                    // U+009B: 0xC0 | 2 = 0xC2, then 0x80 | 0x1B = 0x9B.
                    out += static_cast<char>(0xC0 | code >> 6);
                    out += static_cast<char>(0x80 | (code & 0x3F));
                }
                break;
            }
            default: Fail("unknown escape");
            }
        }
    }

    // A reference, so the string given to the constructor must outlive the reader.
    const std::string& s_;
    std::size_t pos_ = 0;
};

// True when the bytes are well-formed UTF-8 (RFC 3629).
bool IsUtf8(const std::string& s) {
    // Each round takes one character: the lead byte gives the number of continuation bytes, the
    // bits are gathered, and the finished code point is checked against the range allowed for that
    // length.
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char lead = static_cast<unsigned char>(s[i]);
        std::size_t more = 0;
        unsigned code = 0, least = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // Leads 0xC0 and 0xC1 could only spell ASCII in two bytes, and 0xF5 and up would lie
        // beyond U+10FFFF, so both groups fall through to false, as does a continuation byte
        // without a lead.
        if (lead >= 0xC2 && lead <= 0xDF) more = 1, code = lead & 0x1F, least = 0x80;
        else if (lead >= 0xE0 && lead <= 0xEF) more = 2, code = lead & 0x0F, least = 0x800;
        else if (lead >= 0xF0 && lead <= 0xF4) more = 3, code = lead & 0x07, least = 0x10000;
        else return false;
        // The last continuation byte sits at i + more and must be inside the string. A two-byte
        // lead at index 5 of a 6-byte string gives 6 >= 6, a cut character.
        if (i + more >= s.size()) return false;
        for (std::size_t k = 1; k <= more; ++k) {
            const unsigned char next = static_cast<unsigned char>(s[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            // Six more bits per byte. EF BF BD starts as 0xF, becomes 0x3FF and ends as 0xFFFD.
            code = code << 6 | (next & 0x3F);
        }
        // Catches what the lead byte alone can't show: overlong forms (E0 80 80 gives 0, below
        // 0x800), values past the end of Unicode (F4 90 80 80 gives 0x110000) and surrogates (ED
        // A0 80 gives 0xD800).
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += more + 1;
    }
    return true;
}

const std::vector<std::string> kTableKeys = {"file",          "level",           "version_byte",
                                             "indexed",       "block_size",      "records",
                                             "code_page",     "code_page_source", "csv_code_page",
                                             "detected_code_page", "detected_confidence", "language_driver",
                                             "encrypted",     "primary_key_fields", "fields"};
// The same kind of exact list, for the objects inside "fields".
const std::vector<std::string> kFieldKeys = {"name", "type", "type_name", "size", "padded"};

class CliInfo : public TTempDirTest {
protected:
    CliInfo() : TTempDirTest("dorvek-info-") {}

    // The default locale matters for tables that name no code page: under "C" the tests expect 437
    // for them. In the results, status 0 means that all sources were handled, 1 that at least one
    // table failed, and 2 that the command line was wrong.
    TCliResult Run(std::vector<std::string> args, const std::string& locale = "C") {
        return RunCli(kCli, std::move(args), dir_, locale);
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // copy_file without options refuses to overwrite, so copying to the same name twice in one
    // test throws.
    void Copy(const std::string& fixture, const std::string& to) {
        fs::create_directories(fs::path(Path(to)).parent_path());
        fs::copy_file(Fixture(fixture), Path(to));
    }

    // One alpha field of 8 named "Имя" holding "Привет", both in cp1251, under
    // a header that says 1252 (and the driver ANSII850): typed on Russian
    // Windows under a Western driver.
    std::string WriteRussianUnderWestern(const std::string& name) {
        const std::string path = Path(name);
        ParadoxWriter w(path, Level::V7, 1, 1252);
        // The three bytes are И, м and я in 1251 but È, ì and ÿ in 1252.
        // CodePageOptionOverridesALyingHeader relies on both readings.
        w.AddField('A', 8, "\xC8\xEC\xFF");
        // Six bytes in a field of eight, so the padded output must add two more characters.
        w.AddRecord({"\xCF\xF0\xE8\xE2\xE5\xF2"});
        w.Finish();
        return path;
    }
};

// The label column is as wide as its longest label, "Anahtar alan sayısı:",
// and one space; counted in characters.
std::string Labels(const std::string& file, const std::string& level, const std::string& indexed, int blockSize,
                   int records, const std::string& codePage, const std::string& detected, const std::string& driver,
                   const std::string& encrypted, int keyFields, int fields) {
    return "Tablo:               " + file + "\n" +
           "Düzey:               " + level + "\n" +
           "Dizinli:             " + indexed + "\n" +
           "Blok boyu:           " + std::to_string(blockSize) + " bayt\n" +
           "Kayıt sayısı:        " + std::to_string(records) + " (başlığa göre)\n" +
           "Kod sayfası:         " + codePage + "\n" +
           "Metinden algılanan:  " + detected + "\n" +
           "Dil sürücüsü:        " + driver + "\n" +
           "Parola korumalı:     " + encrypted + "\n" +
           "Anahtar alan sayısı: " + std::to_string(keyFields) + "\n" +
           "Alan sayısı:         " + std::to_string(fields) + "\n";
}

// The table's four bytes beyond ASCII, or nine, are too few to be sure of any
// code page: the confidence after `key` in the part of out about `file` is
// below the mark of sureness; it becomes "N" (the text up to `end`).
std::string WithoutConfidence(std::string out, const std::string& key, const std::string& end,
                              const std::string& file) {
    const std::size_t at = out.find(key, out.find(file));
    if (at == std::string::npos) {
        ADD_FAILURE() << "no " << key << " for " << file;
        return out;
    }
    const std::size_t start = at + key.size(), stop = out.find(end, start);
    EXPECT_LT(std::stoi(out.substr(start, stop - start)), 50) << file;
    return out.replace(start, stop - start, "N");
}

} // namespace

// encrypted.db (5.x, protected, its header readable without the password),
// STATES.DB (3.0: no code page, the C locale's DOS one; keyed) and ROMAN8.db
// (code page 0: its driver BLROM800 says HP Roman-8), from their hex dumps.
TEST_F(CliInfo, HumanTextOfProtectedOldAndDriverTables) {
    const TCliResult r = Run({"info", Fixture("encrypted.db"), Fixture("STATES.DB"), Fixture("ROMAN8.db")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string ascii = "belirsiz (metinde ASCII dışında karakter yok)";
    const std::string expected =
        Labels(Fixture("encrypted.db"), "5.x (sürüm baytı 11)", "hayır", 2048, 4, "850 IBM850 (başlıktan)",
               ascii + "; parola korumalı: yalnızca alan adlarına bakıldı", "ascii", "evet", 0, 2) +
        "  #  Ad    Tür  Tür adı        Boy  Sütun\n"
        "  1  Id    +    Autoincrement    4  var\n"
        "  2  Text  A    Alpha           30  var\n"
        "\n" +
        Labels(Fixture("STATES.DB"), "3.0 (sürüm baytı 3)", "evet (birincil dizini var)", 1024, 53,
               "437 IBM437 (başlıkta yok, yerel ayardan)", ascii, "yok", "hayır", 1, 4) +
        "  #  Ad        Tür  Tür adı  Boy  Sütun\n"
        "  1  Abv       A    Alpha      2  var\n"
        "  2  State     A    Alpha     14  var\n"
        "  3  Zip From  A    Alpha      3  var\n"
        "  4  Zip To    A    Alpha      3  var\n"
        "\n" +
        Labels(Fixture("ROMAN8.db"), "4.x (sürüm baytı 9)", "hayır", 2048, 1, "1051 HP-ROMAN8 (dil sürücüsünden)",
               "belirsiz (güven %N)", "BLROM800", "hayır", 0, 1) +
        "  #  Ad  Tür  Tür adı  Boy  Sütun\n"
        "  1  A   A    Alpha     20  var\n";
    EXPECT_EQ(WithoutConfidence(r.out, "güven %", ")", Fixture("ROMAN8.db")), expected);
}

TEST_F(CliInfo, JsonOfProtectedOldAndDriverTables) {
    const TCliResult r = Run({"info", "--json", Fixture("encrypted.db"), Fixture("STATES.DB"), Fixture("ROMAN8.db")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string expected =
        "[\n"
        "  {\n"
        "    \"file\": \"" + Fixture("encrypted.db") + "\",\n"
        "    \"level\": \"5.x\",\n"
        "    \"version_byte\": 11,\n"
        "    \"indexed\": false,\n"
        "    \"block_size\": 2048,\n"
        "    \"records\": 4,\n"
        "    \"code_page\": 850,\n"
        "    \"code_page_source\": \"header\",\n"
        "    \"csv_code_page\": 850,\n"
        "    \"detected_code_page\": null,\n"
        "    \"detected_confidence\": 0,\n"
        "    \"language_driver\": \"ascii\",\n"
        "    \"encrypted\": true,\n"
        "    \"primary_key_fields\": 0,\n"
        "    \"fields\": [\n"
        "      {\"name\": \"Id\", \"type\": \"+\", \"type_name\": \"Autoincrement\", \"size\": 4, \"padded\": true},\n"
        "      {\"name\": \"Text\", \"type\": \"A\", \"type_name\": \"Alpha\", \"size\": 30, \"padded\": true}\n"
        "    ]\n"
        "  },\n"
        "  {\n"
        "    \"file\": \"" + Fixture("STATES.DB") + "\",\n"
        "    \"level\": \"3.0\",\n"
        "    \"version_byte\": 3,\n"
        "    \"indexed\": true,\n"
        "    \"block_size\": 1024,\n"
        "    \"records\": 53,\n"
        "    \"code_page\": 437,\n"
        "    \"code_page_source\": \"locale\",\n"
        "    \"csv_code_page\": 437,\n"
        "    \"detected_code_page\": null,\n"
        "    \"detected_confidence\": 0,\n"
        "    \"language_driver\": null,\n"
        "    \"encrypted\": false,\n"
        "    \"primary_key_fields\": 1,\n"
        "    \"fields\": [\n"
        "      {\"name\": \"Abv\", \"type\": \"A\", \"type_name\": \"Alpha\", \"size\": 2, \"padded\": true},\n"
        "      {\"name\": \"State\", \"type\": \"A\", \"type_name\": \"Alpha\", \"size\": 14, \"padded\": true},\n"
        "      {\"name\": \"Zip From\", \"type\": \"A\", \"type_name\": \"Alpha\", \"size\": 3, \"padded\": true},\n"
        "      {\"name\": \"Zip To\", \"type\": \"A\", \"type_name\": \"Alpha\", \"size\": 3, \"padded\": true}\n"
        "    ]\n"
        "  },\n"
        "  {\n"
        "    \"file\": \"" + Fixture("ROMAN8.db") + "\",\n"
        "    \"level\": \"4.x\",\n"
        "    \"version_byte\": 9,\n"
        "    \"indexed\": false,\n"
        "    \"block_size\": 2048,\n"
        "    \"records\": 1,\n"
        "    \"code_page\": 1051,\n"
        "    \"code_page_source\": \"language driver\",\n"
        "    \"csv_code_page\": 1051,\n"
        "    \"detected_code_page\": null,\n"
        "    \"detected_confidence\": N,\n"
        "    \"language_driver\": \"BLROM800\",\n"
        "    \"encrypted\": false,\n"
        "    \"primary_key_fields\": 0,\n"
        "    \"fields\": [\n"
        "      {\"name\": \"A\", \"type\": \"A\", \"type_name\": \"Alpha\", \"size\": 20, \"padded\": true}\n"
        "    ]\n"
        "  }\n"
        "]\n";
    EXPECT_EQ(WithoutConfidence(r.out, "\"detected_confidence\": ", ",", Fixture("ROMAN8.db")), expected);

    // One table alone is one object.
    const TCliResult one = Run({"info", "--json", Fixture("ROMAN8.db")});
    EXPECT_EQ(one.status, 0);
    const Json object = JsonReader::Parse(one.out);
    ASSERT_EQ(object.kind, Json::Object);
    EXPECT_EQ(object["file"].text, Fixture("ROMAN8.db"));
    EXPECT_EQ(one.out.back(), '\n');
}

// Every real table through the JSON reader: the keys in their order with
// their types, and the values their README's table gives.
TEST_F(CliInfo, JsonOfEveryRealTable) {
    struct Expected {
        int versionByte;
        int codePage;       // as read in the C locale
        const char* source; // where it came from
        const char* driver; // nullptr for none
        int records;
        const char* types;
        int keyFields;      // header u16 at 0x23
        int blockSize;      // header u8 at 0x05, in KB
    };
    const std::map<std::string, Expected> tables = {
        {"A.db", {11, 1252, "header", "ANSII850", 3, "I", 1, 2}},
        {"AREACODE.DB", {9, 437, "header", "ascii", 135, "AAAA", 1, 2}},
        {"CONTACTS.DB", {12, 437, "header", "ascii", 55, "AAAA", 0, 2}},
        {"CUSTOMER.DB", {12, 1252, "header", "ANSII850", 20, "+AAAAAAAMD", 1, 2}},
        {"DECIMAL.DB", {12, 1252, "header", "ANSII850", 9, "N", 0, 2}},
        {"GENERAL.DB", {11, 936, "header", "china", 3, "IA$", 1, 2}},
        {"ROMAN8.db", {9, 1051, "language driver", "BLROM800", 1, "A", 0, 2}},
        {"SERVER.DB", {12, 1252, "header", "ANSII850", 4, "AAAA", 2, 2}},
        {"STATES.DB", {3, 437, "locale", nullptr, 53, "AAAA", 1, 1}},
        {"bcd.db", {11, 850, "header", "ascii", 3, "###", 0, 2}},
        {"bytes.db", {11, 850, "header", "ascii", 1, "Y", 0, 2}},
        {"case.db", {9, 1252, "header", "ANSII850", 1, "A", 0, 2}},
        {"date35.db", {4, 437, "locale", nullptr, 3, "D", 0, 2}},
        {"date4.db", {9, 850, "header", "ascii", 3, "D", 0, 2}},
        {"date5.db", {11, 850, "header", "ascii", 3, "DT", 0, 2}},
        {"date7.db", {11, 850, "header", "ascii", 5, "DT", 0, 2}},
        {"destination.db", {11, 850, "header", "ascii", 1, "+A", 0, 2}},
        {"encrypted.db", {11, 850, "header", "ascii", 4, "+A", 0, 2}},
        {"fk1.db", {11, 850, "header", "ascii", 0, "+I", 1, 2}},
        {"fmemo.db", {11, 850, "header", "ascii", 2, "+F", 1, 2}},
        {"graphic240.db", {11, 850, "header", "ascii", 1, "+G", 1, 2}},
        {"joina.db", {9, 1252, "header", "DBWINWE0", 3, "S", 0, 2}},
        {"logical.db", {11, 1252, "header", "ANSII850", 4, "L", 0, 2}},
        {"long.db", {11, 850, "header", "ascii", 3, "+I", 1, 2}},
        {"memo.db", {11, 850, "header", "ascii", 2, "+M", 1, 2}},
        {"ole.db", {11, 850, "header", "ascii", 1, "+O", 1, 2}},
        {"paradox-ascii.db", {9, 850, "header", "ascii", 0, "A", 0, 2}},
        {"tblsttes.DB", {12, 437, "header", "ascii", 58, "AAAAADSSSIIII", 1, 16}},
        {"timestamp.db", {11, 850, "header", "ascii", 2, "@", 0, 2}},
    };
    const std::map<std::string, std::string> levels = {{"3", "3.0"},  {"4", "3.5"},  {"9", "4.x"},
                                                       {"11", "5.x"}, {"12", "7.x"}};
    // The types the padded layout gives a column.
    const std::string padded = "ADSINT@+Y";

    const TCliResult r = Run({"info", "--json", kFixtures});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(IsUtf8(r.out));
    const Json all = JsonReader::Parse(r.out);
    ASSERT_EQ(all.kind, Json::Array);
    ASSERT_EQ(all.items.size(), tables.size());
    std::string previous;
    for (const Json& t : all.items) {
        ASSERT_EQ(t.Keys(), kTableKeys);
        ASSERT_EQ(t["file"].kind, Json::String);
        const std::string file = fs::path(t["file"].text).filename().string();
        SCOPED_TRACE(file);
        EXPECT_EQ(t["file"].text, kFixtures + "/" + file);
        // A folder's tables come in the byte order of their names.
        EXPECT_LT(previous, file);
        previous = file;
        ASSERT_TRUE(tables.count(file));
        const Expected& e = tables.at(file);
        EXPECT_EQ(t["level"].text, levels.at(std::to_string(e.versionByte)));
        EXPECT_EQ(t["version_byte"].number, e.versionByte);
        EXPECT_EQ(t["indexed"].kind, Json::Bool);
        // Every keyed table here is file type 0, every other one type 2.
        EXPECT_EQ(t["indexed"].boolean, e.keyFields > 0);
        EXPECT_EQ(t["block_size"].number, e.blockSize * 1024);
        EXPECT_EQ(t["records"].number, e.records);
        EXPECT_EQ(t["code_page"].number, e.codePage);
        EXPECT_EQ(t["code_page_source"].text, e.source);
        // The C locale's DOS code page is the csv layout's 437 too.
        EXPECT_EQ(t["csv_code_page"].number, e.codePage);
        // English sample data: nothing beyond ASCII to go by but ROMAN8.db's four bytes.
        EXPECT_EQ(t["detected_code_page"].kind, Json::Null);
        EXPECT_EQ(t["detected_confidence"].kind, Json::Number);
        EXPECT_LT(t["detected_confidence"].number, 50);
        if (e.driver) {
            EXPECT_EQ(t["language_driver"].kind, Json::String);
            EXPECT_EQ(t["language_driver"].text, e.driver);
        } else {
            EXPECT_EQ(t["language_driver"].kind, Json::Null);
        }
        EXPECT_EQ(t["encrypted"].kind, Json::Bool);
        EXPECT_EQ(t["encrypted"].boolean, file == "encrypted.db");
        EXPECT_EQ(t["primary_key_fields"].number, e.keyFields);
        ASSERT_EQ(t["fields"].kind, Json::Array);
        std::string types;
        for (const Json& f : t["fields"].items) {
            ASSERT_EQ(f.Keys(), kFieldKeys);
            EXPECT_EQ(f["name"].kind, Json::String);
            EXPECT_FALSE(f["name"].text.empty());
            ASSERT_EQ(f["type"].text.size(), 1u);
            types += f["type"].text;
            EXPECT_EQ(f["type_name"].kind, Json::String);
            EXPECT_EQ(f["size"].kind, Json::Number);
            EXPECT_EQ(f["padded"].kind, Json::Bool);
            EXPECT_EQ(f["padded"].boolean, padded.find(f["type"].text) != std::string::npos) << f["name"].text;
        }
        EXPECT_EQ(types, e.types);
    }
    // Sizes as stored: a BCD field's byte is its scale (0x78: 17 02 17 00 17 20), a
    // memo's its leader plus the 10 bytes of the pointer (0C FA).
    for (const Json& t : all.items) {
        const std::string file = fs::path(t["file"].text).filename().string();
        if (file == "bcd.db") {
            std::vector<double> sizes;
            for (const Json& f : t["fields"].items) sizes.push_back(f["size"].number);
            EXPECT_EQ(sizes, (std::vector<double>{2, 0, 32}));
        }
        if (file == "memo.db") {
            EXPECT_EQ(t["fields"].items[1]["size"].number, 250);
        }
        if (file == "bytes.db") {
            EXPECT_EQ(t["fields"].items[0]["size"].number, 255);
        }
        if (file == "CUSTOMER.DB") {
            EXPECT_EQ(t["fields"].items[3]["name"].text, "EMail");
            EXPECT_EQ(t["fields"].items[3]["size"].number, 100);
            EXPECT_EQ(t["fields"].items[8]["type_name"].text, "Memo");
            EXPECT_EQ(t["fields"].items[8]["padded"].boolean, false);
        }
        if (file == "GENERAL.DB") {
            EXPECT_EQ(t["fields"].items[2]["type_name"].text, "Money");
        }
    }
}

// A folder of a database: two tables with their family files (memo, indexes),
// a ".db" file that is no table, and a sub-folder with a table and a link back
// up. The folder's tables are converted in name order; the bad one fails alone.
TEST_F(CliInfo, AFolderIsConvertedTableByTable) {
    Copy("long.db", "db/long.db");
    Copy("long.px", "db/long.px");
    for (const char* ext : {".DB", ".MB", ".PX", ".X06", ".Y06"}) Copy(std::string("CUSTOMER") + ext, std::string("db/CUSTOMER") + ext);
    std::ofstream(Path("db/notes.db")) << "no table, only text\n";
    std::ofstream(Path("db/README.txt")) << "tables\n";
    Copy("STATES.DB", "db/sub/STATES.DB");
    fs::create_directory_symlink("..", Path("db/sub/up"));
    const std::string longCsv = Dots("Id········,LONG······\r\n"
                                     "1·········,1·········\r\n"
                                     "2·········,2·········\r\n"
                                     "3·········,··········\r\n");

    TCliResult r = Run({"--out-dir", Path("flat"), Path("db")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "2 tablodan 2 tanesi dönüştürüldü.\n");
    EXPECT_EQ(r.err, "dorvek-cli: Paradox tablosu değil, atlandı: " + Path("db/notes.db") + "\n");
    EXPECT_EQ(ReadFile(Path("flat/long.Csv")), longCsv);
    EXPECT_TRUE(fs::exists(Path("flat/CUSTOMER.Csv")));
    EXPECT_FALSE(fs::exists(Path("flat/notes.Csv")));
    EXPECT_FALSE(fs::exists(Path("flat/sub")));
    EXPECT_EQ(std::distance(fs::directory_iterator(Path("flat")), fs::directory_iterator()), 2);

    // Recursive: the sub-folder mirrored, the link back up not followed round.
    r = Run({"--out-dir", Path("deep"), "--recursive", Path("db/")});
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.out, "3 tablodan 3 tanesi dönüştürüldü.\n");
    EXPECT_EQ(ReadFile(Path("deep/long.Csv")), longCsv);
    ASSERT_TRUE(fs::exists(Path("deep/sub/STATES.Csv")));
    EXPECT_FALSE(fs::exists(Path("deep/sub/up")));

    // The same table converted alone gives the same file.
    ASSERT_EQ(Run({Path("db/sub/STATES.DB"), Path("alone.csv")}).status, 0);
    EXPECT_EQ(ReadFile(Path("deep/sub/STATES.Csv")), ReadFile(Path("alone.csv")));
    EXPECT_EQ(ReadFile(Path("deep/CUSTOMER.Csv")), ReadFile(Path("flat/CUSTOMER.Csv")));

    // Given by name, it fails as any table that cannot be opened, and the rest are converted.
    r = Run({"--out-dir", Path("named"), Path("db/notes.db"), Path("db/long.db")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "2 tablodan 1 tanesi dönüştürüldü.\n");
    EXPECT_NE(r.err.find("Paradox dosyası açılamadı: " + Path("db/notes.db") + "\n"), std::string::npos) << r.err;

    // A folder with no table (a mistyped path to a folder of something else) says so: 1, no count.
    fs::create_directories(Path("other/inner"));
    std::ofstream(Path("other/Thumbs.db")) << "x";
    std::ofstream(Path("other/README.txt")) << "x";
    Copy("long.db", "other/inner/long.db");
    fs::create_directories(Path("bos"));
    r = Run({"--out-dir", Path("none"), Path("other"), Path("bos")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "dorvek-cli: Paradox tablosu değil, atlandı: " + Path("other/Thumbs.db") +
                         "\ndorvek-cli: Klasörde Paradox tablosu yok: " + Path("other") +
                         "\ndorvek-cli: Klasörde Paradox tablosu yok: " + Path("bos") + "\n");
    EXPECT_FALSE(fs::exists(Path("none")));
    // With a table beside it the count is there, and still 1.
    r = Run({"--out-dir", Path("some"), Path("bos"), Path("db/long.db")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "1 tablodan 1 tanesi dönüştürüldü.\n");
    EXPECT_EQ(r.err, "dorvek-cli: Klasörde Paradox tablosu yok: " + Path("bos") + "\n");
    // Below it, with --recursive, there is one.
    r = Run({"--out-dir", Path("inner"), "--recursive", Path("other")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1 tablodan 1 tanesi dönüştürüldü.\n");
}

TEST_F(CliInfo, AFolderIsDescribedTableByTable) {
    Copy("long.db", "db/long.db");
    Copy("long.px", "db/long.px");
    Copy("ROMAN8.db", "db/ROMAN8.db");
    std::ofstream(Path("db/notes.db")) << "x";
    Copy("STATES.DB", "db/sub/STATES.DB");

    TCliResult r = Run({"info", "--json", Path("db")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "dorvek-cli: Paradox tablosu değil, atlandı: " + Path("db/notes.db") + "\n");
    Json list = JsonReader::Parse(r.out);
    ASSERT_EQ(list.kind, Json::Array);
    ASSERT_EQ(list.items.size(), 2u);
    EXPECT_EQ(list.items[0]["file"].text, Path("db/ROMAN8.db"));
    EXPECT_EQ(list.items[1]["file"].text, Path("db/long.db"));

    r = Run({"info", "--json", "--recursive", Path("db")});
    EXPECT_EQ(r.status, 0);
    list = JsonReader::Parse(r.out);
    ASSERT_EQ(list.items.size(), 3u);
    EXPECT_EQ(list.items[2]["file"].text, Path("db/sub/STATES.DB"));

    // The human text: one block per table, in the same order.
    r = Run({"info", "--recursive", Path("db")});
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> files;
    for (std::size_t at = 0; (at = r.out.find("Tablo:", at)) != std::string::npos; ++at)
        files.push_back(r.out.substr(at + 21, r.out.find('\n', at) - at - 21));
    EXPECT_EQ(files, (std::vector<std::string>{Path("db/ROMAN8.db"), Path("db/long.db"), Path("db/sub/STATES.DB")}));

    // A folder is a list even with one table, or none; a lone table that fails gives no JSON.
    fs::remove(Path("db/notes.db"));
    fs::remove(Path("db/ROMAN8.db"));
    r = Run({"info", "--json", Path("db")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(JsonReader::Parse(r.out).items.size(), 1u);
    r = Run({"info", "--json", Path("db/sub/sub")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    fs::create_directories(Path("empty"));
    std::ofstream(Path("empty/A.PX")) << "x";
    // A folder with no table says so, as the conversion does.
    r = Run({"info", "--json", Path("empty")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "[]\n");
    EXPECT_EQ(r.err, "dorvek-cli: Klasörde Paradox tablosu yok: " + Path("empty") + "\n");
    r = Run({"info", Path("empty")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
}

TEST_F(CliInfo, UsageErrorsOfFoldersAndCodePages) {
    fs::create_directories(Path("db"));
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{Path("db"), Path("out.csv")},
         "kaynak bir klasör: " + Path("db") + " (bir klasördeki tabloları dönüştürmek için --out-dir KLASÖR verin)."},
        {{"--code-page", "1234", Fixture("long.db"), Path("out.csv")},
         "bilinmeyen kod sayfası: 1234 (--code-page auto ya da bir DOS ya da Windows kod sayfasının numarasını alır: 857, 1254, "
         "1251 ...)"},
        {{"info", "--code-page=utf8", Fixture("long.db")},
         "bilinmeyen kod sayfası: utf8 (--code-page auto ya da bir DOS ya da Windows kod sayfasının numarasını alır: 857, 1254, "
         "1251 ...)"},
        {{"info"}, "info için en az bir tablo ya da klasör gerekli."},
    };
    for (const Case& c : cases) {
        const TCliResult r = Run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "dorvek-cli: " + c.message + "\nYardım için: dorvek-cli --help\n");
    }
    EXPECT_FALSE(fs::exists(Path("out.csv")));
}

// A table whose header says 1252 but whose text is cp1251. The option reads
// it as 1251; the padded layout still writes the locale's ANSI code page:
// 1251 for Russian, 1252 for C, where Cyrillic letters become "?".
TEST_F(CliInfo, CodePageOptionOverridesALyingHeader) {
    fs::create_directories(Path("tables"));
    const std::string table = WriteRussianUnderWestern("tables/ru.db");
    struct Case {
        std::string locale;
        std::vector<std::string> options;
        std::string expected;
    };
    const Case cases[] = {
        {"ru_RU.UTF-8", {"--code-page", "1251"}, Dots("\xC8\xEC\xFF·····\r\n\xCF\xF0\xE8\xE2\xE5\xF2··\r\n")},
        // Read as the header says, the letters are Latin ones that 1251 lacks.
        {"ru_RU.UTF-8", {}, Dots("???·····\r\n??????··\r\n")},
        {"C", {"--code-page=1251"}, Dots("???·····\r\n??????··\r\n")},
        // 1252 into 1252: the bytes as they are.
        {"C", {}, Dots("\xC8\xEC\xFF·····\r\n\xCF\xF0\xE8\xE2\xE5\xF2··\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale + (c.options.empty() ? "" : " " + c.options.back()));
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {table, Path("ru.csv")});
        const TCliResult r = Run(args, c.locale);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ReadFile(Path("ru.csv")), c.expected);
        // The same through a folder.
        args = c.options;
        args.insert(args.end(), {"--out-dir", Path("out"), Path("tables")});
        EXPECT_EQ(Run(args, c.locale).status, 0);
        EXPECT_EQ(ReadFile(Path("out/ru.Csv")), c.expected);
    }

    // info names the option as the source; the name comes out in UTF-8, aligned by its letters.
    TCliResult r = Run({"info", "--code-page", "1251", table});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(WithoutConfidence(r.out, "güven %", ")", table),
              Labels(table, "7.x (sürüm baytı 12)", "hayır", 1024, 1, "1251 CP1251 (--code-page seçeneğinden)",
                     "belirsiz (güven %N)", "ANSII850", "hayır", 0, 1) +
                         "  #  Ad   Tür  Tür adı  Boy  Sütun\n"
                         "  1  Имя  A    Alpha      8  var\n");
    r = Run({"info", "--json", "--code-page=1251", table});
    Json t = JsonReader::Parse(r.out);
    EXPECT_EQ(t["code_page"].number, 1251);
    EXPECT_EQ(t["code_page_source"].text, "option");
    EXPECT_EQ(t["fields"].items[0]["name"].text, "Имя");
    r = Run({"info", "--json", table});
    t = JsonReader::Parse(r.out);
    EXPECT_EQ(t["code_page"].number, 1252);
    EXPECT_EQ(t["code_page_source"].text, "header");
    EXPECT_EQ(t["fields"].items[0]["name"].text, "Èìÿ");
}

// JSON is UTF-8 whatever the names hold: control characters (C0, DEL, C1)
// escaped, quotes and backslashes escaped, a file name's stray bytes as U+FFFD.
TEST_F(CliInfo, JsonEscapesWhatNamesHold) {
    // The name holds an ESC sequence that would colour a terminal and a byte that is not valid
    // UTF-8. The file system has to accept such names.
    const std::string table = Path("t\x1b[31m\xff.db");
    {
        // The block ends the writer's life before the CLI opens the table.
        ParadoxWriter w(table, Level::V7, 1, 1252);
        // In ISO-8859-1 bytes 0x80-0x9F are the C1 controls.
        w.AddField('A', 4, "a\x7f\x9b\"\\");
        w.AddRecord({"x"});
        w.Finish();
    }
    TCliResult r = Run({"info", "--json", "--code-page", "28591", table});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(IsUtf8(r.out));
    EXPECT_NE(r.out.find("\"file\": \"" + Path("t\\u001b[31m\xEF\xBF\xBD.db") + "\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("{\"name\": \"a\\u007f\\u009b\\\"\\\\\""), std::string::npos) << r.out;
    const Json t = JsonReader::Parse(r.out);
    // Reading the escapes back must give the original characters, with the C1 control now as its
    // two UTF-8 bytes C2 9B.
    EXPECT_EQ(t["fields"].items[0]["name"].text, "a\x7f\xC2\x9B\"\\");

    // The text for people shows them as octal escapes.
    r = Run({"info", "--code-page", "28591", table});
    EXPECT_EQ(r.status, 0) << r.err;
    // Octal 033 is 0x1B. The stray 0xFF, by contrast, is expected to come out as it is.
    EXPECT_NE(r.out.find("Tablo:               " + Path("t\\033[31m\xff.db") + "\n"), std::string::npos) << r.out;
    // Escaped byte by byte after conversion to UTF-8: 0x7F is \177, and C2 9B gives \302\233. The
    // quote and the backslash stay single here, unlike in JSON.
    EXPECT_NE(r.out.find("  1  a\\177\\302\\233\"\\  A    Alpha"), std::string::npos) << r.out;
    // With a raw ESC in the output a terminal would obey the sequence instead of showing it.
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
}

// "file" cannot give back a name that is no UTF-8: "file_hex" holds its
// bytes then, two lower-case hexadecimal digits each; a name in UTF-8 (a
// U+FFFD of its own among them) has none.
TEST_F(CliInfo, AFileNameThatIsNoUtf8KeepsItsBytes) {
    auto hex = [](const std::string& bytes) {
        std::string out;
        for (const unsigned char c : bytes) {
            out += "0123456789abcdef"[c >> 4];
            out += "0123456789abcdef"[c & 0x0F];
        }
        return out;
    };
    struct Case {
        std::string name;
        std::string tail; // the hex of the name's last bytes, "" when there is no file_hex
    };
    const Case cases[] = {
        // t ESC [ 3 1 m, a stray FF, . d b
        {"t\x1b[31m\xff.db", "741b5b33316dff2e6462"},
        // A lone continuation byte, a lead byte cut short, a surrogate, an overlong "/".
        {"a\x80.db", "61802e6462"},
        {"b\xc5.db", "62c52e6462"},
        {"c\xed\xa0\x80.db", "63eda0802e6462"},
        {"d\xc0\xaf.db", "64c0af2e6462"},
        {"\xc5\x9f" "irket.db", ""},
        {"\xef\xbf\xbd.db", ""},
    };
    std::vector<std::string> tables;
    for (const Case& c : cases) {
        tables.push_back(Path(c.name));
        ParadoxWriter w(tables.back(), Level::V7, 1, 1252);
        w.AddField('A', 4, "Ad");
        w.AddRecord({"x"});
        w.Finish();
    }
    const TCliResult r = Run({"info", "--json", tables[0], tables[1], tables[2], tables[3], tables[4], tables[5],
                              tables[6]});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(IsUtf8(r.out));
    const Json all = JsonReader::Parse(r.out);
    ASSERT_EQ(all.items.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Json& t = all.items[i];
        EXPECT_EQ(t.members.front().first, "file");
        if (cases[i].tail.empty()) {
            EXPECT_EQ(t["file"].text, tables[i]);
            const std::vector<std::string> keys = t.Keys();
            EXPECT_EQ(std::count(keys.begin(), keys.end(), "file_hex"), 0);
            continue;
        }
        // Right after "file".
        ASSERT_GE(t.members.size(), 2u);
        EXPECT_EQ(t.members[1].first, "file_hex");
        EXPECT_EQ(t["file_hex"].text, hex(tables[i]));
        const std::string& h = t["file_hex"].text;
        EXPECT_EQ(h.substr(h.size() - cases[i].tail.size()), cases[i].tail);
    }
}

TEST_F(CliInfo, ATableThatCannotBeReadFailsAlone) {
    std::ofstream(Path("short.db")) << "PK";
    // The good table stands between two bad ones, which shows that a failure does not stop the
    // tables after it.
    const TCliResult r = Run({"info", Path("missing.db"), Fixture("long.db"), Path("short.db")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Tablo:               " + Fixture("long.db") + "\n"), std::string::npos);
    EXPECT_EQ(r.out.find("missing"), std::string::npos);
    // rfind with position 0 can only match at the start, so this tests that stderr begins with the
    // message. The line break and two spaces show that an indented line follows it.
    EXPECT_EQ(r.err.rfind("dorvek-cli: Paradox dosyası açılamadı: " + Path("missing.db") + "\n  ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("dorvek-cli: Paradox dosyası açılamadı: " + Path("short.db") + "\n  "), std::string::npos);
}

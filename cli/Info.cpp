#include "Info.h"

#include "ExitStatus.h"
#include "Sources.h"
#include "StandardStreams.h"
#include "engine/BlobFile.h"
#include "engine/ByteSource.h"
#include "engine/CodePage.h"
#include "engine/DataSet.h"
#include "engine/FieldTypes.h"
#include "engine/ParadoxReader.h"
#include "engine/TableCodePage.h"
#include "engine/Utf8.h"
#include "export/DisplayName.h"
#include "export/JsonText.h"
#include "export/PaddedLayout.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dorvek::cli {

namespace {

struct TFieldInfo {
    std::string Name; // UTF-8
    char Type;
    std::string_view TypeName;
    int Size;
    bool Padded;
};

// One table as its header describes it; texts in UTF-8.
struct TTableInfo {
    std::string File;
    int VersionByte;
    bool Indexed;
    int BlockSize;
    std::uint32_t Records;
    int CodePage;
    TCodePageSource Source;
    // What the csv layout reads the text in: another code page only for a
    // table that records none.
    int CsvCodePage;
    TCodePageDetection Detection;
    std::optional<std::string> LanguageDriver;
    bool Encrypted;
    int PrimaryKeyFields;
    std::vector<TFieldInfo> Fields;
};

// Where a code page came from, in words for people (the JSON value is
// CodePageSourceName's).
struct TSourceName {
    TCodePageSource Source;
    const char* Text;
};
constexpr TSourceName kSourceNames[] = {
    {TCodePageSource::Header, "başlıktan"},
    {TCodePageSource::LanguageDriver, "dil sürücüsünden"},
    {TCodePageSource::SortOrder, "sıralama baytından"},
    {TCodePageSource::Locale, "başlıkta yok, yerel ayardan"},
    {TCodePageSource::Option, "--code-page seçeneğinden"},
    {TCodePageSource::Detection, "metinden algılandı"},
};

const TSourceName& NameOf(TCodePageSource source) {
    for (const TSourceName& name : kSourceNames)
        if (name.Source == source) return name;
    return kSourceNames[0];
}

// Reads the header, and a sample of the text for its code page: of a
// protected table, whose blocks are not decrypted, only the names.
// csvOemCodePage: what the csv layout reads a table that records none in.
TTableInfo Describe(const std::string& path, const TCodePageOptions& codePages, int csvOemCodePage) {
    TParadoxReader reader(std::make_unique<TFileSource>(path), path, codePages);
    TLazyBlobFile blobs(path, 0);
    const TCodePageDetection detection =
        DetectTableCodePage(reader, &blobs, codePages.SourceCodePage == kCodePageAuto);
    const int codePage = reader.CodePage();
    auto utf8 = [codePage](const std::string& text) { return ConvertCodePage(text, codePage, kCodePageUtf8); };
    TTableInfo info{path,
                    reader.Version(),
                    reader.FileType() == 0,
                    reader.BlockSize(),
                    reader.HeaderRecordCount(),
                    codePage,
                    reader.CodePageSource(),
                    reader.CodePageSource() == TCodePageSource::Locale ? csvOemCodePage : codePage,
                    detection,
                    std::nullopt,
                    reader.KeyWord() != 0,
                    reader.PrimaryKeyFields(),
                    {}};
    if (!reader.SortOrderName().empty()) info.LanguageDriver = utf8(reader.SortOrderName());
    for (const TParadoxField& field : reader.Fields()) {
        // The reader has checked every type code; a text column of length 0 gets no field at all.
        const TFieldTypeInfo& type = *FindFieldType(field.code);
        info.Fields.push_back({utf8(field.name), type.Letter, type.Name, field.size,
                               field.width != 0 && IsExportable(type.DataType)});
    }
    return info;
}

// --- The text for people ---------------------------------------------------

// Characters, not bytes, make the columns line up.
std::size_t Width(std::string_view utf8) {
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void AppendPadded(std::string& out, std::string_view text, std::size_t width, bool right = false) {
    const std::string spaces(width > Width(text) ? width - Width(text) : 0, ' ');
    if (right) out += spaces;
    out += text;
    if (!right) out += spaces;
}

// "1254 CP1254".
std::string CodePageText(int codePage) {
    const char* charset = CodePageCharset(codePage);
    return std::to_string(codePage) + (charset ? std::string(" ") + charset : "");
}

// The detected code page and the confidence, or why there is none.
std::string DetectedText(const TCodePageDetection& d) {
    const TCodePageGuess& guess = d.Guess;
    std::string text;
    if (guess.HighBytes == 0) text = "belirsiz (metinde ASCII dışında karakter yok)";
    else if (!guess.Sure()) text = "belirsiz (güven %" + std::to_string(guess.Confidence) + ")";
    else text = CodePageText(guess.CodePage) + " (güven %" + std::to_string(guess.Confidence) + ")";
    if (d.NamesOnly) text += "; parola korumalı: yalnızca alan adlarına bakıldı";
    return text;
}

std::string HumanText(const TTableInfo& t) {
    std::string codePage = CodePageText(t.CodePage) + " (" + NameOf(t.Source).Text + ")";
    if (t.CsvCodePage != t.CodePage) codePage += "; --format csv ile " + CodePageText(t.CsvCodePage);
    const std::pair<std::string, std::string> lines[] = {
        {"Tablo", DisplayName(t.File)},
        {"Düzey", std::string(TableLevel(t.VersionByte)) + " (sürüm baytı " + std::to_string(t.VersionByte) + ")"},
        {"Dizinli", t.Indexed ? "evet (birincil dizini var)" : "hayır"},
        {"Blok boyu", std::to_string(t.BlockSize) + " bayt"},
        {"Kayıt sayısı", std::to_string(t.Records) + " (başlığa göre)"},
        {"Kod sayfası", codePage},
        {"Metinden algılanan", DetectedText(t.Detection)},
        {"Dil sürücüsü", t.LanguageDriver ? DisplayName(*t.LanguageDriver) : "yok"},
        {"Parola korumalı", t.Encrypted ? "evet" : "hayır"},
        {"Anahtar alan sayısı", std::to_string(t.PrimaryKeyFields)},
        {"Alan sayısı", std::to_string(t.Fields.size())},
    };
    std::size_t labelWidth = 0;
    for (const auto& [label, value] : lines) labelWidth = std::max(labelWidth, Width(label) + 1);
    std::string out;
    for (const auto& [label, value] : lines) {
        AppendPadded(out, label + ":", labelWidth + 1);
        out += value + "\n";
    }

    // The field list: number, name, type letter, type name, size, and whether the padded layout writes it.
    const std::string heads[] = {"#", "Ad", "Tür", "Tür adı", "Boy", "Sütun"};
    std::vector<std::array<std::string, 6>> rows;
    for (std::size_t i = 0; i < t.Fields.size(); ++i) {
        const TFieldInfo& f = t.Fields[i];
        rows.push_back({std::to_string(i + 1), DisplayName(f.Name), std::string(1, f.Type), std::string(f.TypeName),
                        std::to_string(f.Size), f.Padded ? "var" : "yok"});
    }
    std::size_t widths[6];
    for (std::size_t c = 0; c < 6; ++c) {
        widths[c] = Width(heads[c]);
        for (const auto& row : rows) widths[c] = std::max(widths[c], Width(row[c]));
    }
    // Numbers stand to the right.
    const bool right[6] = {true, false, false, false, true, false};
    auto appendRow = [&](const std::string* cells) {
        std::string line = "  ";
        for (std::size_t c = 0; c < 6; ++c) {
            if (c > 0) line += "  ";
            AppendPadded(line, cells[c], c == 5 ? 0 : widths[c], right[c]);
        }
        out += line + "\n";
    };
    appendRow(heads);
    for (const auto& row : rows) appendRow(row.data());
    return out;
}

// --- JSON --------------------------------------------------------------------

// Whether JsonString gives text back byte for byte: UTF-8 throughout.
bool IsUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();)
        if (!NextUtf8(text, i)) return false;
    return true;
}

std::string HexBytes(std::string_view bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        out += kDigits[static_cast<unsigned char>(c) >> 4];
        out += kDigits[static_cast<unsigned char>(c) & 0x0F];
    }
    return out;
}

std::string JsonText(const TTableInfo& t, const std::string& indent) {
    const std::string in = indent + "  ";
    auto boolean = [](bool b) { return b ? "true" : "false"; };
    std::string out = indent + "{\n";
    out += in + "\"file\": " + JsonString(t.File) + ",\n";
    // A name that is no UTF-8 cannot be given back by "file": its bytes can.
    if (!IsUtf8(t.File)) out += in + "\"file_hex\": \"" + HexBytes(t.File) + "\",\n";
    out += in + "\"level\": \"" + TableLevel(t.VersionByte) + "\",\n";
    out += in + "\"version_byte\": " + std::to_string(t.VersionByte) + ",\n";
    out += in + "\"indexed\": " + boolean(t.Indexed) + ",\n";
    out += in + "\"block_size\": " + std::to_string(t.BlockSize) + ",\n";
    out += in + "\"records\": " + std::to_string(t.Records) + ",\n";
    out += in + "\"code_page\": " + std::to_string(t.CodePage) + ",\n";
    out += in + "\"code_page_source\": \"" + CodePageSourceName(t.Source) + "\",\n";
    out += in + "\"csv_code_page\": " + std::to_string(t.CsvCodePage) + ",\n";
    const TCodePageGuess& guess = t.Detection.Guess;
    out += in + "\"detected_code_page\": " + (guess.Sure() ? std::to_string(guess.CodePage) : "null") + ",\n";
    out += in + "\"detected_confidence\": " + std::to_string(guess.Confidence) + ",\n";
    out += in + "\"language_driver\": " + (t.LanguageDriver ? JsonString(*t.LanguageDriver) : "null") + ",\n";
    out += in + "\"encrypted\": " + boolean(t.Encrypted) + ",\n";
    out += in + "\"primary_key_fields\": " + std::to_string(t.PrimaryKeyFields) + ",\n";
    out += in + "\"fields\": [\n";
    for (std::size_t i = 0; i < t.Fields.size(); ++i) {
        const TFieldInfo& f = t.Fields[i];
        out += in + "  {\"name\": " + JsonString(f.Name) + ", \"type\": " + JsonString(std::string(1, f.Type)) +
               ", \"type_name\": " + JsonString(f.TypeName) + ", \"size\": " + std::to_string(f.Size) +
               ", \"padded\": " + boolean(f.Padded) + "}" + (i + 1 < t.Fields.size() ? ",\n" : "\n");
    }
    out += in + "]\n" + indent + "}";
    return out;
}

} // namespace

int RunInfo(const TOptions& options) {
    const TSourceList sources = ListTables(options.Sources, options.Recursive);
    bool complete = ReportListing(sources);
    TCodePageOptions codePages;
    codePages.SourceCodePage = options.CodePage;
    codePages = WithLocaleDefaults(codePages);
    // The csv layout's own rule for tables that record no code page.
    TOpenOptions csvOpen;
    FindOutputFormat("csv")->PrepareOpen(TFormatOptions{}, csvOpen);

    // A list stands for a list even when it holds one table or none.
    const bool array = options.Json && (sources.Tables.size() > 1 || sources.HasFolder);
    if (array) PutStandardOutput("[");
    std::size_t described = 0;
    for (const TSourceTable& table : sources.Tables) {
        std::string text;
        try {
            const TTableInfo info = Describe(table.Path, codePages, csvOpen.LocaleOemCodePage);
            if (!options.Json)
                text = (described > 0 ? "\n" : "") + HumanText(info);
            else if (array)
                text = (described > 0 ? ",\n" : "\n") + JsonText(info, "  ");
            else
                text = JsonText(info, "") + "\n";
        } catch (const std::exception& e) {
            std::fprintf(stderr, "dorvek-cli: Paradox dosyası açılamadı: %s\n  %s\n", DisplayName(table.Path).c_str(),
                         DisplayName(e.what()).c_str());
            complete = false;
            continue;
        }
        PutStandardOutput(text.c_str());
        ++described;
    }
    if (array) PutStandardOutput(described > 0 ? "\n]\n" : "]\n");
    return complete ? kExitOk : kExitFailed;
}

} // namespace dorvek::cli

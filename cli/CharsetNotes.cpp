#include "CharsetNotes.h"

#include "engine/ParadoxReader.h"
#include "engine/Table.h"
#include "export/PaddedLayout.h"

namespace dorvek::cli {

namespace {

struct TCodePageTitle {
    int CodePage;
    const char* Title;
};

constexpr TCodePageTitle kTitles[] = {
    {437, "DOS ABD"},
    {737, "DOS Yunanca"},
    {775, "DOS Baltık"},
    {850, "DOS Batı Avrupa"},
    {852, "DOS Orta Avrupa"},
    {857, "DOS Türkçe"},
    {862, "DOS İbranice"},
    {864, "DOS Arapça"},
    {866, "DOS Kiril"},
    {874, "Tayca"},
    {1250, "Windows Orta Avrupa"},
    {1251, "Windows Kiril"},
    {1252, "Windows Batı Avrupa"},
    {1253, "Windows Yunanca"},
    {1254, "Windows Türkçe"},
    {1255, "Windows İbranice"},
    {1256, "Windows Arapça"},
    {1257, "Windows Baltık"},
    {1258, "Windows Vietnamca"},
};

std::string Confidence(const TCodePageGuess& guess) { return "güven %" + std::to_string(guess.Confidence); }

// "1252 (Windows Batı Avrupa, başlıktan)": the code page the table gives and from where.
std::string TablesOwn(const TCodePageDetection& detection, bool csv) {
    std::string shown = ShownCodePage(detection.TableCodePage);
    const std::string words = CodePageSourceWords(detection.TableSource, csv);
    if (shown.back() == ')') return shown.substr(0, shown.size() - 1) + ", " + words + ")";
    return shown + " (" + words + ")";
}

} // namespace

std::string ShownCodePage(int codePage) {
    for (const TCodePageTitle& t : kTitles)
        if (t.CodePage == codePage) return std::to_string(codePage) + " (" + t.Title + ")";
    return std::to_string(codePage);
}

std::string CodePageSourceWords(TCodePageSource source, bool csv) {
    switch (source) {
    case TCodePageSource::Header: return "başlıktan";
    case TCodePageSource::LanguageDriver: return "dil sürücüsünden";
    case TCodePageSource::SortOrder: return "sıralama baytından";
    case TCodePageSource::Locale: return csv ? "başlıkta yok, csv düzeninin her makinede aynı varsayılanı"
                                             : "başlıkta yok, yerel ayardan";
    case TCodePageSource::Option: return "--code-page seçeneğinden";
    case TCodePageSource::Detection: return "metinden algılandı";
    }
    return {};
}

std::string LostCharactersWarning(const std::string& shownSource, int targetCodePage,
                                  const TConversionCounts& lost) {
    if (!lost.Any()) return {};
    std::string text = "Uyarı: " + shownSource + ": ";
    if (lost.Undefined != 0)
        text += "tablonun kod sayfasında tanımsız " + std::to_string(lost.Undefined) + " bayt";
    if (lost.Undefined != 0 && lost.Unmappable != 0) text += " ve ";
    if (lost.Unmappable != 0)
        text += ShownCodePage(targetCodePage) + " kod sayfasında bulunmayan " + std::to_string(lost.Unmappable) +
                " karakter";
    return text + " yerine \"?\" yazıldı.";
}

std::string CodePageMismatchWarning(const std::string& shownSource, const TCodePageDetection& detection, bool csv) {
    if (!detection.Disagrees()) return {};
    const int guess = detection.Guess.CodePage;
    return "Uyarı: " + shownSource + ": metin " + ShownCodePage(guess) + " kod sayfasında görünüyor (" +
           Confidence(detection.Guess) + "), ama " + TablesOwn(detection, csv) + " ile okundu. Öyle okumak için: " +
           "--code-page " + std::to_string(guess) + " ya da --code-page auto.";
}

std::string AutoCodePageNote(const std::string& shownSource, const TCodePageDetection& detection, bool csv) {
    const TCodePageGuess& guess = detection.Guess;
    if (detection.Disagrees())
        return shownSource + ": metin " + ShownCodePage(guess.CodePage) + " kod sayfasıyla okundu (metinden " +
               "algılandı, " + Confidence(guess) + "); tablonun kendi kod sayfası " + TablesOwn(detection, csv) + ".";
    if (guess.Sure()) return {};
    const std::string own = TablesOwn(detection, csv);
    if (guess.HighBytes == 0)
        return shownSource + ": metinde ASCII dışında karakter yok; tablonun kendi kod sayfası " + own +
               " kullanıldı.";
    std::string why = Confidence(guess);
    if (detection.NamesOnly) why += ", yalnızca alan adlarına bakıldı";
    return "Uyarı: " + shownSource + ": metnin kod sayfası bulunamadı (" + why + "); tablonun kendi kod sayfası " +
           own + " kullanıldı.";
}

void TCharsetNotes::Prepare(TOpenOptions& open) const { open.DetectCodePage = options_.CodePage == 0; }

void TCharsetNotes::Begin(const TTable& table) {
    atOpen_ = table.ConversionCounts();
    columns_ = {};
    const TParadoxReader* reader = table.Reader();
    if (options_.Format != TOutputFormat::Padded || !reader || table.AnsiCodePage() == 0) return;
    // The names are converted once, all of them, as the table opens; the
    // header line holds those of the columns alone.
    TCodePageConverter converter(reader->CodePage(), table.AnsiCodePage());
    int index = 0;
    for (const TParadoxField& column : reader->Fields()) {
        if (column.width == 0) continue; // it has no field
        if (IsExportable(table.Fields(index++)->DataType())) converter.Convert(column.name);
    }
    columns_ = converter.Counts();
}

std::vector<std::string> TCharsetNotes::Lines(const TTable& table, const std::string& shownSource) const {
    std::vector<std::string> lines;
    const bool csv = options_.Format == TOutputFormat::Csv;
    if (!csv) {
        // What the run converted, and the names it wrote.
        const TConversionCounts all = table.ConversionCounts();
        TConversionCounts lost;
        lost.Undefined = all.Undefined - atOpen_.Undefined + columns_.Undefined;
        lost.Unmappable = all.Unmappable - atOpen_.Unmappable + columns_.Unmappable;
        if (std::string line = LostCharactersWarning(shownSource, table.AnsiCodePage(), lost); !line.empty())
            lines.push_back(std::move(line));
    }
    if (const auto& detection = table.CodePageDetection()) {
        std::string line = options_.CodePage == kCodePageAuto ? AutoCodePageNote(shownSource, *detection, csv)
                                                              : CodePageMismatchWarning(shownSource, *detection, csv);
        if (!line.empty()) lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace dorvek::cli

#include "CharsetNotes.h"

#include "engine/ByteSource.h"
#include "engine/Exceptions.h"
#include "engine/FieldTypes.h"
#include "engine/ParadoxReader.h"
#include "export/PaddedLayout.h"

#include <algorithm>
#include <memory>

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
std::string TablesOwn(const TCodePageDetection& detection, bool fixed) {
    std::string shown = ShownCodePage(detection.TableCodePage);
    const std::string words = CodePageSourceWords(detection.TableSource, fixed);
    if (shown.back() == ')') return shown.substr(0, shown.size() - 1) + ", " + words + ")";
    return shown + " (" + words + ")";
}

} // namespace

std::string ShownCodePage(int codePage) {
    for (const TCodePageTitle& t : kTitles)
        if (t.CodePage == codePage) return std::to_string(codePage) + " (" + t.Title + ")";
    return std::to_string(codePage);
}

std::string CodePageSourceWords(TCodePageSource source, bool fixed) {
    switch (source) {
    case TCodePageSource::Header: return "başlıktan";
    case TCodePageSource::LanguageDriver: return "dil sürücüsünden";
    case TCodePageSource::SortOrder: return "sıralama baytından";
    case TCodePageSource::Locale: return fixed ? "başlıkta yok, biçimin her makinede aynı varsayılanı"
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

std::string CodePageMismatchWarning(const std::string& shownSource, const TCodePageDetection& detection, bool fixed) {
    if (!detection.Disagrees()) return {};
    const int guess = detection.Guess.CodePage;
    return "Uyarı: " + shownSource + ": metin " + ShownCodePage(guess) + " kod sayfasında görünüyor (" +
           Confidence(detection.Guess) + "), ama " + TablesOwn(detection, fixed) + " ile okundu. Öyle okumak için: " +
           "--code-page " + std::to_string(guess) + " ya da --code-page auto.";
}

std::string AutoCodePageNote(const std::string& shownSource, const TCodePageDetection& detection, bool fixed) {
    const TCodePageGuess& guess = detection.Guess;
    if (detection.Disagrees())
        return shownSource + ": metin " + ShownCodePage(guess.CodePage) + " kod sayfasıyla okundu (metinden " +
               "algılandı, " + Confidence(guess) + "); tablonun kendi kod sayfası " + TablesOwn(detection, fixed) + ".";
    if (guess.Sure()) return {};
    const std::string own = TablesOwn(detection, fixed);
    if (guess.HighBytes == 0)
        return shownSource + ": metinde ASCII dışında karakter yok; tablonun kendi kod sayfası " + own +
               " kullanıldı.";
    std::string why = Confidence(guess);
    if (detection.NamesOnly) why += ", yalnızca alan adlarına bakıldı";
    return "Uyarı: " + shownSource + ": metnin kod sayfası bulunamadı (" + why + "); tablonun kendi kod sayfası " +
           own + " kullanıldı.";
}

void TCharsetNotes::Prepare(TOpenOptions& open) const { open.DetectCodePage = options_.CodePage == 0; }

namespace {

// What the names of the fields lost as the table opened, and what those of
// the padded layout's columns lost: the header read again, its names
// converted as the table converts them. Nothing when it cannot be read.
void NameLosses(const std::string& path, const TOpenOptions& open, const std::optional<TCodePageDetection>& detection,
                TConversionCounts& all, TConversionCounts& columns) {
    try {
        const TCodePageOptions codePages = WithLocaleDefaults(open);
        TParadoxReader reader(std::make_unique<TFileSource>(path), path, codePages);
        if (detection && open.SourceCodePage == kCodePageAuto && detection->Disagrees())
            reader.UseCodePage(detection->Guess.CodePage, TCodePageSource::Detection);
        TCodePageConverter every(reader.CodePage(), codePages.TargetCodePage);
        TCodePageConverter written(reader.CodePage(), codePages.TargetCodePage);
        for (const TParadoxField& field : reader.Fields()) {
            if (field.width == 0) continue; // it has no field
            every.Convert(field.name);
            if (IsExportable(FindFieldType(field.code)->DataType)) written.Convert(field.name);
        }
        all = every.Counts();
        columns = written.Counts();
    } catch (const Exception&) {
    }
}

} // namespace

std::vector<std::string> TCharsetNotes::Lines(const std::string& path, const TOpenOptions& open,
                                              const TConversionCounts& counts,
                                              const std::optional<TCodePageDetection>& detection,
                                              const std::string& shownSource) const {
    std::vector<std::string> lines;
    if (options_.Format == &PaddedFormat()) {
        // What the run converted, with the names its header line holds.
        TConversionCounts all, columns;
        NameLosses(path, open, detection, all, columns);
        TConversionCounts lost;
        lost.Undefined = counts.Undefined - std::min(counts.Undefined, all.Undefined) + columns.Undefined;
        lost.Unmappable = counts.Unmappable - std::min(counts.Unmappable, all.Unmappable) + columns.Unmappable;
        if (std::string line = LostCharactersWarning(shownSource, WithLocaleDefaults(open).TargetCodePage, lost);
            !line.empty())
            lines.push_back(std::move(line));
    }
    if (detection) {
        // A format that fixes the code page of tables that record none.
        const bool fixed = open.LocaleOemCodePage != 0;
        std::string line = options_.CodePage == kCodePageAuto ? AutoCodePageNote(shownSource, *detection, fixed)
                                                              : CodePageMismatchWarning(shownSource, *detection, fixed);
        if (!line.empty()) lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace dorvek::cli

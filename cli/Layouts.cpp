#include "Layouts.h"

#include "engine/CodePage.h"
#include "export/AtomicTarget.h"
#include "export/CsvLayout.h"
#include "export/PaddedLayout.h"
#include "export/TargetFile.h"

namespace dorvek::cli {

namespace {

// The DOS code page of the C locale, for tables that record none.
constexpr int kFixedOemCodePage = 437;

bool Csv(const TOptions& options) { return options.Format == TOutputFormat::Csv; }

// What stands for an undefined byte in the encoding: the replacement
// character where the encoding has it.
std::string ReplacementCharacter(const std::string& encoding) {
    return TCodePageConverter(kCodePageUtf8, encoding).Convert("\xEF\xBF\xBD") == "?" ? "\"?\"" : "U+FFFD";
}

} // namespace

std::unique_ptr<TLineLayout> MakeLayout(const TOptions& options, const TFormatSettings& settings) {
    if (Csv(options)) return std::make_unique<TCsvLayout>(options.Csv);
    return std::make_unique<TPaddedLayout>(settings);
}

void ApplyOutputEncoding(const TOptions& options, TOpenOptions& open) {
    if (!Csv(options)) return;
    open.TargetCharset = options.Csv.Encoding;
    open.LocaleOemCodePage = kFixedOemCodePage;
}

std::string TargetExtension(const TOptions& options) { return Csv(options) ? ".csv" : ".Csv"; }

std::string TargetWithExtension(const TOptions& options, const std::string& target) {
    // The export run's own rule says whether it has one; a device or a FIFO keeps its name.
    if (target == "-" || TargetFileName(target) == target || IsWrittenInPlace(target)) return target;
    return target + TargetExtension(options);
}

std::string ReplacementWarning(const TLineLayout& layout, const std::string& shownSource) {
    const auto* csv = dynamic_cast<const TCsvLayout*>(&layout);
    if (csv == nullptr) return {};
    const TConversionCounts counts = csv->Replacements();
    if (!counts.Any()) return {};
    const std::string& encoding = csv->Options().Encoding;
    std::string text = "Uyarı: " + shownSource + ": ";
    if (counts.Undefined != 0)
        text += "tablonun kod sayfasında tanımsız " + std::to_string(counts.Undefined) + " bayt yerine " +
                ReplacementCharacter(encoding) + " yazıldı";
    if (counts.Undefined != 0 && counts.Unmappable != 0) text += "; ";
    if (counts.Unmappable != 0)
        text += encoding + " kodlamasında bulunmayan " + std::to_string(counts.Unmappable) +
                " karakter yerine \"?\" yazıldı";
    return text + ".";
}

} // namespace dorvek::cli

#include "SalvageReport.h"

#include "engine/Exceptions.h"
#include "export/DisplayName.h"

#include <cstdio>

namespace dorvek::cli {

namespace {

std::string N(std::uint64_t n) { return std::to_string(n); }

std::string LossLine(const TSalvageLoss& loss) {
    const std::string block = "blok " + N(loss.Block);
    // Where the chain broke: after a block, or at the header's link to the first one.
    const std::string broke = loss.Block ? "zincir " + block + " sonrasında koptu: sonraki blok numarası "
                                         : "zincir başta koptu: ilk blok numarası ";
    std::string line;
    switch (loss.Kind) {
    case TLossKind::InvalidOffset:
        line = block + " atlandı: son kaydın konumu (" + std::to_string(loss.Offset) + ") geçersiz";
        break;
    case TLossKind::BlockCutOff: line = block + " atlandı: blok dosyanın sonunda kesik"; break;
    case TLossKind::RecordsCutOff:
        line = block + ": son " + N(loss.Count) + " kayıt dosyanın sonunda kesik, atlandı";
        break;
    case TLossKind::LinkOutOfRange:
        if (loss.Block == 0 && loss.Link == 0)
            line = "zincir başta koptu: başlık kayıt sayıyor ama ilk bloğu göstermiyor";
        else
            line = broke + N(loss.Link) + ", dosyada ise " + N(loss.Expected) + " blok var";
        break;
    case TLossKind::LinkLoop: line = broke + N(loss.Link) + ", o blok zaten okundu (döngü)"; break;
    case TLossKind::ChainEnded:
        line = "zincir " + N(loss.Count) + " blokta bitti (son " + block + "), başlık " + N(loss.Expected) +
               " kullanılan blok sayıyor";
        break;
    case TLossKind::HeaderZeroed:
        line = loss.Count > 1 ? "blok " + N(loss.Block) + "-" + N(loss.Block + loss.Count - 1) + " atlandı (" +
                                    N(loss.Count) + " blok): başlıkları sıfırlarla dolu"
                              : block + " atlandı: başlığı sıfırlarla dolu";
        break;
    case TLossKind::BackLink:
        line = (loss.Expected ? "zincir blok " + N(loss.Expected) + " sonrasında koptu: sonraki blok numarası "
                              : std::string("zincir başta koptu: ilk blok numarası ")) +
               N(loss.Block) + ", o bloğun geri bağı ise " + N(loss.Link);
        break;
    case TLossKind::StrayBlock:
        line = loss.Link ? block + " atlandı: geri bağı (" + N(loss.Link) + ") geçersiz"
                         : block + " atlandı: geri bağı yok, ama tablonun ilk bloğu değil";
        break;
    case TLossKind::ValueUnreadable:
        line = "kayıt " + N(loss.Record) + ", alan " + loss.Field + ": değer okunamadı, boş yazıldı (" + loss.What +
               ")";
        break;
    }
    if (loss.BreaksChain) line += "; kalan bloklar dosyadaki sırayla okundu";
    return line;
}

} // namespace

std::vector<std::string> SalvageReportLines(const TSalvageReport& report) {
    std::vector<std::string> lines;
    if (!report.Damaged()) return lines;
    for (const TSalvageLoss& loss : report.Losses) lines.push_back(LossLine(loss));
    lines.push_back(N(report.RecordsRead) + " kayıt yazıldı, başlık " + N(report.HeaderRecordCount) +
                    " kayıt sayıyor, " + N(report.BlocksSkipped()) + " blok atlandı.");
    return lines;
}

bool PrintSalvageReport(const std::string& shownSource, const std::string& shownTarget,
                        const TSalvageReport& report) {
    const std::vector<std::string> lines = SalvageReportLines(report);
    if (lines.empty()) return false;
    std::fprintf(stderr, "dorvek-cli: Hasarlı tablo kurtarıldı: %s -> %s\n", shownSource.c_str(), shownTarget.c_str());
    for (const std::string& line : lines) std::fprintf(stderr, "  %s\n", DisplayName(line).c_str());
    return true;
}

std::string SalvageHint(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const EDamagedTable&) {
        return "Okunabilen kayıtları yazmak için --salvage ile yeniden çalıştırın.";
    } catch (const EValueUnreadable&) {
        return "Okunabilen kayıtları, okunamayan değerler boş olarak, --salvage ile yazabilirsiniz.";
    } catch (...) {
        return {};
    }
}

void PrintSalvageHint(std::exception_ptr error) {
    if (const std::string hint = SalvageHint(error); !hint.empty()) std::fprintf(stderr, "  %s\n", hint.c_str());
}

} // namespace dorvek::cli

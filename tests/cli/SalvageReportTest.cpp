// The Turkish lines of dorvek-cli --salvage, one for each kind of loss, and
// its summary.

#include "cli/SalvageReport.h"
#include "engine/Exceptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using dorvek::TLossKind;
using dorvek::TSalvageLoss;
using dorvek::TSalvageReport;
using dorvek::cli::SalvageReportLines;

namespace {

TSalvageLoss Loss(TLossKind kind, std::uint32_t block, bool breaks = false) {
    TSalvageLoss l;
    l.Kind = kind;
    l.Block = block;
    l.BreaksChain = breaks;
    return l;
}

} // namespace

TEST(SalvageReport, ALineForEachLossThenTheSummary) {
    TSalvageReport r;
    r.HeaderRecordCount = 135;
    r.RecordsRead = 97;
    r.Losses.push_back(Loss(TLossKind::InvalidOffset, 2));
    r.Losses.back().Offset = 1961;
    r.Losses.push_back(Loss(TLossKind::InvalidOffset, 7));
    r.Losses.back().Offset = -3;
    r.Losses.push_back(Loss(TLossKind::LinkOutOfRange, 3, true));
    r.Losses.back().Link = 99;
    r.Losses.back().Expected = 4;
    r.Losses.push_back(Loss(TLossKind::LinkOutOfRange, 0, true));
    r.Losses.back().Link = 77;
    r.Losses.back().Expected = 4;
    r.Losses.push_back(Loss(TLossKind::LinkOutOfRange, 0, true));
    r.Losses.push_back(Loss(TLossKind::LinkLoop, 3, true));
    r.Losses.back().Link = 2;
    r.Losses.push_back(Loss(TLossKind::ChainEnded, 5, true));
    r.Losses.back().Count = 3;
    r.Losses.back().Expected = 5;
    r.Losses.push_back(Loss(TLossKind::BlockCutOff, 5, true));
    r.Losses.push_back(Loss(TLossKind::BlockCutOff, 6));
    r.Losses.push_back(Loss(TLossKind::RecordsCutOff, 4));
    r.Losses.back().Count = 2;
    r.AddValueLoss(12, "Notlar", "the .MB file holds no block at offset 8192");
    const std::vector<std::string> expected = {
        "blok 2 atlandı: son kaydın konumu (1961) geçersiz",
        "blok 7 atlandı: son kaydın konumu (-3) geçersiz",
        "zincir blok 3 sonrasında koptu: sonraki blok numarası 99, dosyada ise 4 blok var; kalan bloklar "
        "dosyadaki sırayla okundu",
        "zincir başta koptu: ilk blok numarası 77, dosyada ise 4 blok var; kalan bloklar dosyadaki sırayla okundu",
        "zincir başta koptu: başlık kayıt sayıyor ama ilk bloğu göstermiyor; kalan bloklar dosyadaki sırayla okundu",
        "zincir blok 3 sonrasında koptu: sonraki blok numarası 2, o blok zaten okundu (döngü); kalan bloklar "
        "dosyadaki sırayla okundu",
        "zincir 3 blokta bitti (son blok 5), başlık 5 kullanılan blok sayıyor; kalan bloklar dosyadaki sırayla okundu",
        "blok 5 atlandı: blok dosyanın sonunda kesik; kalan bloklar dosyadaki sırayla okundu",
        "blok 6 atlandı: blok dosyanın sonunda kesik",
        "blok 4: son 2 kayıt dosyanın sonunda kesik, atlandı",
        "kayıt 12, alan Notlar: değer okunamadı, boş yazıldı (the .MB file holds no block at offset 8192)",
        "97 kayıt yazıldı, başlık 135 kayıt sayıyor, 4 blok atlandı.",
    };
    EXPECT_EQ(SalvageReportLines(r), expected);
}

TEST(SalvageReport, ASoundTableHasNoLinesAndACountThatDisagreesHasTheSummary) {
    TSalvageReport r;
    r.HeaderRecordCount = 20;
    r.RecordsRead = 20;
    EXPECT_TRUE(SalvageReportLines(r).empty());
    r.HeaderRecordCount = 25;
    EXPECT_EQ(SalvageReportLines(r),
              std::vector<std::string>{"20 kayıt yazıldı, başlık 25 kayıt sayıyor, 0 blok atlandı."});
}

TEST(SalvageReport, BlocksWhoseHeadersContradictTheChain) {
    TSalvageReport r;
    r.HeaderRecordCount = 551;
    r.RecordsRead = 536;
    r.Losses.push_back(Loss(TLossKind::HeaderZeroed, 10, true));
    r.Losses.back().Count = 1;
    r.Losses.push_back(Loss(TLossKind::HeaderZeroed, 39));
    r.Losses.back().Count = 65497;
    r.Losses.push_back(Loss(TLossKind::BackLink, 4, true));
    r.Losses.back().Link = 3;
    r.Losses.back().Expected = 1;
    r.Losses.push_back(Loss(TLossKind::BackLink, 1, true));
    r.Losses.back().Link = 2;
    r.Losses.push_back(Loss(TLossKind::StrayBlock, 12));
    r.Losses.push_back(Loss(TLossKind::StrayBlock, 13));
    r.Losses.back().Link = 13;
    const std::vector<std::string> expected = {
        "blok 10 atlandı: başlığı sıfırlarla dolu; kalan bloklar dosyadaki sırayla okundu",
        "blok 39-65535 atlandı (65497 blok): başlıkları sıfırlarla dolu",
        "zincir blok 1 sonrasında koptu: sonraki blok numarası 4, o bloğun geri bağı ise 3; kalan bloklar "
        "dosyadaki sırayla okundu",
        "zincir başta koptu: ilk blok numarası 1, o bloğun geri bağı ise 2; kalan bloklar dosyadaki sırayla okundu",
        "blok 12 atlandı: geri bağı yok, ama tablonun ilk bloğu değil",
        "blok 13 atlandı: geri bağı (13) geçersiz",
        "536 kayıt yazıldı, başlık 551 kayıt sayıyor, 65500 blok atlandı.",
    };
    EXPECT_EQ(SalvageReportLines(r), expected);
}

TEST(SalvageReport, OnlyDamageInTheTableNamesSalvage) {
    using dorvek::cli::SalvageHint;
    EXPECT_EQ(SalvageHint(std::make_exception_ptr(dorvek::EDamagedTable("Table 't.db': block 2 ...", 2, 5, "..."))),
              "Okunabilen kayıtları yazmak için --salvage ile yeniden çalıştırın.");
    EXPECT_EQ(SalvageHint(std::make_exception_ptr(dorvek::EDatabaseError("Cannot open table 't.db'"))), "");
    EXPECT_EQ(SalvageHint(std::make_exception_ptr(dorvek::EInOutError("I/O error 28", 28))), "");
}

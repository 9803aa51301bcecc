#include "engine/Exceptions.h"
#include "export/ExportFailure.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace dorvek;

// Each kind of failure names its own file: the table when it would not open,
// the output file (as the run named it) when that could not be made or is the
// table, the table's file when the target is one.
TEST(ExportFailure, QuietFailuresNameTheirFileAndKeepTheMessageWhole) {
    struct Case {
        TExportFailure failure;
        const char* headline;
        const char* detail;
    };
    const Case cases[] = {
        {{TExportFailure::TableNotOpened, "", "Cannot open table 'a.db'"},
         "Paradox dosyası açılamadı: /veri/a.db", "Cannot open table 'a.db'"},
        {{TExportFailure::TableNotOpened, "/ignored/x.Csv", "Dosya adı yok."},
         "Paradox dosyası açılamadı: /veri/a.db", "Dosya adı yok."},
        {{TExportFailure::FileNotCreated, "/salt/liste.Csv", "File access denied"},
         "Yeni dosya oluşturulamadı: /salt/liste.Csv", "File access denied"},
        // A message of several lines, in another character set, stays as it is.
        {{TExportFailure::FileNotCreated, "/t\xFDr/l", "I/O error 28\nline two"},
         "Yeni dosya oluşturulamadı: /t\xFDr/l", "I/O error 28\nline two"},
        // A refused target: the target, or the table's file it is; nothing more to tell.
        {{TExportFailure::TargetIsTable, "/veri/b", ""}, "Hedef dosya kaynak tablonun kendisi: /veri/b", ""},
        {{TExportFailure::TargetIsTableFile, "/veri/A.MB", ""},
         "Hedef dosya kaynak tablonun bir dosyası: /veri/A.MB", ""},
        {{TExportFailure::TargetIsOtherTable, "/veri/B.DB", ""}, "Hedef dosya bir Paradox tablosu: /veri/B.DB", ""},
        {{TExportFailure::None, "", ""}, "Dönüştürülemedi: /veri/a.db", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headline);
        const TFailureText text = DescribeExportFailure(c.failure, "/veri/a.db");
        EXPECT_EQ(text.Headline, c.headline);
        EXPECT_EQ(text.Detail, c.detail);
    }
}

TEST(ExportFailure, AnExceptionNamesTheTableAndTheTargetAndCarriesItsMessage) {
    struct Case {
        std::exception_ptr error;
        const char* detail;
    };
    const Case cases[] = {
        {std::make_exception_ptr(EDatabaseError("Damaged record 3")), "Damaged record 3"},
        {std::make_exception_ptr(EInOutError("I/O error 28", 28)), "I/O error 28"},
        {std::make_exception_ptr(std::runtime_error("")), ""},
        {std::make_exception_ptr(42), "Unknown error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        const TFailureText text = DescribeExportFailure(c.error, "/veri/a.db", "csv/a.Csv");
        EXPECT_EQ(text.Headline, "Dönüştürme yarıda kaldı: /veri/a.db -> csv/a.Csv");
        EXPECT_EQ(text.Detail, c.detail);
        EXPECT_EQ(FailureMessage(c.error), c.detail);
    }
}

#include "ExportFailure.h"

namespace dorvek {

std::string FailureMessage(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

TFailureText DescribeExportFailure(const TExportFailure& failure, std::string_view source) {
    switch (failure.Step) {
    case TExportFailure::TableNotOpened:
        return {"Paradox dosyası açılamadı: " + std::string(source), failure.Message};
    case TExportFailure::FileNotCreated:
        return {"Yeni dosya oluşturulamadı: " + failure.FileName, failure.Message};
    case TExportFailure::TargetIsTable:
        return {"Hedef dosya kaynak tablonun kendisi: " + failure.FileName, {}};
    case TExportFailure::TargetIsTableFile:
        return {"Hedef dosya kaynak tablonun bir dosyası: " + failure.FileName, {}};
    case TExportFailure::TargetIsOtherTable:
        return {"Hedef dosya bir Paradox tablosu: " + failure.FileName, {}};
    case TExportFailure::None:
        break;
    }
    return {"Dönüştürülemedi: " + std::string(source), {}};
}

TFailureText DescribeExportFailure(std::exception_ptr error, std::string_view source, std::string_view target) {
    return {"Dönüştürme yarıda kaldı: " + std::string(source) + " -> " + std::string(target), FailureMessage(error)};
}

} // namespace dorvek

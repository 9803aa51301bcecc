#include "DataSet.h"

#include "Exceptions.h"
#include "TableParts.h"

#include <string>

namespace dorvek {

const char* TableLevel(int versionByte) {
    if (versionByte <= 3) return "3.0";
    if (versionByte == 4) return "3.5";
    if (versionByte <= 9) return "4.x";
    if (versionByte <= 11) return "5.x";
    return "7.x";
}

const std::string& TDataSet::CountWarning() const {
    static const std::string none;
    return none;
}

const TSalvageReport& TDataSet::SalvageReport() const {
    static const TSalvageReport none;
    return none;
}

std::unique_ptr<TTableParts> TDataSet::SplitIntoParts(std::size_t, std::size_t) { return nullptr; }

TField* TDataSet::FieldByName(std::string_view name) const {
    if (TField* field = FindField(name)) return field;
    throw EDatabaseError("Field '" + std::string(name) + "' not found");
}

} // namespace dorvek

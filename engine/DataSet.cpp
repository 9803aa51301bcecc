#include "DataSet.h"

#include "Exceptions.h"

#include <string>

namespace dorvek {

TField* TDataSet::FieldByName(std::string_view name) const {
    if (TField* field = FindField(name)) return field;
    throw EDatabaseError("Field '" + std::string(name) + "' not found");
}

} // namespace dorvek

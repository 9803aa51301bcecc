#include "Sources.h"

namespace dorvek::cli {

std::vector<TSourceTable> ListTables(const std::vector<std::string>& sources) {
    std::vector<TSourceTable> tables;
    tables.reserve(sources.size());
    for (const std::string& source : sources) tables.push_back({source, BaseName(source)});
    return tables;
}

void SplitTablePath(const std::string& path, std::string& directory, std::string& name) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        directory = "./";
        name = path;
    } else {
        directory = path.substr(0, slash + 1);
        name = path.substr(slash + 1);
    }
}

std::string BaseName(const std::string& path) {
    std::string directory, name;
    SplitTablePath(path, directory, name);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

std::string TargetInFolder(const std::string& outDir, const TSourceTable& table, const std::string& extension) {
    std::string target = outDir;
    if (target.empty() || target.back() != '/') target += '/';
    return target + table.OutName + extension;
}

} // namespace dorvek::cli

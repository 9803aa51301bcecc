#include "TargetFile.h"

#include <sys/stat.h>

namespace dorvek {

std::string TargetFileName(std::string fileName) {
    std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || fileName.find('/', dot) != std::string::npos) fileName += ".Csv";
    return fileName;
}

void ForceDirectories(const std::string& directory) {
    for (std::size_t at = directory.find('/', 1); ; at = directory.find('/', at + 1)) {
        std::string prefix = directory.substr(0, at);
        if (!prefix.empty() && prefix.back() != '/') ::mkdir(prefix.c_str(), 0777);
        if (at == std::string::npos) break;
    }
}

void CreateTargetFile(const std::string& fileName, TTextWriter& out) {
    if (std::size_t slash = fileName.rfind('/'); slash != std::string::npos && slash > 0)
        ForceDirectories(fileName.substr(0, slash));
    out.Rewrite(fileName);
}

} // namespace dorvek

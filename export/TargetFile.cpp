#include "TargetFile.h"

#include <cerrno>
#include <sys/stat.h>

namespace dorvek {

std::string TargetFileName(std::string fileName) {
    std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || fileName.find('/', dot) != std::string::npos) fileName += ".Csv";
    return fileName;
}

int MakeMissingDirectories(const std::string& directory, std::vector<std::string>& made, std::string& failed) {
    for (std::size_t at = directory.find('/', 1);; at = directory.find('/', at + 1)) {
        std::string prefix = directory.substr(0, at);
        struct stat st {};
        if (!prefix.empty() && prefix.back() != '/' && ::stat(prefix.c_str(), &st) != 0) {
            if (::mkdir(prefix.c_str(), 0777) == 0) {
                made.push_back(prefix);
            } else if (errno != EEXIST) {
                failed = std::move(prefix);
                return errno;
            }
        }
        if (at == std::string::npos) return 0;
    }
}

void ForceDirectories(const std::string& directory) {
    std::vector<std::string> made;
    std::string failed;
    MakeMissingDirectories(directory, made, failed);
}

void CreateTargetFile(const std::string& fileName, TTextWriter& out) {
    if (std::size_t slash = fileName.rfind('/'); slash != std::string::npos && slash > 0)
        ForceDirectories(fileName.substr(0, slash));
    out.Rewrite(fileName);
}

} // namespace dorvek

#include "Companions.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace dorvek {

namespace {

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsHexDigit(char c) {
    c = UpperAscii(c);
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// Without the leading dot.
bool IsCompanionExtension(std::string_view ext) {
    for (std::string_view plain : {"MB", "PX", "VAL", "TV", "FAM"})
        if (SameNameIgnoringCase(ext, plain)) return true;
    if (ext.size() != 3) return false;
    const char kind = UpperAscii(ext[0]);
    if (kind != 'X' && kind != 'Y') return false;
    if (IsHexDigit(ext[1]) && IsHexDigit(ext[2])) return true; // .Xnn, .Ynn
    return UpperAscii(ext[1]) == 'G' && IsHexDigit(ext[2]);    // .XGn, .YGn
}

std::string_view BaseName(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(0, dot);
}

} // namespace

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    return true;
}

bool IsCompanionName(std::string_view tableName, std::string_view fileName) {
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos) return false;
    return SameNameIgnoringCase(fileName.substr(0, dot), BaseName(tableName)) &&
           IsCompanionExtension(fileName.substr(dot + 1));
}

std::string CompanionPath(const std::string& tablePath, std::string_view extension) {
    const std::size_t slash = tablePath.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    // A name that starts with its only dot is all base name.
    const std::size_t dot = tablePath.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot > start;
    const std::string_view own = hasExtension ? std::string_view(tablePath).substr(dot + 1) : std::string_view();
    const bool lower = std::any_of(own.begin(), own.end(), [](char c) { return c >= 'a' && c <= 'z'; }) &&
                       std::none_of(own.begin(), own.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    std::string path = tablePath.substr(0, hasExtension ? dot : tablePath.size()) + ".";
    for (char c : extension) path += lower ? LowerAscii(c) : UpperAscii(c);
    return path;
}

std::vector<std::string> FindCompanions(const std::string& tablePath, std::string_view extension) {
    const std::string exact = CompanionPath(tablePath, extension);
    const std::size_t slash = exact.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : exact.substr(0, slash + 1);
    const std::string_view exactName = std::string_view(exact).substr(folder.size());

    std::vector<std::string> found;
    struct stat st {};
    if (::lstat(exact.c_str(), &st) == 0) found.push_back(exact);
    std::vector<std::string> others;
    if (DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (name != exactName && SameNameIgnoringCase(name, exactName)) others.emplace_back(name);
        }
        ::closedir(dir);
    }
    std::sort(others.begin(), others.end());
    for (const std::string& name : others) found.push_back(folder + name);
    return found;
}

} // namespace dorvek

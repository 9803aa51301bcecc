#include "SourceGuard.h"

#include "TargetFile.h"

#include <filesystem>
#include <sys/stat.h>

namespace dorvek {

namespace {

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    return true;
}

bool IsHexDigit(char c) {
    c = UpperAscii(c);
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// Without the leading dot.
bool IsTableFileExtension(std::string_view ext) {
    for (std::string_view plain : {"MB", "PX", "VAL", "TV", "FAM"})
        if (EqualIgnoringCase(ext, plain)) return true;
    if (ext.empty()) return false;
    const char kind = UpperAscii(ext[0]);
    if (kind != 'X' && kind != 'Y') return false;
    if (ext.size() == 3 && IsHexDigit(ext[1]) && IsHexDigit(ext[2])) return true;   // .Xnn, .Ynn
    return ext.size() == 3 && UpperAscii(ext[1]) == 'G' && IsHexDigit(ext[2]);     // .XGn, .YGn
}

std::string_view BaseName(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(0, dot);
}

struct TFileId {
    dev_t device;
    ino_t inode;
    bool operator==(const TFileId&) const = default;
};

bool IdOf(const std::string& path, TFileId& id) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    id = {st.st_dev, st.st_ino};
    return true;
}

} // namespace

bool IsTableFileName(std::string_view tableName, std::string_view fileName) {
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos) return false;
    return EqualIgnoringCase(fileName.substr(0, dot), BaseName(tableName)) &&
           IsTableFileExtension(fileName.substr(dot + 1));
}

TExportFailure CheckTargetIsNotSource(const std::string& directory, const std::string& tableName,
                                      const std::string& target) {
    TExportFailure failure;
    const std::string fileName = TargetFileName(target);
    // The folders the run makes before the file are not there yet: ".." after
    // one of them is resolved by name, the existing part by the system.
    std::error_code error;
    std::string resolved = std::filesystem::weakly_canonical(fileName, error).string();
    if (error) resolved = fileName;
    TFileId targetId{};
    if (!IdOf(resolved, targetId)) return failure; // a new file is nobody's

    std::string folder = directory;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    TFileId tableId{};
    if (IdOf(folder + tableName, tableId) && tableId == targetId) {
        failure.Step = TExportFailure::TargetIsTable;
        failure.FileName = fileName;
        return failure;
    }
    for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        TFileId id{};
        if (IsTableFileName(tableName, name) && IdOf(folder + name, id) && id == targetId) {
            failure.Step = TExportFailure::TargetIsTableFile;
            failure.FileName = folder + name;
            return failure;
        }
    }
    return failure;
}

} // namespace dorvek

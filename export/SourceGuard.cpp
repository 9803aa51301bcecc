#include "SourceGuard.h"

#include "TargetFile.h"
#include "engine/Companions.h"

#include <filesystem>
#include <sys/stat.h>

namespace dorvek {

namespace {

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

// The rule by which the engine finds the table's .MB, so that what the run reads is what the guard protects.
bool IsTableFileName(std::string_view tableName, std::string_view fileName) {
    return IsCompanionName(tableName, fileName);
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

#include "SourceGuard.h"

#include "TargetFile.h"
#include "engine/ByteSource.h"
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
    std::string folder = directory;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    TFileId targetId{};
    if (IdOf(resolved, targetId)) {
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
    }
    // Named as one of the table's files beside it, existing or not: the table would take it for its own.
    const std::size_t slash = resolved.rfind('/');
    TFileId targetFolder{}, tableFolder{};
    if (IsTableFileName(tableName, slash == std::string::npos ? resolved : resolved.substr(slash + 1)) &&
        IdOf(slash == std::string::npos ? "." : resolved.substr(0, slash + 1), targetFolder) &&
        IdOf(folder.empty() ? "." : folder, tableFolder) && targetFolder == tableFolder) {
        failure.Step = TExportFailure::TargetIsTableFile;
        failure.FileName = fileName;
    }
    return failure;
}

bool HoldsParadoxTable(const std::string& fileName) { return LookAtFile(fileName) == TTableLook::Table; }

TExportFailure CheckTargetIsNoTable(const std::string& fileName) {
    TExportFailure failure;
    if (HoldsParadoxTable(fileName)) {
        failure.Step = TExportFailure::TargetIsOtherTable;
        failure.FileName = fileName;
    }
    return failure;
}

} // namespace dorvek

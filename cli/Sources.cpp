#include "Sources.h"

#include "engine/ByteSource.h"
#include "export/DisplayName.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <set>
#include <strings.h>
#include <sys/stat.h>
#include <utility>

namespace dorvek::cli {

namespace {

bool EndsWithDb(const std::string& name) {
    return name.size() >= 3 && ::strcasecmp(name.c_str() + name.size() - 3, ".db") == 0;
}

std::string Joined(const std::string& folder, const std::string& name) {
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Walks one source folder and the sub-folders below it.
class TFolderWalk {
public:
    TFolderWalk(TSourceList& list, bool recursive) : list_(list), recursive_(recursive) {}

    // below: the path of folder under the source folder, "" or ending in "/".
    void Walk(const std::string& folder, const std::string& below) {
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0) return Unread(folder, errno);
        // A symbolic link back up would lead round for ever.
        if (!visited_.insert({st.st_dev, st.st_ino}).second) return;

        std::vector<std::string> names;
        if (!ReadNames(folder, names)) return;
        std::sort(names.begin(), names.end());
        std::vector<std::string> folders;
        for (const std::string& name : names) {
            const std::string path = Joined(folder, name);
            struct stat entry {};
            // A link that leads nowhere, or an entry that cannot be looked at, still counts as
            // a table by its name: opening it says what is wrong.
            const bool isFolder = ::stat(path.c_str(), &entry) == 0 && S_ISDIR(entry.st_mode);
            if (isFolder) {
                // A link to a folder is not followed, as find does not: it may lead out of the tree.
                struct stat link {};
                const bool isLink = ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
                if (recursive_ && !isLink) folders.push_back(name);
            } else if (EndsWithDb(name)) {
                // Another program's .db (a thumbnail cache, an SQLite database) is no table of the folder.
                if (LookAtFile(path) == TTableLook::NotTable)
                    list_.PassedOver.push_back(path);
                else
                    list_.Tables.push_back({path, below + BaseName(name)});
            }
        }
        for (const std::string& name : folders) Walk(Joined(folder, name), below + name + "/");
    }

private:
    bool ReadNames(const std::string& folder, std::vector<std::string>& names) {
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) {
            Unread(folder, errno);
            return false;
        }
        int fault = 0;
        while (true) {
            errno = 0;
            const dirent* entry = ::readdir(dir);
            if (!entry) {
                fault = errno;
                break;
            }
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
        if (fault != 0) Unread(folder, fault);
        return fault == 0;
    }

    void Unread(const std::string& folder, int error) { list_.Unread.push_back({folder, std::strerror(error)}); }

    TSourceList& list_;
    bool recursive_;
    std::set<std::pair<dev_t, ino_t>> visited_;
};

} // namespace

TSourceList ListTables(const std::vector<std::string>& sources, bool recursive) {
    TSourceList list;
    for (const std::string& source : sources) {
        if (IsFolder(source)) {
            list.HasFolder = true;
            const std::size_t tables = list.Tables.size(), unread = list.Unread.size();
            TFolderWalk(list, recursive).Walk(source, "");
            if (list.Tables.size() == tables && list.Unread.size() == unread) list.Empty.push_back(source);
        } else {
            list.Tables.push_back({source, BaseName(source)});
        }
    }
    return list;
}

bool ReportUnreadFolders(const TSourceList& sources) {
    for (const TUnreadFolder& folder : sources.Unread)
        std::fprintf(stderr, "dorvek-cli: Klasör okunamadı: %s\n  %s\n", DisplayName(folder.Path).c_str(),
                     DisplayName(folder.Reason).c_str());
    return sources.Unread.empty();
}

bool ReportListing(const TSourceList& sources) {
    for (const std::string& file : sources.PassedOver)
        std::fprintf(stderr, "dorvek-cli: Paradox tablosu değil, atlandı: %s\n", DisplayName(file).c_str());
    const bool read = ReportUnreadFolders(sources);
    for (const std::string& folder : sources.Empty)
        std::fprintf(stderr, "dorvek-cli: Klasörde Paradox tablosu yok: %s\n", DisplayName(folder).c_str());
    return read && sources.Empty.empty();
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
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

bool IsFolderTarget(const std::string& target) {
    if (!target.empty() && target.back() == '/') return true;
    struct stat st {};
    return ::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace dorvek::cli

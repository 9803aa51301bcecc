#include "BatchTargets.h"

#include "export/DisplayName.h"

#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dorvek::cli {

namespace {

// Folders held open at most; past that they are known by their paths alone.
constexpr std::size_t kHeldFolders = 512;

std::string Joined(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// The real path of something that exists; empty when it does not.
std::string RealPath(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return {};
    std::string real = resolved;
    std::free(resolved);
    return real;
}

// A name with its letters in lower case (Unicode's, for UTF-8), as file
// systems that ignore case compare names; bytes that are no UTF-8 stay.
std::string Folded(const std::string& name) {
    static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    std::string folded;
    for (std::size_t i = 0; i < name.size();) {
        const auto b = [&](std::size_t k) { return static_cast<unsigned char>(name[i + k]); };
        std::size_t length = b(0) < 0x80 ? 1 : b(0) >= 0xC2 && b(0) < 0xE0 ? 2 : b(0) >= 0xE0 && b(0) < 0xF0 ? 3
                           : b(0) >= 0xF0 && b(0) < 0xF5                   ? 4
                                                                             : 0;
        for (std::size_t k = 1; k < length; ++k)
            if (i + k >= name.size() || (b(k) & 0xC0) != 0x80) length = 0;
        if (length <= 1 || !utf8) {
            const char c = name[i++];
            folded += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            continue;
        }
        char32_t c = b(0) & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) c = c << 6 | (b(k) & 0x3F);
        const auto lower = static_cast<char32_t>(::towlower_l(static_cast<wint_t>(c), utf8));
        if (lower < 0x800) {
            folded += static_cast<char>(0xC0 | lower >> 6);
        } else if (lower < 0x10000) {
            folded += static_cast<char>(0xE0 | lower >> 12);
            folded += static_cast<char>(0x80 | (lower >> 6 & 0x3F));
        } else {
            folded += static_cast<char>(0xF0 | lower >> 18);
            folded += static_cast<char>(0x80 | (lower >> 12 & 0x3F));
            folded += static_cast<char>(0x80 | (lower >> 6 & 0x3F));
        }
        folded += static_cast<char>(0x80 | (lower & 0x3F));
        i += length;
    }
    return folded;
}

} // namespace

void ReportClaim(const TBatchClaim& claim, const std::string& source, const std::string& target) {
    const std::string shown = DisplayName(source), earlier = DisplayName(claim.Source);
    if (claim.Kind == TBatchClaim::SameTable && claim.Source == source) {
        std::fprintf(stderr, "dorvek-cli: Not: %s bu çalıştırmada ikinci kez verildi; yalnız bir kez ele alındı.\n",
                     shown.c_str());
    } else if (claim.Kind == TBatchClaim::SameTable) {
        std::fprintf(stderr,
                     "dorvek-cli: Not: %s, bu çalıştırmada verilen %s ile aynı tablo; yalnız bir kez ele alındı.\n",
                     shown.c_str(), earlier.c_str());
    } else if (claim.Kind == TBatchClaim::OtherTable) {
        std::fprintf(stderr,
                     "dorvek-cli: Dönüştürülmedi: %s -> %s\n  Bu dosya, bu çalıştırmada %s tablosundan yazılan %s ile "
                     "aynı dosya; ikinci tablo birincinin üzerine yazılmaz.\n",
                     shown.c_str(), DisplayName(target).c_str(), earlier.c_str(), DisplayName(claim.Target).c_str());
    }
}

TBatchTargets::~TBatchTargets() {
    for (int fd : held_) ::close(fd);
}

const std::set<std::string>& TBatchTargets::Listing(const std::string& folderKey, bool fresh) {
    auto found = listings_.find(folderKey);
    if (found != listings_.end() && !fresh) return found->second;
    std::set<std::string>& names = listings_[folderKey];
    names.clear();
    if (DIR* dir = ::opendir(folderKey.c_str())) {
        while (const dirent* entry = ::readdir(dir)) names.insert(entry->d_name);
        ::closedir(dir);
    }
    return names;
}

// name exists in the folder: the system found it, but perhaps under another
// spelling, which the folder's list shows.
std::string TBatchTargets::StoredName(const std::string& folderKey, const std::string& name) {
    if (Listing(folderKey, false).count(name) || Listing(folderKey, true).count(name)) return name;
    const std::string folded = Folded(name);
    for (const std::string& stored : Listing(folderKey, false))
        if (Folded(stored) == folded) return stored;
    return name;
}

// folder is a real path (no links): each of its names as stored, then one
// key for each folder known by device and inode.
std::string TBatchTargets::FolderKey(const std::string& folder) {
    std::string key = "/";
    for (std::size_t at = 1; at < folder.size();) {
        std::size_t end = folder.find('/', at);
        if (end == std::string::npos) end = folder.size();
        if (end > at) key = Joined(key, StoredName(key, folder.substr(at, end - at)));
        at = end + 1;
    }
    struct stat st {};
    if (::stat(key.c_str(), &st) != 0) return key;
    const std::pair<std::uint64_t, std::uint64_t> id{st.st_dev, st.st_ino};
    if (const auto known = folders_.find(id); known != folders_.end()) return known->second;
    if (held_.size() < kHeldFolders) {
        const int fd = ::open(key.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            held_.push_back(fd);
            folders_.emplace(id, key);
        }
    }
    return key;
}

std::string TBatchTargets::KeyOf(const std::string& path) {
    if (const std::string real = RealPath(path); !real.empty()) {
        const std::size_t slash = real.rfind('/');
        const std::string folderKey = FolderKey(slash == 0 ? "/" : real.substr(0, slash));
        return Joined(folderKey, StoredName(folderKey, real.substr(slash + 1)));
    }
    // Not there yet: its folder, if that is.
    const std::size_t slash = path.rfind('/');
    const std::string folder =
        RealPath(slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash));
    if (folder.empty()) return {};
    return Joined(FolderKey(folder), slash == std::string::npos ? path : path.substr(slash + 1));
}

TBatchClaim TBatchTargets::Check(const std::string& source, const std::string& target) {
    const std::string key = KeyOf(target);
    checked_ = target;
    checkedKey_ = RealPath(target).empty() ? key : std::string();
    std::set<std::size_t> earlier;
    if (const auto found = bySpelling_.find(target); found != bySpelling_.end())
        earlier.insert(found->second.begin(), found->second.end());
    if (const auto found = byKey_.find(key); !key.empty() && found != byKey_.end())
        earlier.insert(found->second.begin(), found->second.end());
    if (earlier.empty()) return {};
    std::string sourceKey = KeyOf(source);
    if (sourceKey.empty()) sourceKey = source;
    for (const std::size_t i : earlier)
        if (noted_[i].SourceKey == sourceKey) return {TBatchClaim::SameTable, noted_[i].Source, noted_[i].Target};
    for (const std::size_t i : earlier)
        if (noted_[i].Written) return {TBatchClaim::OtherTable, noted_[i].Source, noted_[i].Target};
    return {};
}

void TBatchTargets::Note(const std::string& source, const std::string& target, bool written) {
    std::string sourceKey = KeyOf(source);
    if (sourceKey.empty()) sourceKey = source;
    // A file made anew is stored as it was named: its folder's list need not
    // be read again for it (which would cost a batch of many tables dearly).
    if (written && target == checked_ && !checkedKey_.empty()) {
        const std::size_t slash = checkedKey_.rfind('/');
        if (const auto listing = listings_.find(slash == 0 ? "/" : checkedKey_.substr(0, slash));
            listing != listings_.end())
            listing->second.insert(checkedKey_.substr(slash + 1));
    }
    const std::string key = KeyOf(target);
    noted_.push_back({source, target, sourceKey, written});
    bySpelling_[target].push_back(noted_.size() - 1);
    if (!key.empty()) byKey_[key].push_back(noted_.size() - 1);
}

} // namespace dorvek::cli

#include "AtomicTarget.h"

#include "TargetFile.h"
#include "engine/Exceptions.h"

#include <cerrno>
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dorvek {

namespace {

// The longest file name most file systems take.
constexpr std::size_t kNameMax = NAME_MAX;
constexpr std::size_t kSuffixLength = 6;

// Six letters or digits that nobody can guess ahead of the run.
std::string RandomSuffix() {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[kSuffixLength];
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        // No entropy to be had: the exclusive create still keeps other files safe.
        static std::atomic<unsigned> counter = 0;
        timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        unsigned long mix = static_cast<unsigned long>(now.tv_nsec) ^ (static_cast<unsigned long>(::getpid()) << 16) ^
                            (++counter * 2654435761u);
        for (unsigned char& b : bytes) {
            b = static_cast<unsigned char>(mix);
            mix = mix * 6364136223846793005ul + 1442695040888963407ul;
            b ^= static_cast<unsigned char>(mix >> 33);
        }
    }
    std::string suffix;
    for (unsigned char b : bytes) suffix += kLetters[b % (sizeof kLetters - 1)];
    return suffix;
}

// The hidden name's stem: the target's own name, cut (never inside a UTF-8
// letter) where ".NAME.XXXXXX" would be too long for the folder.
std::string Stem(std::string name) {
    const std::size_t room = kNameMax - 2 - kSuffixLength;
    if (name.size() <= room) return name;
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
    return name;
}

// The process's umask, read without setting it where the system tells it.
mode_t CurrentUmask() {
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[128];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status)) found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found) return static_cast<mode_t>(mask & 0777);
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// A file without a name in the folder, which only a link can later name;
// -1 where the file system makes none or nothing could link it.
int OpenUnnamed(int folder) {
    const int fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    struct stat st {};
    // Linked through /proc (AT_EMPTY_PATH needs a privilege); without /proc a named file is safer.
    if (::stat(DescriptorPath(fd).c_str(), &st) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Gives the unnamed file fd the name in folder; the errno of the failure, or 0.
int LinkUnnamed(int fd, int folder, const std::string& name) {
    if (::linkat(AT_FDCWD, DescriptorPath(fd).c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    const int error = errno;
    if (error == EEXIST) return error;
    return ::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0 ? 0 : error;
}

} // namespace

bool IsWrittenInPlace(const std::string& target) {
    struct stat st {};
    return ::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

namespace {

// The folders this process made for targets not yet in place or taken back,
// with how many such targets hold each.
std::mutex gFoldersMutex;
std::map<std::pair<unsigned long, unsigned long>, int> gHeldFolders;

std::pair<unsigned long, unsigned long> FolderId(const struct stat& st) {
    return {static_cast<unsigned long>(st.st_dev), static_cast<unsigned long>(st.st_ino)};
}

// Lets go of the folders, innermost first; those no other target holds are
// removed when remove is set (rmdir: only while empty).
void Release(std::vector<std::string>& made, std::vector<std::pair<unsigned long, unsigned long>>& ids,
             bool remove) noexcept {
    for (std::size_t i = made.size(); i-- > 0;) {
        const auto held = gHeldFolders.find(ids[i]);
        if (held == gHeldFolders.end() || --held->second > 0) continue;
        gHeldFolders.erase(held);
        if (remove) ::rmdir(made[i].c_str());
    }
    made.clear();
    ids.clear();
}

} // namespace

void TMadeFolders::Make(const std::string& directory) {
    std::lock_guard lock(gFoldersMutex);
    // Folders made for other targets still under way: this one needs them too.
    for (std::size_t at = directory.find('/', 1);; at = directory.find('/', at + 1)) {
        const std::string prefix = directory.substr(0, at);
        struct stat st {};
        if (!prefix.empty() && prefix.back() != '/') {
            if (::stat(prefix.c_str(), &st) != 0) break;
            if (const auto held = gHeldFolders.find(FolderId(st));
                held != gHeldFolders.end() && std::find(ids_.begin(), ids_.end(), held->first) == ids_.end()) {
                ++held->second;
                made_.push_back(prefix);
                ids_.push_back(held->first);
            }
        }
        if (at == std::string::npos) break;
    }
    std::vector<std::string> made;
    std::string failed;
    const int error = MakeMissingDirectories(directory, made, failed);
    for (std::string& folder : made) {
        struct stat st {};
        ::stat(folder.c_str(), &st);
        made_.push_back(std::move(folder));
        ids_.push_back(FolderId(st));
        gHeldFolders[ids_.back()] = 1;
    }
    if (error != 0) {
        Release(made_, ids_, true);
        throw EInOutError("Klasör oluşturulamadı: " + failed, error);
    }
}

void TMadeFolders::Remove() noexcept {
    std::lock_guard lock(gFoldersMutex);
    Release(made_, ids_, true);
}

void TMadeFolders::Keep() noexcept {
    if (made_.empty()) return;
    std::lock_guard lock(gFoldersMutex);
    Release(made_, ids_, false);
}

TAtomicTarget::TAtomicTarget(std::string fileName, TTemporaryFile temporary)
    : fileName_(std::move(fileName)), kind_(temporary) {
    struct stat st {};
    // A link stays a link: the file it leads to is the one replaced. One that
    // leads nowhere is refused rather than replaced by a file or followed
    // into a place nobody named.
    if (::lstat(fileName_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* resolved = ::realpath(fileName_.c_str(), nullptr)) {
            fileName_ = resolved;
            std::free(resolved);
        } else {
            brokenLink_ = errno;
            return;
        }
    }
    if (::stat(fileName_.c_str(), &st) != 0) return;
    exists_ = true;
    if (S_ISDIR(st.st_mode)) {
        refused_ = EISDIR;
    } else if (!S_ISREG(st.st_mode)) {
        inPlace_ = true;
    } else {
        // Replacing goes by the folder's rights; a file its owner made read-only stays as it is.
        if (::faccessat(AT_FDCWD, fileName_.c_str(), W_OK, AT_EACCESS) != 0) refused_ = errno;
        mode_ = st.st_mode & 0777;
        owner_ = st.st_uid;
        group_ = st.st_gid;
    }
}

TAtomicTarget::~TAtomicTarget() { Discard(); }

void TAtomicTarget::Open(TTextWriter& out) {
    if (brokenLink_ != 0) {
        char to[PATH_MAX];
        const ssize_t n = ::readlink(fileName_.c_str(), to, sizeof to);
        throw EInOutError("Hedef, izlenemeyen bir sembolik bağ: " + fileName_ + " -> " +
                              std::string(to, n > 0 ? static_cast<std::size_t>(n) : 0),
                          brokenLink_);
    }
    if (refused_ != 0) RaiseInOutError(refused_);
    if (inPlace_) {
        out.Rewrite(fileName_);
        return;
    }
    const std::size_t slash = fileName_.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : fileName_.substr(0, slash + 1);
    name_ = slash == std::string::npos ? fileName_ : fileName_.substr(slash + 1);
    // Found out now rather than when the whole table is written.
    if (name_.size() > kNameMax) RaiseInOutError(ENAMETOOLONG);
    if (!exists_ && slash != std::string::npos && slash > 0) folders_.Make(fileName_.substr(0, slash));
    try {
        // The folder by a descriptor: the temporary name is never longer than
        // the target's, however long the folder's path.
        folder_ = ::open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folder_ < 0) RaiseInOutError(errno);
        if (kind_ == TTemporaryFile::Unnamed) fd_ = OpenUnnamed(folder_);
        unnamed_ = fd_ >= 0;
        // 0600: nobody else can open it before it is whole and has its final mode.
        const std::string stem = Stem(name_);
        for (int attempt = 1; fd_ < 0; ++attempt) {
            std::string candidate = "." + stem + "." + RandomSuffix();
            const int fd = ::openat(folder_, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd >= 0) {
                fd_ = fd;
                temporaryName_ = std::move(candidate);
                break;
            }
            if (errno != EEXIST || attempt == 100) RaiseInOutError(errno);
        }
    } catch (...) {
        Discard();
        throw;
    }
    if (!unnamed_) temporary_ = folder + temporaryName_;
    out.Attach(fd_);
}

void TAtomicTarget::Commit(TTextWriter& out) {
    out.Close();
    if (inPlace_) return;
    if (exists_) {
        // What a create over the old file would have kept: its owner and mode,
        // as far as this process may give them (only root gives a file away).
        [[maybe_unused]] const bool ownerKept = ::fchown(fd_, owner_, group_) == 0;
        ::fchmod(fd_, mode_);
    } else {
        ::fchmod(fd_, 0666 & ~CurrentUmask());
    }
    if (unnamed_) {
        // A new target gets its name at once; a link cannot replace a file, so
        // an existing one (or one made meanwhile) is replaced through a hidden name.
        int error = exists_ ? EEXIST : LinkUnnamed(fd_, folder_, name_);
        for (int attempt = 1; error == EEXIST && attempt <= 100; ++attempt) {
            std::string candidate = "." + Stem(name_) + "." + RandomSuffix();
            error = LinkUnnamed(fd_, folder_, candidate);
            if (error == 0) temporaryName_ = std::move(candidate);
        }
        if (error != 0) RaiseInOutError(error);
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) RaiseInOutError(errno);
    if (!temporaryName_.empty() && ::renameat(folder_, temporaryName_.c_str(), folder_, name_.c_str()) != 0)
        RaiseInOutError(errno);
    temporaryName_.clear();
    temporary_.clear();
    folders_.Keep();
    Discard();
}

void TAtomicTarget::Discard() noexcept {
    // An unnamed file goes with its descriptor.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    unnamed_ = false;
    if (!temporaryName_.empty()) ::unlinkat(folder_, temporaryName_.c_str(), 0);
    temporaryName_.clear();
    temporary_.clear();
    if (folder_ >= 0) ::close(folder_);
    folder_ = -1;
    folders_.Remove();
}

} // namespace dorvek

#include "ByteSource.h"

#include "Exceptions.h"
#include "ParadoxFormat.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dorvek {

namespace {

constexpr const char* kNotARegularFile = "not a regular file";

// "Cannot open table 'PATH': REASON" (verb "open" or "read"), with the path and
// the system's error number as data.
[[noreturn]] void Fail(const char* verb, const std::string& path, int error, const std::string& where = {}) {
    const std::string what = error != 0 ? std::strerror(error) : kNotARegularFile;
    throw EFileSourceError(std::string("Cannot ") + verb + " table '" + path + "'" + where + ": " + what, path, error,
                           what);
}

} // namespace

TFileSource::TFileSource(const std::string& path) : path_(path) {
    // Only a regular file is a table. Opening anything else can wait for ever
    // (a FIFO without a writer) or do something (a device): it is refused
    // before it is opened, and the open itself cannot wait, in case the name
    // changed in between.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) Fail("open", path, errno);
    if (!S_ISREG(st.st_mode)) Fail("open", path, 0);
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd_ < 0) Fail("open", path, errno);
    if (::fstat(fd_, &st) != 0) {
        int error = errno;
        ::close(fd_);
        Fail("read", path, error);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd_);
        Fail("open", path, 0);
    }
    // Reads of a regular file block as usual.
    if (const int flags = ::fcntl(fd_, F_GETFL); flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    size_ = static_cast<std::uint64_t>(st.st_size);
}

TFileSource::~TFileSource() {
    if (fd_ >= 0) ::close(fd_);
}

std::uint64_t TFileSource::CurrentSize() const {
    struct stat st {};
    return ::fstat(fd_, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : size_;
}

std::size_t TFileSource::ReadAt(std::uint64_t offset, void* buffer, std::size_t length) const {
    std::size_t done = 0;
    auto* out = static_cast<unsigned char*>(buffer);
    while (done < length) {
        ssize_t n = ::pread(fd_, out + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail("read", path_, errno, " at offset " + std::to_string(offset + done));
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

TTableLook LookAtFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return TTableLook::Unknown;
    // As the table's own open: nothing can wait or act if the name changed in between.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return TTableLook::Unknown;
    unsigned char head[paradox::kTableHeaderLook];
    std::size_t got = 0;
    bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    while (regular && got < sizeof head) {
        const ssize_t n = ::read(fd, head + got, sizeof head - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) regular = false;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (!regular) return TTableLook::Unknown;
    return paradox::LooksLikeTable(head, got) ? TTableLook::Table : TTableLook::NotTable;
}

std::size_t TMemorySource::ReadAt(std::uint64_t offset, void* buffer, std::size_t length) const {
    if (offset >= bytes_.size()) return 0;
    std::size_t n = std::min<std::uint64_t>(length, bytes_.size() - offset);
    if (n) std::memcpy(buffer, bytes_.data() + offset, n);
    return n;
}

} // namespace dorvek

#include "TextWriter.h"

#include "engine/Exceptions.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

namespace dorvek {

std::string InOutErrorMessage(int errorCode) {
    switch (errorCode) {
    case ENOENT:
        return "File not found";
    case ENAMETOOLONG:
        return "Invalid filename";
    case EMFILE:
    case ENFILE:
        return "Too many open files";
    case EACCES:
    case EPERM:
    case EROFS:
        return "File access denied";
    default:
        return "I/O error " + std::to_string(errorCode);
    }
}

void RaiseInOutError(int errorCode) { throw EInOutError(InOutErrorMessage(errorCode), errorCode); }

TTextWriter::~TTextWriter() { Release(); }

// Lets the descriptor go without writing out the buffer.
void TTextWriter::Release() {
    if (fd_ >= 0 && owned_) ::close(fd_);
    fd_ = -1;
    owned_ = false;
    used_ = 0;
    written_ = 0;
}

void TTextWriter::Rewrite(const std::string& fileName) {
    Release();
    int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) RaiseInOutError(errno);
    fd_ = fd;
    owned_ = true;
}

void TTextWriter::Attach(int fd) {
    Release();
    if (fd < 0) RaiseInOutError(EBADF);
    fd_ = fd;
}

// One system call for the buffer and what follows it, as long as the system
// takes it whole; a short write goes on with the rest. When a write fails, the
// part of this piece that got in is cut off again, so the file ends where the
// last whole piece (a flushed line) ended.
void TTextWriter::WriteOut(std::string_view a, std::string_view b, std::string_view c) {
    iovec parts[3] = {{const_cast<char*>(a.data()), a.size()},
                      {const_cast<char*>(b.data()), b.size()},
                      {const_cast<char*>(c.data()), c.size()}};
    iovec* next = parts;
    int count = 3;
    const off_t start = written_;
    while (count > 0) {
        if (next->iov_len == 0) { ++next; --count; continue; }
        ssize_t written = ::writev(fd_, next, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            if (owned_ && written_ != start && ::ftruncate(fd_, start) == 0) written_ = start;
            RaiseInOutError(error);
        }
        written_ += written;
        std::size_t done = static_cast<std::size_t>(written);
        while (count > 0 && done >= next->iov_len) {
            done -= next->iov_len;
            ++next;
            --count;
        }
        if (count > 0) {
            next->iov_base = static_cast<char*>(next->iov_base) + done;
            next->iov_len -= done;
        }
    }
}

void TTextWriter::Write(std::string_view text) {
    if (fd_ < 0) RaiseInOutError(EBADF);
    if (used_ + text.size() <= kBufferSize) {
        std::memcpy(buffer_ + used_, text.data(), text.size());
        used_ += text.size();
        return;
    }
    std::string_view buffered(buffer_, used_);
    used_ = 0;
    WriteOut(buffered, text, {});
}

void TTextWriter::WriteLn(std::string_view text) {
    if (fd_ < 0) RaiseInOutError(EBADF);
    if (used_ + text.size() + 2 <= kBufferSize) {
        std::memcpy(buffer_ + used_, text.data(), text.size());
        used_ += text.size();
        buffer_[used_++] = '\r';
        buffer_[used_++] = '\n';
        return;
    }
    std::string_view buffered(buffer_, used_);
    used_ = 0;
    WriteOut(buffered, text, "\r\n");
}

void TTextWriter::Flush() {
    if (fd_ < 0) RaiseInOutError(EBADF);
    if (used_ == 0) return;
    std::string_view buffered(buffer_, used_);
    used_ = 0;
    WriteOut(buffered, {}, {});
}

void TTextWriter::Close() {
    if (fd_ < 0) return;
    try {
        Flush();
    } catch (...) {
        Release();
        throw;
    }
    int fd = fd_;
    const bool owned = owned_;
    fd_ = -1;
    owned_ = false;
    if (owned && ::close(fd) != 0 && errno != EINTR) RaiseInOutError(errno);
}

} // namespace dorvek

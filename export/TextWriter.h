#pragma once
// A text writer with a 128-byte buffer, into a file it creates or a descriptor
// opened elsewhere. Every failure of the system raises EInOutError with its errno.

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace dorvek {

// The message for a system error number, matched by meaning:
// "File not found", "Invalid filename", "Too many open files",
// "File access denied", else "I/O error N".
std::string InOutErrorMessage(int errorCode);
[[noreturn]] void RaiseInOutError(int errorCode);

class TTextWriter {
public:
    static constexpr std::size_t kBufferSize = 128;

    TTextWriter() = default;
    // Closes without writing out the buffer: after a failure the file keeps
    // what was flushed.
    ~TTextWriter();
    TTextWriter(const TTextWriter&) = delete;
    TTextWriter& operator=(const TTextWriter&) = delete;

    // Creates the file anew (replacing one of the same name) for writing;
    // others may read it meanwhile.
    void Rewrite(const std::string& fileName);
    // Writes to a descriptor opened elsewhere (standard output, a pipe). Close
    // writes out the buffer and lets the descriptor go without closing it. A
    // failed write is not cut back there: the descriptor may hold what others
    // wrote before.
    void Attach(int fd);
    void Write(std::string_view text);
    // The text and CR LF.
    void WriteLn(std::string_view text);
    void Flush();
    // Writes out the buffer and closes.
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

private:
    void WriteOut(std::string_view a, std::string_view b, std::string_view c);

    void Release();

    int fd_ = -1;
    bool owned_ = false; // opened by Rewrite: closed here, cut back after a failed write
    off_t written_ = 0;  // bytes in the file
    std::size_t used_ = 0;
    char buffer_[kBufferSize];
};

} // namespace dorvek

#pragma once
// Where the reader's bytes come from: a file opened read-only, or memory.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dorvek {

class TByteSource {
public:
    virtual ~TByteSource() = default;
    // The size when the source was opened.
    virtual std::uint64_t Size() const = 0;
    // The size now, for messages: a file can change while it is read.
    virtual std::uint64_t CurrentSize() const { return Size(); }
    // Reads up to length bytes at offset; returns how many it read (fewer only
    // at the end). Raises EDatabaseError when the system fails (the file
    // source: EFileSourceError).
    virtual std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t length) const = 0;
};

// A file opened for reading only; it is never written or locked. A file that
// cannot be opened, or is no regular file, raises EFileSourceError.
class TFileSource : public TByteSource {
public:
    explicit TFileSource(const std::string& path);
    ~TFileSource() override;
    TFileSource(const TFileSource&) = delete;
    TFileSource& operator=(const TFileSource&) = delete;

    std::uint64_t Size() const override { return size_; }
    std::uint64_t CurrentSize() const override;
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t length) const override;

private:
    std::string path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// What the first bytes of a file say (paradox::LooksLikeTable). Unknown for
// what is no regular file or cannot be read: opening it as a table says why.
enum class TTableLook { Table, NotTable, Unknown };
TTableLook LookAtFile(const std::string& path);

// Bytes held in memory (tests, the fuzzer). Keeps its own copy.
class TMemorySource : public TByteSource {
public:
    explicit TMemorySource(std::string_view bytes) : bytes_(bytes.begin(), bytes.end()) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t length) const override;

private:
    std::vector<unsigned char> bytes_;
};

} // namespace dorvek

#pragma once
// Where a text stream goes. A line sink opens its target before the first
// line, commits it after the last, and discards it when the run cannot finish.

#include "AtomicTarget.h"
#include "TextWriter.h"

#include <string>

namespace dorvek {

class TTextTarget {
public:
    virtual ~TTextTarget() = default;
    // Raises EInOutError when the target cannot be made: nothing is written then.
    virtual void Open(TTextWriter& out) = 0;
    // Writes out what is buffered and puts the text in its place.
    virtual void Commit(TTextWriter& out) = 0;
    // The run did not finish; safe at any point and twice.
    virtual void Discard(TTextWriter& out) noexcept = 0;
    // The file that a hard stop must remove at once (a temporary file while it
    // exists); empty when there is none.
    virtual std::string PendingFile() const { return {}; }
    // True when a run that cannot finish leaves what it wrote (a stream, the
    // window's file); false when the target is taken back whole.
    virtual bool KeepsWhatWasWritten() const { return true; }
};

// The window's target: a file created anew under its own name (the missing
// folders made first, an existing file replaced). A run that fails keeps
// what it had written.
class TNewFileTarget final : public TTextTarget {
public:
    explicit TNewFileTarget(std::string fileName) : fileName_(std::move(fileName)) {}
    void Open(TTextWriter& out) override;
    void Commit(TTextWriter& out) override { out.Close(); }
    void Discard(TTextWriter& out) noexcept override;

private:
    std::string fileName_;
};

// A file that appears whole or not at all (TAtomicTarget).
class TWholeFileTarget final : public TTextTarget {
public:
    explicit TWholeFileTarget(std::string fileName) : target_(std::move(fileName)) {}
    void Open(TTextWriter& out) override { target_.Open(out); }
    void Commit(TTextWriter& out) override { target_.Commit(out); }
    void Discard(TTextWriter& out) noexcept override;
    std::string PendingFile() const override { return target_.TemporaryName(); }
    bool KeepsWhatWasWritten() const override { return target_.InPlace(); }
    // True when the target is written directly (a device, a FIFO).
    bool InPlace() const { return target_.InPlace(); }

private:
    TAtomicTarget target_;
};

// A descriptor opened elsewhere (standard output): written as the lines come,
// let go at the end without closing it.
class TDescriptorTarget final : public TTextTarget {
public:
    explicit TDescriptorTarget(int fd) : fd_(fd) {}
    void Open(TTextWriter& out) override { out.Attach(fd_); }
    void Commit(TTextWriter& out) override { out.Close(); }
    void Discard(TTextWriter&) noexcept override {}

private:
    int fd_;
};

} // namespace dorvek

#pragma once
// What the record sinks that write one text stream (SQL dumps, JSON Lines)
// share: how their tables are opened, the block buffer they write through,
// and the counts of what their values could not carry.

#include "RecordSink.h"
#include "TextTarget.h"
#include "TextWriter.h"
#include "engine/CodePage.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace dorvek {

// Open options for these sinks: names and text delivered in UTF-8, and a
// table that records no code page read as DOS code page 437 whatever the
// locale, as the csv layout does, so that the bytes are the same on every
// machine.
void OpenForUtf8Stream(TCodePageOptions& open);

// The stream's bytes gather here and go to the writer in blocks of about
// kBlock bytes, not a write per value; the writer writes into the target
// when one is given (else the caller opens and closes the writer).
class TStreamBuffer {
public:
    static constexpr std::size_t kBlock = 64 * 1024;

    explicit TStreamBuffer(TTextWriter& out, TTextTarget* target = nullptr) : out_(out), target_(target) {
        text_.reserve(2 * kBlock);
    }
    // With a writer of its own, into the target.
    explicit TStreamBuffer(std::unique_ptr<TTextTarget> target)
        : ownWriter_(std::make_unique<TTextWriter>()), ownTarget_(std::move(target)), out_(*ownWriter_),
          target_(ownTarget_.get()) {
        text_.reserve(2 * kBlock);
    }

    // The target opened for the writer; raises EInOutError when it cannot be made.
    void Open() {
        if (target_) target_->Open(out_);
    }
    // What is left goes out and the target takes its place.
    void Commit() {
        Flush();
        if (target_) target_->Commit(out_);
    }
    // Drops what has not gone out yet and takes the target back.
    void Discard() noexcept {
        Drop();
        if (target_) target_->Discard(out_);
    }
    std::string PendingFile() const { return target_ ? target_->PendingFile() : std::string(); }

    std::string& Text() { return text_; }
    // Writes the block out once it is full; a value larger than a block
    // goes out whole.
    void Written() {
        if (text_.size() >= kBlock) Flush();
    }
    void Flush();
    // Drops what has not gone out yet.
    void Drop() noexcept;

private:
    std::unique_ptr<TTextWriter> ownWriter_;
    std::unique_ptr<TTextTarget> ownTarget_;
    TTextWriter& out_;
    TTextTarget* target_;
    std::string text_;
};

// One record's text on its way into a stream buffer's text: short pieces
// gather here and go into it together, as the csv layout gathers its short
// cells, so that a cell costs no string append of its own.
class TRowText {
public:
    static constexpr std::size_t kRoom = 1024;

    explicit TRowText(std::string& out) : out_(out) {}
    TRowText(const TRowText&) = delete;
    TRowText& operator=(const TRowText&) = delete;

    // Room for n bytes (at most kRoom) at the row's end; Done with the end of what was written.
    char* Room(std::size_t n) {
        if (used_ + n > kRoom) Flush();
        return staged_ + used_;
    }
    void Done(char* end) { used_ = static_cast<std::size_t>(end - staged_); }
    void Put(char c) {
        *Room(1) = c;
        ++used_;
    }
    void Append(std::string_view text) {
        if (text.size() > kRoom) {
            Out().append(text);
            return;
        }
        std::memcpy(Room(text.size()), text.data(), text.size());
        used_ += text.size();
    }
    // A piece of at most room bytes that write(char*) puts down, returning
    // its end: in place when it fits, else straight into the text.
    template <class TWrite>
    void Write(std::size_t room, TWrite write) {
        if (room <= kRoom) return Done(write(Room(room)));
        std::string& out = Out();
        const std::size_t start = out.size();
        out.resize(start + room);
        out.resize(static_cast<std::size_t>(write(out.data() + start) - out.data()));
    }
    // The text itself, for a long piece: what gathered goes into it first.
    std::string& Out() {
        Flush();
        return out_;
    }
    void Flush() {
        out_.append(staged_, used_);
        used_ = 0;
    }

private:
    std::string& out_;
    std::size_t used_ = 0;
    char staged_[kRoom];
};

// What a table's values could not carry into a stream, for the warnings at
// its end.
struct TLostValues {
    std::uint64_t CutTexts = 0;     // texts (alpha, memo) with more after their first zero byte
    std::uint64_t NotNumbers = 0;   // NaN and infinities the output has no number for
    // Adds the warnings for the counts to notes (Turkish, one line each),
    // naming the table's source as shown (DisplayName).
    void Warn(const std::string& shownSource, TTableNotes& notes) const;
};

} // namespace dorvek

#pragma once
// What the record sinks that write one text stream (SQL dumps, JSON Lines)
// share: how their tables are opened, the block buffer they write through,
// and the counts of what their values could not carry.

#include "RecordSink.h"
#include "TextTarget.h"
#include "TextWriter.h"
#include "engine/CodePage.h"

#include <algorithm>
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
    // True when bytes went out to a target that keeps them after a failed
    // run (a stream; the caller's own writer counts as one).
    bool SentToAStream() const { return gone_ > 0 && (!target_ || target_->KeepsWhatWasWritten()); }
    // What has not gone out yet is dropped, and text goes out at once in its
    // place; a failure to write it is let be (the run has failed already).
    void SendInstead(std::string_view text) noexcept;
    std::string PendingFile() const { return target_ ? target_->PendingFile() : std::string(); }

    std::string& Text() { return text_; }
    // Writes the block out once it is full.
    void Written() {
        if (text_.size() >= kBlock) Flush();
    }
    void Flush();
    // Drops what has not gone out yet.
    void Drop() noexcept;
    // The bytes of the stream so far: those gone out and those waiting.
    std::uint64_t Position() const { return gone_ + text_.size(); }

private:
    std::unique_ptr<TTextWriter> ownWriter_;
    std::unique_ptr<TTextTarget> ownTarget_;
    TTextWriter& out_;
    TTextTarget* target_;
    std::string text_;
    std::uint64_t gone_ = 0;
};

// One record's text on its way into a stream buffer's text: short pieces
// gather here and go into it together, as the csv layout gathers its short
// cells, so that a cell costs no string append of its own.
//
// A value larger than kLargeValue (a BLOB, a memo) goes into the stream in
// pieces while the row is being made, as the csv layout's large cells do:
// its text is never whole in memory, only the value and a block or two.
// A record that fails after that has sent the start of its row; the run
// fails as for any record: a file is taken back, a stream keeps what went
// out (without the dump's end).
class TRowText {
public:
    static constexpr std::size_t kRoom = 1024;
    static constexpr std::size_t kLargeValue = TStreamBuffer::kBlock;
    // Bytes of value per piece: a multiple of 3, so that base64 pieces join
    // into the text of the whole.
    static constexpr std::size_t kPiece = 3 << 14;
    // Where a piece may end: at end, or before it where the text cannot be
    // cut there (JsonCut).
    using TCut = std::size_t (*)(std::string_view value, std::size_t end);

    explicit TRowText(TStreamBuffer& stream) : stream_(stream), out_(stream.Text()) {}
    TRowText(const TRowText&) = delete;
    TRowText& operator=(const TRowText&) = delete;

    static bool Large(std::string_view value) { return value.size() > kLargeValue; }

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

    // A value's text, appended by append(out, piece): in one piece up to
    // kLargeValue, else in pieces, each block going out once it is full.
    template <class TAppend>
    void AppendPieces(std::string_view value, TAppend append, TCut cut = nullptr) {
        std::string& out = Out();
        if (!Large(value)) return append(out, value);
        for (std::size_t at = 0; at < value.size();) {
            std::size_t end = std::min(at + kPiece, value.size());
            if (cut && end < value.size()) end = cut(value, end);
            append(out, value.substr(at, end - at));
            at = end;
            stream_.Written();
        }
    }
    // The same with write(char* out, std::string_view piece), which puts down
    // at most perByte bytes for each byte of the piece and returns their end.
    template <class TWrite>
    void WritePieces(std::string_view value, std::size_t perByte, TWrite write, TCut cut = nullptr) {
        AppendPieces(
            value,
            [&](std::string& out, std::string_view piece) {
                const std::size_t start = out.size();
                out.resize(start + perByte * piece.size());
                out.resize(static_cast<std::size_t>(write(out.data() + start, piece) - out.data()));
            },
            cut);
    }

private:
    TStreamBuffer& stream_;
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

#pragma once
// What the record sinks that write one text stream (SQL dumps, JSON Lines)
// share: how their tables are opened, the block buffer they write through,
// and the counts of what their values could not carry.

#include "RecordSink.h"
#include "TextWriter.h"
#include "engine/CodePage.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace dorvek {

// Open options for these sinks: names and text delivered in UTF-8, and a
// table that records no code page read as DOS code page 437 whatever the
// locale, as the csv layout does, so that the bytes are the same on every
// machine.
void OpenForUtf8Stream(TCodePageOptions& open);

// The stream's bytes gather here and go to the writer in blocks of about
// kBlock bytes, not a write per value.
class TStreamBuffer {
public:
    static constexpr std::size_t kBlock = 64 * 1024;

    explicit TStreamBuffer(TTextWriter& out) : out_(out) { text_.reserve(2 * kBlock); }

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
    TTextWriter& out_;
    std::string text_;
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

#pragma once
// The record sink of the text layouts: a line layout, the text writer its
// lines go through and the target the writer writes into.

#include "LineLayout.h"
#include "RecordSink.h"
#include "TextTarget.h"
#include "TextWriter.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace dorvek {

// When the lines leave the process.
enum class TFlush {
    EachRecord, // every record line is written and flushed before the next record is read
    // Lines gather into large writes: for a target nobody sees until it is
    // complete, and for standard output. A run that fails still writes every
    // line it finished into a stream; a file is taken back whole anyway.
    Blocks,
};

// The size of a large write.
inline constexpr std::size_t kBlockWrite = 1 << 20;

class TLineSink final : public TRecordSink, private TLineSpill {
public:
    // target: opened in BeginRun and committed in EndRun; nullptr when the
    // caller has opened out and closes it itself.
    TLineSink(TLineLayout& layout, TTextWriter& out, TTextTarget* target, TFlush flush = TFlush::EachRecord)
        : layout_(layout), out_(out), target_(target), flush_(flush) {}

    // A layout like the sink's for each worker that lays out a part of a
    // table (PartWriter); without one the records come one after the other.
    using TLayoutMaker = std::function<std::unique_ptr<TLineLayout>()>;
    void SetLayoutMaker(TLayoutMaker make) { makeLayout_ = std::move(make); }

    void BeginRun() override;
    // What the layout puts before the first line and the header line: they
    // may still wait in the writer's buffer when the first record is read.
    void BeginTable(const TSinkTable& table) override;
    void Record() override;
    void EndTable(TTableNotes&) override;
    void EndRun() override;
    void Abort() noexcept override;
    std::string PendingFile() const override { return target_ ? target_->PendingFile() : std::string(); }
    // In large writes only: the window's lines are written one by one.
    std::unique_ptr<TPartWriter> PartWriter() const override;
    void AppendPart(std::string_view lines) override;

private:
    void WriteBlock();
    // A large cell's piece: the line so far goes out.
    void Spill(std::string& line) override;

    TLineLayout& layout_;
    TTextWriter& out_;
    TTextTarget* target_;
    TFlush flush_;
    TLayoutMaker makeLayout_;
    bool spilled_ = false; // the current record's line went out in part
    // The lines not yet written: one line, or a block of finished lines.
    std::string line_;
};

} // namespace dorvek

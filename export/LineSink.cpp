#include "LineSink.h"

namespace dorvek {

void TLineSink::BeginRun() {
    if (target_) target_->Open(out_);
}

void TLineSink::BeginTable(const TSinkTable& table) {
    layout_.Begin(*table.Data);
    layout_.SetSpill(this);
    line_.clear();
    layout_.AppendPreamble(line_);
    layout_.AppendHeaderLine(line_);
    if (flush_ == TFlush::EachRecord) out_.Write(line_);
}

void TLineSink::Record() {
    if (flush_ == TFlush::EachRecord) {
        line_.clear();
        layout_.AppendRecordLine(line_);
        out_.Write(line_);
        out_.Flush();
        return;
    }
    const std::size_t finished = line_.size();
    spilled_ = false;
    try {
        layout_.AppendRecordLine(line_);
    } catch (...) {
        // Nothing of a line broken off, but for the pieces of a large cell gone out.
        if (spilled_) line_.clear();
        else line_.resize(finished);
        throw;
    }
    if (line_.size() >= kBlockWrite) WriteBlock();
}

void TLineSink::Spill(std::string& line) {
    spilled_ = true;
    std::string pieces;
    pieces.swap(line);
    out_.Write(pieces);
    pieces.clear();
    line.swap(pieces);
}

// A block that fails to go out is not tried again.
void TLineSink::WriteBlock() {
    std::string block;
    block.swap(line_);
    out_.Write(block);
    block.clear();
    line_.swap(block); // its room serves the next block
}

void TLineSink::EndTable(TTableNotes&) {
    if (flush_ == TFlush::Blocks) WriteBlock();
}

namespace {

// The lines of a worker's part, from a layout of its own.
class TLinePartWriter final : public TPartWriter {
public:
    explicit TLinePartWriter(std::unique_ptr<TLineLayout> layout) : layout_(std::move(layout)) {}
    void Begin(const TDataSet& part) override { layout_->Begin(part); }
    void Record(std::string& out) override { layout_->AppendRecordLine(out); }

private:
    std::unique_ptr<TLineLayout> layout_;
};

} // namespace

std::unique_ptr<TPartWriter> TLineSink::PartWriter() const {
    if (flush_ != TFlush::Blocks || !makeLayout_) return nullptr;
    return std::make_unique<TLinePartWriter>(makeLayout_());
}

void TLineSink::AppendPart(std::string_view lines) {
    line_.append(lines);
    if (line_.size() >= kBlockWrite) WriteBlock();
}

void TLineSink::EndRun() {
    if (target_) target_->Commit(out_);
}

void TLineSink::Abort() noexcept {
    // What a stream was given line by line before stays given: the finished lines go out.
    if (flush_ == TFlush::Blocks && !line_.empty() && target_ && target_->KeepsWhatWasWritten()) {
        try {
            out_.Write(line_);
            out_.Flush();
        } catch (...) {
        }
    }
    line_.clear();
    if (target_) target_->Discard(out_);
}

} // namespace dorvek

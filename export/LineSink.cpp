#include "LineSink.h"

namespace dorvek {

void TLineSink::BeginRun() {
    if (target_) target_->Open(out_);
}

void TLineSink::BeginTable(const TSinkTable& table) {
    layout_.Begin(*table.Data);
    line_.clear();
    layout_.AppendPreamble(line_);
    layout_.AppendHeaderLine(line_);
    out_.Write(line_);
}

void TLineSink::Record() {
    line_.clear();
    layout_.AppendRecordLine(line_);
    out_.Write(line_);
    if (flush_ == TFlush::EachRecord) out_.Flush();
}

void TLineSink::EndRun() {
    if (target_) target_->Commit(out_);
}

void TLineSink::Abort() noexcept {
    if (target_) target_->Discard(out_);
}

} // namespace dorvek

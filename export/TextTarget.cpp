#include "TextTarget.h"

#include "TargetFile.h"

namespace dorvek {

void TNewFileTarget::Open(TTextWriter& out) { CreateTargetFile(fileName_, out); }

void TNewFileTarget::Discard(TTextWriter& out) noexcept {
    // The file keeps what was written before the failure.
    try {
        out.Close();
    } catch (...) {
    }
}

void TWholeFileTarget::Discard(TTextWriter& out) noexcept {
    // What is buffered is not wanted: the temporary file goes whole.
    target_.Discard();
    (void)out;
}

} // namespace dorvek

#include "TextStreamSink.h"

namespace dorvek {

namespace {

// The DOS code page of the C locale, for tables that record none.
constexpr int kFixedOemCodePage = 437;

} // namespace

void OpenForUtf8Stream(TCodePageOptions& open) {
    open.TargetCharset = "UTF-8";
    open.LocaleOemCodePage = kFixedOemCodePage;
}

void TStreamBuffer::Flush() {
    if (text_.empty()) return;
    out_.Write(text_);
    gone_ += text_.size();
    text_.clear();
    // A very large value leaves no large buffer behind.
    if (text_.capacity() > 16 * kBlock) {
        text_.shrink_to_fit();
        text_.reserve(2 * kBlock);
    }
}

void TStreamBuffer::Drop() noexcept { text_.clear(); }

void TStreamBuffer::SendInstead(std::string_view text) noexcept {
    Drop();
    try {
        out_.Write(text);
        out_.Flush();
        gone_ += text.size();
    } catch (...) {
    }
}

void TLostValues::Warn(const std::string& shownSource, TTableNotes& notes) const {
    const std::string where = "Uyarı: " + shownSource + ": ";
    if (CutTexts != 0)
        notes.Warnings.push_back(where + std::to_string(CutTexts) +
                                 " metin ilk sıfır baytında kesildi, sonrası yazılmadı.");
    if (NotNumbers != 0)
        notes.Warnings.push_back(where + std::to_string(NotNumbers) +
                                 " sayı değeri (NaN ya da sonsuz) bu biçimde tutulamadığından boş yazıldı.");
}

} // namespace dorvek

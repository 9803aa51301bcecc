#pragma once
// Which code page a table's text is in, found from the text itself. The
// detector (uchardet) says which language and character set the bytes look
// like; the letters each of our code pages makes of the bytes then decide
// between the DOS and the Windows code pages of that language.

#include <cstddef>
#include <string>
#include <string_view>

namespace dorvek {

// The bytes a detection looks at: text values joined by line ends. Only bytes
// above 0x7F tell code pages apart, so a value of ASCII alone is left out
// unless it is asked for (field names: they are few); the whole is bounded.
class TTextSample {
public:
    static constexpr std::size_t kMaxBytes = 32 * 1024;
    static constexpr std::size_t kMaxValue = 2 * 1024; // of one value; the rest is left out
    // Enough to decide; a sample that holds this many is full before kMaxBytes.
    static constexpr std::size_t kEnoughHighBytes = 4096;

    void Add(std::string_view text, bool evenAscii = false);
    // No room left for a line end and a byte, or enough bytes above 0x7F.
    bool Full() const { return text_.size() + 2 > kMaxBytes || high_ >= kEnoughHighBytes; }
    const std::string& Text() const { return text_; }
    // Its bytes above 0x7F.
    std::size_t HighBytes() const { return high_; }

private:
    std::string text_;
    std::size_t high_ = 0;
};

// Who wrote a table, by its level: Paradox for DOS wrote the levels 3.0 to 4.x,
// the Windows programs 5.x and 7.x.
enum class TTextEra { Dos, Windows };
TTextEra EraOfLevel(int versionByte);

struct TCodePageGuess {
    static constexpr int kSure = 50;
    // The code page the text reads best in; 0 when none fits: no byte above
    // 0x7F, or the detector sees no language of these code pages.
    int CodePage = 0;
    // From 0 to 100: the share of the sample's bytes above 0x7F that are
    // letters of the code page's alphabet, less when there are fewer than 32
    // of them or when another code page the detector also takes reads them
    // nearly as well.
    int Confidence = 0;
    std::size_t HighBytes = 0;
    // What the detector named for the bytes as they are; empty when nothing.
    std::string DetectorAnswer;
    bool Sure() const { return CodePage != 0 && Confidence >= kSure; }
};

// preferred: the code page the table records; among code pages that read the
// sample alike it is kept, then one of the table's era.
TCodePageGuess DetectCodePage(const TTextSample& sample, TTextEra era, int preferred = 0);

// True when the two code pages make different text of the sample.
bool ReadDifferently(const TTextSample& sample, int codePageA, int codePageB);

} // namespace dorvek

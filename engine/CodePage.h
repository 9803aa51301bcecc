#pragma once
// Code pages: the machine's ANSI code page and conversions between code pages
// (glibc iconv underneath). Code pages go by their Windows numbers.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace dorvek {

inline constexpr int kCodePageUtf8 = 65001;
// HP Roman-8 has no Windows number; this is the one IBM gives it.
inline constexpr int kCodePageRoman8 = 1051;

// The locale name the platform uses for a category: LC_ALL, else the
// category's own variable (LC_CTYPE, LC_NUMERIC, LC_TIME ...), else LANG;
// empty values count as unset. Empty when none is set.
std::string LocaleNameFor(const char* category);

// The ANSI code page Windows would use for the user's locale: the language of
// LC_ALL, else LC_CTYPE, else LANG. C, POSIX or nothing set give 1252.
int AnsiCodePage();
// The same rule for one locale name ("tr_TR.UTF-8", "zh_TW", "C" ...).
int AnsiCodePageForLocale(std::string_view locale);

// The DOS (OEM) code page of the same locale: 857 for Turkish, 437 for US
// English and C/POSIX, 850 for the other Western European languages ...
int OemCodePage();
int OemCodePageForLocale(std::string_view locale);

// The iconv name of a code page, or nullptr when we do not know it.
const char* CodePageCharset(int codePage);
// The code page of an iconv name ("UTF-8", "CP1254", "IBM857" ...), letter
// case ignored; 0 when it is not one of ours.
int CodePageOfCharset(std::string_view charset);
bool IsKnownCodePage(int codePage);
// One byte per character (every code page we know except the East Asian ones and UTF-8).
bool IsSingleByteCodePage(int codePage);

// A character the target lacks, and a byte that is not valid in the source,
// each become "?". An unknown code page raises EDatabaseError.
std::string ConvertCodePage(std::string_view text, int fromCodePage, int toCodePage);
std::string Utf8ToAnsi(std::string_view utf8, int codePage);
std::string AnsiToUtf8(std::string_view text, int codePage);

// Letter case ignored, as names are compared: a fold table of one code page's
// bytes. Every i-like letter (I, i, dotted I, dotless i) folds to "i", so that
// names that are the same under Turkish or under Western rules count as equal.
class TCaseFolding {
public:
    explicit TCaseFolding(int codePage);
    // Built once per code page.
    static std::shared_ptr<const TCaseFolding> For(int codePage);
    unsigned char Fold(unsigned char c) const { return fold_[c]; }
    bool Equal(std::string_view a, std::string_view b) const;
    // Every byte folded: names Equal calls equal have the same folded text.
    std::string Folded(std::string_view text) const;

private:
    unsigned char fold_[256];
};

// Character sets by their iconv names ("UTF-8", "ISO-8859-9", "CP1254" ...).
// Known: iconv can convert into it (a name with "/" suffixes is not taken).
bool IsKnownCharset(std::string_view charset);
// True when tab, CR, LF and the printable ASCII characters come out as the
// same single bytes, so that text of them can be written around converted text.
bool CharsetKeepsAscii(std::string_view charset);
// True when a character's bytes depend on what came before it: a shift state
// that escape sequences switch (ISO-2022-*, UTF-7, HZ ...). Text of such a
// character set cannot be converted value by value and put between
// delimiters. The known families by name, any other by CharsetShiftsState.
bool CharsetHasShiftStates(std::string_view charset);
// The behaviour alone: a letter of one of several scripts, written twice,
// comes out other than its bytes twice over.
bool CharsetShiftsState(std::string_view charset);

// What a conversion could not carry: bytes the source code page leaves
// undefined (into a named character set they become U+FFFD, or "?" where the
// target lacks that too; into a code page given by number "?") and characters
// the target lacks (they become "?").
struct TConversionCounts {
    std::uint64_t Undefined = 0;
    std::uint64_t Unmappable = 0;
    bool Any() const { return Undefined != 0 || Unmappable != 0; }
};

inline TConversionCounts Sum(const TConversionCounts& a, const TConversionCounts& b) {
    return {a.Undefined + b.Undefined, a.Unmappable + b.Unmappable};
}

// For converting many values between the same two code pages: single-byte
// sources go through a 256-entry table built once per pair; others keep their
// iconv handles. Not to be shared between threads.
class TCodePageConverter {
public:
    TCodePageConverter(int fromCodePage, int toCodePage);
    // Into a character set given by its iconv name, counting what it cannot
    // carry (see TConversionCounts). An unknown name raises EDatabaseError.
    TCodePageConverter(int fromCodePage, const std::string& toCharset);
    ~TCodePageConverter();
    TCodePageConverter(TCodePageConverter&&) noexcept;
    TCodePageConverter& operator=(TCodePageConverter&&) noexcept;

    // The iconv name of the target.
    const std::string& ToCharset() const;
    // What the conversions so far could not carry.
    const TConversionCounts& Counts() const;
    void ResetCounts();
    // True when text of bytes below 0x80 comes out unchanged.
    bool KeepsAscii() const;
    // Replaces out's contents; reuses its storage.
    void Convert(std::string_view text, std::string& out) const;
    std::string Convert(std::string_view text) const;

private:
    void ConvertCounting(std::string_view text, std::string& out) const;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace dorvek

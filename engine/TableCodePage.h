#pragma once
// The code page of a table found from its own text: the sample an open
// table's reader gives, and what the detection made of it beside what the
// table records.

#include "CodePageDetect.h"
#include "OpenOptions.h"

#include <cstddef>
#include <cstdint>

namespace dorvek {

class TLazyBlobFile;
class TParadoxReader;

struct TCodePageDetection {
    TCodePageGuess Guess;
    // What the table's own rules give for its text (its header, its driver,
    // or the default for a table that records none), and from where.
    int TableCodePage = 0;
    TCodePageSource TableSource = TCodePageSource::Header;
    // The guess makes other text of the sample than TableCodePage does.
    bool ReadsOtherwise = false;
    // A protected table read without its password: only the names were looked at.
    bool NamesOnly = false;
    // The text looks confidently like another code page than the one the table gives.
    bool Disagrees() const { return Guess.Sure() && ReadsOtherwise; }
};

// The bounds of a table's sample, beside TTextSample's own.
inline constexpr std::uint64_t kSampleRecordBytes = 4 * 1024 * 1024; // records looked at
inline constexpr std::uint32_t kSampleMemoBytes = 16 * 1024;         // a longer memo gives its leader
inline constexpr int kSampleMemoReads = 64;                          // memos read from the .MB

// The field names, then the alpha values and memo text of the records in
// table order, until the sample is full or the bounds above are reached
// (formatted memos are binary and left out). A protected table whose blocks
// are not being decrypted gives its names alone (namesOnly). Damage ends the
// sample where it is met, without a word: the run meets it again. The walk
// is left anywhere: First starts it again. blobs may be nullptr.
TTextSample SampleTableText(TParadoxReader& reader, TLazyBlobFile* blobs, bool& namesOnly);

// Samples the table and detects its code page. With apply, the reader then
// takes the guess as the code page of its text when the guess is sure and
// reads the text otherwise than the table's own code page.
TCodePageDetection DetectTableCodePage(TParadoxReader& reader, TLazyBlobFile* blobs, bool apply);

} // namespace dorvek

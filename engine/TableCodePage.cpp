#include "TableCodePage.h"

#include "BlobFile.h"
#include "Exceptions.h"
#include "ParadoxFormat.h"
#include "ParadoxReader.h"

#include <cstring>
#include <string>
#include <string_view>

namespace dorvek {

namespace {

// A text up to its first zero byte.
std::string_view UpToZero(const void* p, std::size_t n) {
    const void* zero = std::memchr(p, 0, n);
    return {static_cast<const char*>(p), zero ? static_cast<std::size_t>(static_cast<const char*>(zero) -
                                                                           static_cast<const char*>(p))
                                              : n};
}

} // namespace

TTextSample SampleTableText(TParadoxReader& reader, TLazyBlobFile* blobs, bool& namesOnly) {
    TTextSample sample;
    for (const TParadoxField& field : reader.Fields()) sample.Add(field.name, true);
    namesOnly = reader.KeyWord() != 0 && !reader.Decrypting();
    if (namesOnly) return sample;

    const std::uint64_t recordSize = static_cast<std::uint64_t>(reader.RecordSize());
    std::uint64_t looked = 0;
    int memoReads = 0;
    std::string memo;
    try {
        for (bool more = reader.First(); more && !sample.Full() && looked < kSampleRecordBytes;
             more = reader.Next(), looked += recordSize) {
            const unsigned char* record = reader.Record();
            for (const TParadoxField& field : reader.Fields()) {
                const unsigned char* p = record + field.offset;
                const auto width = static_cast<std::size_t>(field.width);
                if (field.code == paradox::kAlpha) {
                    sample.Add(UpToZero(p, width));
                } else if (field.code == paradox::kMemo && width >= TBlobPointer::kTailSize) {
                    const TBlobPointer pointer = TBlobPointer::Decode(p, width);
                    if (pointer.IsNull()) continue;
                    if (pointer.InLeader() || pointer.length > kSampleMemoBytes || !blobs ||
                        memoReads >= kSampleMemoReads) {
                        sample.Add(UpToZero(pointer.leader.data(), std::min<std::size_t>(pointer.leader.size(),
                                                                                          pointer.length)));
                        continue;
                    }
                    ++memoReads;
                    try {
                        blobs->ReadValue(pointer, field.code, memo);
                        sample.Add(UpToZero(memo.data(), memo.size()));
                    } catch (const Exception&) {
                        // A value that cannot be read is the run's to report.
                    }
                }
            }
        }
    } catch (const Exception&) {
        // Damage: the records before it are the sample.
    }
    return sample;
}

TCodePageDetection DetectTableCodePage(TParadoxReader& reader, TLazyBlobFile* blobs, bool apply) {
    TCodePageDetection detection;
    detection.TableCodePage = reader.CodePage();
    detection.TableSource = reader.CodePageSource();
    const TTextSample sample = SampleTableText(reader, blobs, detection.NamesOnly);
    detection.Guess = DetectCodePage(sample, EraOfLevel(reader.Version()), detection.TableCodePage);
    detection.ReadsOtherwise = detection.Guess.CodePage != 0 &&
                               ReadDifferently(sample, detection.Guess.CodePage, detection.TableCodePage);
    if (apply && detection.Disagrees()) reader.UseCodePage(detection.Guess.CodePage, TCodePageSource::Detection);
    return detection;
}

} // namespace dorvek

// libFuzzer target: a table and its .MB file together, every large-object
// value of every record read. Input: u32 (little-endian) length of the table,
// the table's bytes, then the .MB's bytes (see BlobInput.h). A protected
// table's blocks are taken as they are, its .MB is decrypted with its key.
// Failures must come as the engine's exceptions, never as a crash, a hang or
// a read out of bounds; a value read must have the length its record says.
#include "BlobInput.h"

#include "engine/BlobFile.h"
#include "engine/ByteSource.h"
#include "engine/Exceptions.h"
#include "engine/ParadoxFormat.h"
#include "engine/ParadoxReader.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dorvek;
    const dorvek::fuzz::TBlobInput input = dorvek::fuzz::SplitBlobInput(data, size);
    std::unique_ptr<TParadoxReader> reader;
    try {
        reader = std::make_unique<TParadoxReader>(std::make_unique<TMemorySource>(input.table), "fuzz.db", WithLocaleDefaults({}));
    } catch (const Exception&) {
        return 0;
    }
    reader->SetBlockTransform([](std::uint32_t, unsigned char*, std::size_t) {});
    TLazyBlobFile mb([&] { return input.hasMb ? std::make_unique<TMemorySource>(input.mb) : nullptr; }, "fuzz.mb",
                     reader->KeyWord());
    std::string value;
    try {
        for (bool more = reader->First(); more; more = reader->Next()) {
            for (const TParadoxField& f : reader->Fields()) {
                using namespace paradox;
                if (f.code != kMemo && f.code != kBlob && f.code != kFmtMemo && f.code != kOle && f.code != kGraphic)
                    continue;
                const unsigned char* field = reader->Record() + f.offset;
                const TBlobPointer p = TBlobPointer::Decode(field, static_cast<std::size_t>(f.width));
                try {
                    const bool present = mb.ReadValue(p, f.code, value);
                    const std::size_t expected = p.length - (HasTypedHeader(f.code) ? kTypedBlobHeader : 0);
                    if (present != !p.IsNull() || (present && value.size() != expected)) __builtin_trap();
                } catch (const EDatabaseError&) {
                }
            }
        }
    } catch (const Exception&) {
    }
    return 0;
}

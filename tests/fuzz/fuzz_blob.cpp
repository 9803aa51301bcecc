// libFuzzer target: a table and its .MB file together, every large-object
// value of every record read, by the .MB reader over the walk of the blocks
// and again through the table source's fields (text into UTF-8). Input: u32
// (little-endian) length of the table, the table's bytes, then the .MB's bytes
// (see BlobInput.h). For the reader a protected table's blocks are taken as
// they are, its .MB is decrypted with its key; the table source refuses it
// (no password). Failures must come as the engine's exceptions, never as a
// crash, a hang or a read out of bounds; a value read must have the length its
// record says; the salvaging table source fails on nothing and reports each
// value it could not read.
#include "BlobInput.h"

#include "engine/BlobFile.h"
#include "engine/ByteSource.h"
#include "engine/Exceptions.h"
#include "engine/ParadoxFormat.h"
#include "engine/ParadoxReader.h"
#include "engine/Table.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// Every large-object field of every record through TTable, as the csv layout
// asks for them: IsNull, then AsBytes. A salvaging table must not fail at all
// once open: a value it cannot read is blank.
void WalkTable(const dorvek::fuzz::TBlobInput& input, dorvek::TDamage damage) {
    using namespace dorvek;
    TTable table;
    table.Options.TargetCharset = "UTF-8";
    table.Options.Passwords = std::vector<std::string>{};
    table.Options.PasswordPrompt = TPasswordPrompt{};
    table.Options.Damage = damage;
    // The salvage walk also finds the code page from the text, memos from the .MB among it.
    if (damage == TDamage::Salvage) table.Options.SourceCodePage = kCodePageAuto;
    try {
        table.Open(std::make_unique<TMemorySource>(input.table), "fuzz.db",
                   input.hasMb ? std::make_unique<TMemorySource>(input.mb) : nullptr);
    } catch (const Exception&) {
        return;
    }
    const bool salvage = damage == TDamage::Salvage;
    std::size_t lost = 0;
    try {
        for (table.First(); !table.Eof(); table.Next()) {
            for (int i = 0; i < table.FieldCount(); ++i) {
                const auto* f = dynamic_cast<const TBlobField*>(table.Fields(i));
                if (!f) continue;
                const bool null = f->IsNull();
                try {
                    const std::string_view bytes = f->AsBytes();
                    if (null && !bytes.empty()) __builtin_trap();
                    using namespace paradox;
                    if (f->Code() == kMemo || f->Code() == kFmtMemo) {
                        // Text ends before its first zero byte, and UTF-8 makes none.
                        if (bytes.find('\0') != std::string_view::npos) __builtin_trap();
                    } else if (!null) {
                        const std::size_t expected = f->Pointer().length - (HasTypedHeader(f->Code()) ? kTypedBlobHeader : 0);
                        if (bytes.size() != expected) __builtin_trap();
                    }
                    // Asked again in the same record: the same value, not read anew.
                    if (f->AsBytes().data() != bytes.data()) __builtin_trap();
                    if (salvage && null && f->Pointer().length != 0) ++lost;
                } catch (const EDatabaseError&) {
                    if (salvage) __builtin_trap();
                }
            }
        }
    } catch (const Exception&) {
        if (salvage) __builtin_trap();
    }
    // Each value lost is reported, once.
    if (salvage) {
        std::size_t reported = 0;
        for (const TSalvageLoss& loss : table.SalvageReport().Losses)
            reported += loss.Kind == TLossKind::ValueUnreadable;
        if (reported != lost) __builtin_trap();
    }
}

} // namespace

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
    WalkTable(input, TDamage::Fail);
    WalkTable(input, TDamage::Salvage);
    return 0;
}

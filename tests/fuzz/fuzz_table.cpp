// libFuzzer target: open a table from memory, walk every record and read every
// field in every way. Failures must come as the engine's exceptions, never as a
// crash, a hang or a read out of bounds; a salvage walk must not fail at all
// once the table is open.
#include "engine/ByteSource.h"
#include "engine/Exceptions.h"
#include "engine/Table.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace {

// Opens the input, walks every record and reads every field in every way.
void Walk(const std::uint8_t* data, std::size_t size, dorvek::TDamage damage) {
    using namespace dorvek;
    TTable table;
    table.Options.Damage = damage;
    // The salvage walk also finds the code page from the text, sampling the records first.
    if (damage == TDamage::Salvage) table.Options.SourceCodePage = kCodePageAuto;
    try {
        table.Open(std::make_unique<TMemorySource>(std::string_view(reinterpret_cast<const char*>(data), size)),
                   "fuzz.db");
    } catch (const Exception&) {
        return;
    }
    volatile double sink = 0;
    std::uint64_t records = 0;
    try {
        for (table.First(); !table.Eof(); table.Next()) {
            ++records;
            for (int i = 0; i < table.FieldCount(); ++i) {
                TField* f = table.Fields(i);
                sink = sink + f->IsNull() + f->AsInteger() + f->AsFloat() + f->AsDateTime() + f->AsBoolean() +
                       static_cast<double>(f->AsBytes().size()) + f->DisplayWidth();
                if (table.FindField(f->FieldName()) == nullptr) __builtin_trap();
            }
        }
        if (damage == TDamage::Salvage) {
            // Each block gives its records at most once: no more records than the blocks present can
            // hold, and no more blocks skipped than there are.
            const TParadoxReader& reader = *table.Reader();
            const std::uint64_t perBlock = static_cast<std::uint64_t>(reader.BlockSize() - 6) / reader.RecordSize();
            if (records > perBlock * reader.BlocksPresent()) __builtin_trap();
            if (table.SalvageReport().RecordsRead != records) __builtin_trap();
            if (table.SalvageReport().BlocksSkipped() > reader.BlocksPresent()) __builtin_trap();
        }
        table.Next();
        table.First();
    } catch (const Exception&) {
        // Salvage passes every damage of the blocks by.
        if (damage == TDamage::Salvage) __builtin_trap();
    }
}

} // namespace

// Each input is walked twice: as the window reads it, and in salvage mode.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Walk(data, size, dorvek::TDamage::Fail);
    Walk(data, size, dorvek::TDamage::Salvage);
    return 0;
}

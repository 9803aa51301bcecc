// libFuzzer target: open a table from memory, walk every record and read every
// field in every way. Failures must come as the engine's exceptions, never as a
// crash, a hang or a read out of bounds.
#include "engine/ByteSource.h"
#include "engine/Exceptions.h"
#include "engine/Table.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dorvek;
    TTable table;
    try {
        table.Open(std::make_unique<TMemorySource>(std::string_view(reinterpret_cast<const char*>(data), size)),
                   "fuzz.db");
    } catch (const Exception&) {
        return 0;
    }
    volatile double sink = 0;
    try {
        for (table.First(); !table.Eof(); table.Next()) {
            for (int i = 0; i < table.FieldCount(); ++i) {
                TField* f = table.Fields(i);
                sink = sink + f->IsNull() + f->AsInteger() + f->AsFloat() + f->AsDateTime() + f->AsBoolean() +
                       static_cast<double>(f->AsBytes().size()) + f->DisplayWidth();
                if (table.FindField(f->FieldName()) == nullptr) __builtin_trap();
            }
        }
        table.Next();
        table.First();
    } catch (const Exception&) {
    }
    return 0;
}

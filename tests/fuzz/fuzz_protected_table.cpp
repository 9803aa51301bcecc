// libFuzzer target: a password-protected table behind its password check. The
// input is the plain content of the data blocks; the target encrypts them under
// the key of a fixed password and puts them behind the header of a protected
// 7.x table, so that the engine checks the password, decrypts every block and
// reads the records. The tail of the input also feeds the decrypting .MB source.
#include "engine/ByteSource.h"
#include "engine/EngineApi.h"
#include "engine/Exceptions.h"
#include "engine/Table.h"
#include "engine/crypto/Crypto.h"
#include "engine/crypto/DecryptingSource.h"
#include "tests/support/ParadoxWriter.h"

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace {

constexpr const char* kPassword = "fuzz";
constexpr std::size_t kBlockSize = 1024;

struct Protected {
    std::string header;
    std::uint32_t key = 0;
};

// The header of a protected table from the test writer, and its key.
Protected MakeHeader() {
    const std::string path = "/tmp/dorvek_fuzz_protected_" + std::to_string(::getpid()) + ".db";
    {
        dorvek::test::ParadoxWriter w(path, dorvek::test::Level::V7, 1);
        w.AddField('+', "Id");
        w.AddField('A', 20, "Name");
        w.AddField('I', "Count");
        w.AddField('D', "Day");
        w.AddField('N', "Amount");
        w.AddField('L', "Flag");
        w.SetPassword(kPassword);
        w.AddRecord({1, "x", 2, 3, 4.5, true});
        w.Finish();
    }
    std::ifstream in(path, std::ios::binary);
    std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    Protected p;
    const std::size_t headerSize = static_cast<unsigned char>(file.at(2)) | static_cast<unsigned char>(file.at(3)) << 8;
    p.header = file.substr(0, headerSize);
    p.key = dorvek::crypto::TableKey(std::span(reinterpret_cast<const std::uint8_t*>(p.header.data()), headerSize));
    return p;
}

const Protected& Table() {
    static const Protected table = [] {
        dorvek::EngineInitialise(dorvek::kEngineInterfaceVersion, nullptr);
        dorvek::EngineAddPassword(kPassword);
        return MakeHeader();
    }();
    return table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dorvek;
    const Protected& p = Table();
    if (p.key == 0) __builtin_trap();

    std::string file = p.header;
    const std::size_t blocks = (size + kBlockSize - 1) / kBlockSize;
    for (std::size_t n = 0; n < blocks; ++n) {
        std::string block(kBlockSize, '\0');
        const std::size_t have = std::min(kBlockSize, size - n * kBlockSize);
        block.replace(0, have, reinterpret_cast<const char*>(data) + n * kBlockSize, have);
        crypto::EncryptDbBlock(std::span(reinterpret_cast<std::uint8_t*>(block.data()), kBlockSize), p.key,
                               static_cast<std::uint32_t>(n + 1));
        file += block.substr(0, have);  // a short input makes a block cut short
    }

    TTable table;
    try {
        table.Open(std::make_unique<TMemorySource>(file), "fuzz.db");
        volatile double sink = 0;
        for (table.First(); !table.Eof(); table.Next())
            for (int i = 0; i < table.FieldCount(); ++i) {
                TField* f = table.Fields(i);
                sink = sink + f->IsNull() + f->AsInteger() + f->AsFloat() + f->AsDateTime() +
                       static_cast<double>(f->AsBytes().size());
            }
    } catch (const Exception&) {
    }

    // The same bytes as an encrypted .MB file, read at offsets the input picks.
    TDecryptingMbSource mb(std::make_unique<TMemorySource>(
                               std::string_view(reinterpret_cast<const char*>(data), size)),
                           p.key);
    char buf[600];
    for (std::size_t i = 0; i + 4 <= std::min<std::size_t>(size, 16); i += 4) {
        const std::uint64_t offset = (data[i] | data[i + 1] << 8) % (size + 300);
        const std::size_t length = (data[i + 2] | data[i + 3] << 8) % sizeof buf;
        if (mb.ReadAt(offset, buf, length) > length) __builtin_trap();
    }
    return 0;
}

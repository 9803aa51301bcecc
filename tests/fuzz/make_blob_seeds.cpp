// Writes the seeds of fuzz_blob: tables and their .MB files joined as the
// target reads them (BlobInput.h).
//   make_blob_seeds DIRECTORY            the committed seeds (tests/fuzz/seeds/blob/), from the test writer
//   make_blob_seeds DIRECTORY TABLE...   each table with the .MB beside it (the real tables, at build time)
#include "BlobInput.h"

#include "engine/BlobFile.h"
#include "engine/crypto/Crypto.h"
#include "tests/support/MbWriter.h"
#include "tests/support/ParadoxWriter.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

using namespace dorvek::test;

namespace {

// A path that cannot be opened gives an empty string and no error, since the iterator over a
// stream without a file starts at its end.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The letters run on from first and start again after 26, so a misplaced piece of a long value
// shows up when it is read back. The run is not held to letters: from 'k' (107) it reaches 132,
// beyond ASCII.
std::string Text(std::size_t n, char first) {
    std::string s(n, ' ');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(first + i % 26);
    return s;
}

// Builds a table with the writer in a temporary file and returns its bytes.
template <class Fill> std::string Table(Level level, Fill fill) {
    // The process id keeps two runs at the same time from writing the same temporary file.
    const std::string path = "/tmp/dorvek_blob_seed_" + std::to_string(::getpid()) + ".db";
    {
        ParadoxWriter w(path, level, 1);
        fill(w);
        w.Finish();
    }
    std::string bytes = ReadFile(path);
    std::remove(path.c_str());
    return bytes;
}

void WriteSeeds(const std::string& dir) {
    using dorvek::fuzz::JoinBlobInput;
    {
        MbWriter mb;
        // The table is built while mb fills, because each record carries the location that Store
        // returns. For the same reason mb.Bytes() is taken only after Table has returned.
        const std::string table = Table(Level::V7, [&](ParadoxWriter& w) {
            w.AddField('+', "Id");
            w.AddField('M', 20, "Memo");
            w.AddRecord({1, mb.Store('M', 20, "in the leader")});
            w.AddRecord({2, mb.Store('M', 20, Text(300, 'a'), BlobPlace::Slot)});
            // With the 9-byte block header this value takes 5009 bytes, so its block spans two
            // 4096-byte units.
            w.AddRecord({3, mb.Store('M', 20, Text(5000, 'A'), BlobPlace::Single)});
            w.AddRecord({4, Value()});
        });
        WriteFile(dir + "/memo7", JoinBlobInput(table, mb.Bytes()));
    }
    {
        MbWriter mb;
        const std::string table = Table(Level::V5, [&](ParadoxWriter& w) {
            w.AddField('M', 11, "M");
            w.AddField('B', 10, "B");
            w.AddField('F', 10, "F");
            w.AddField('O', 10, "O");
            w.AddField('G', 20, "G");
            // The length is given because these bytes begin with a zero, where a C string would
            // end.
            w.AddRecord({mb.Store('M', 11, "m"), mb.Store('B', 10, std::string("\0\1\2", 3), BlobPlace::Slot),
                         mb.Store('F', 10, Text(40, 'f')), mb.Store('O', 10, Text(20, 'o')),
                         mb.Store('G', 20, "BM" + Text(30, 'g'))});
            // The last value is 2 bytes plus the 8-byte header of a graphic: 10 bytes, exactly the
            // leader of a field 20 wide. One byte more and Store would throw.
            w.AddRecord({mb.Store('M', 11, Text(100, 'm')), mb.Store('B', 10, Text(4200, 'b'), BlobPlace::Single),
                         Value(), mb.Store('O', 10, Text(3000, 'O'), BlobPlace::Single),
                         mb.Store('G', 20, "BM", BlobPlace::Leader)});
        });
        mb.AddFreeBlock();
        WriteFile(dir + "/types5", JoinBlobInput(table, mb.Bytes()));
    }
    {
        MbWriter mb;
        // SetPassword below derives the table's key word from the same password, so both files
        // share one key.
        mb.SetKey(dorvek::crypto::PasswordChecksum("fuzz"));
        const std::string table = Table(Level::V7, [&](ParadoxWriter& w) {
            w.SetPassword("fuzz");
            w.AddField('M', 15, "Memo");
            w.AddRecord({mb.Store('M', 15, Text(200, 'p'))});
            // 200 bytes go into a slot and 4500 into a block of their own, so both kinds of block
            // occur encrypted.
            w.AddRecord({mb.Store('M', 15, Text(4500, 'q'))});
        });
        WriteFile(dir + "/protected7", JoinBlobInput(table, mb.Bytes()));
    }
    {
        MbWriter mb;
        const std::string table = Table(Level::V4, [&](ParadoxWriter& w) {
            w.AddField('A', 8, "Name");
            w.AddField('M', 12, "Memo");
            w.SetRecordsPerBlock(3);
            // Memo lengths run from 0 to 207 in steps of 3. Only the empty one fits the 2-byte
            // leader; the other 69 need slots. Paragraphs run out before the 64 slots do, so they
            // spread over three blocks with 47, 20 and 2 values.
            for (int i = 0; i < 70; ++i)
                w.AddRecord({"n" + std::to_string(i), mb.Store('M', 12, Text(static_cast<std::size_t>(i * 3), 'k'))});
        });
        WriteFile(dir + "/slots4", JoinBlobInput(table, mb.Bytes()));
        // The same table without its .MB.
        WriteFile(dir + "/missing4", table);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string dir = argv[1];
    if (argc == 2) {
        WriteSeeds(dir);
        return 0;
    }
    for (int i = 2; i < argc; ++i) {
        const std::string table = argv[i];
        const std::string mb = dorvek::FindBlobFile(table);
        if (mb.empty()) {
            std::cerr << "no .MB beside " << table << "\n";
            return 1;
        }
        // For a bare file name rfind gives npos, and npos + 1 wraps to 0, so the whole name is
        // kept.
        const std::string name = table.substr(table.rfind('/') + 1);
        WriteFile(dir + "/" + name, dorvek::fuzz::JoinBlobInput(ReadFile(table), ReadFile(mb)));
    }
    return 0;
}

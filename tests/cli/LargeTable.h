#pragma once
// The table on which the runs' memory is measured: one record with the large
// BLOB and memo of LargeValues.h, both in the .MB file.

#include "tests/support/LargeValues.h"
#include "tests/support/MbWriter.h"
#include "tests/support/ParadoxWriter.h"

#include <string>

namespace dorvek::test {

// Writes the table (fields Id, Veri, Not) and its .MB file in a child
// process (WrittenByChild). False when the child failed.
inline bool WriteBigTable(const std::string& table, const std::string& mb) {
    return WrittenByChild([&] {
        MbWriter blobs;
        ParadoxWriter w(table, Level::V7);
        w.AddField('I', "Id");
        w.AddField('B', 10, "Veri");
        w.AddField('M', 10, "Not");
        w.AddRecord({1, blobs.Store('B', 10, BigBlob(), BlobPlace::Single),
                     blobs.Store('M', 10, BigMemo(), BlobPlace::Single)});
        w.Finish();
        blobs.Write(mb);
    });
}

} // namespace dorvek::test

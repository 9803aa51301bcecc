#pragma once
// One open table read by several workers at once: its chain cut into parts of
// whole blocks, each part read by a table source of its own, in any order and
// thread; their large-object values checked, in table order, against the .MB
// blocks the parts before them took, so that the parts give exactly what a
// walk of the whole table gives.

#include "BlobFile.h"
#include "CodePage.h"
#include "Table.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace dorvek {

class TTableParts {
public:
    using TPart = TTablePart;

    // The table, open and at its first record, cut into at least minParts
    // parts (as far as its blocks go) of at most maxPartBytes bytes of blocks;
    // nullptr when it cannot be read so: a table
    // not opened from a file, opened for salvage, a chain that a walk would
    // find damaged (the walk says so), a table of one part, a table whose .MB
    // is so large that parts in flight would hold too much of its text. It is read whole
    // then. The table must stay open while the parts are read.
    static std::unique_ptr<TTableParts> Split(TTable& table, std::size_t maxPartBytes, std::size_t minParts);

    std::size_t Count() const { return parts_.size(); }
    const TPart& Part(std::size_t part) const { return parts_[part]; }

    // A table source of the part's own, open at the part's first record (on
    // Eof after its last); its RecNo and messages count the whole table's
    // records. Any thread, any order.
    std::unique_ptr<TTable> Open(std::size_t part) const;
    // In table order, once the part's records were read: true when its values
    // took no .MB block or slot that a part before it took; false when a walk
    // of the whole table meets damage there: read the part again from Reopen,
    // which meets it where the walk does (or salvage passes it by).
    bool Accept(std::size_t part, const TTable& opened);
    std::unique_ptr<TTable> Reopen(std::size_t part) const;
    // The walk is over: the table counts the parts' records and conversions as
    // its own (ConversionCounts, CountWarning).
    void Finish(const TConversionCounts& partCounts);

private:
    explicit TTableParts(TTable& table) : table_(table) {}
    std::unique_ptr<TTable> OpenPart(std::size_t part, const TBlobClaims* taken) const;

    TTable& table_;
    std::vector<TPart> parts_;
    std::uint64_t records_ = 0;
    TBlobClaims taken_; // by the parts accepted so far
};

} // namespace dorvek

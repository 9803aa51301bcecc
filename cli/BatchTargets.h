#pragma once
// The files a batch run has written into, so that two tables aimed at one
// file under two spellings (a symbolic link between folders, a file system
// that ignores letter case) are told apart from two different files.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace dorvek::cli {

// What a target is aimed at, against the targets noted before it.
struct TBatchClaim {
    enum TKind {
        Free,       // a file of its own
        SameTable,  // the same table was converted into the same file before
        OtherTable, // another table was written into the same file before
    };
    TKind Kind = Free;
    std::string Source; // SameTable, OtherTable: the earlier table as it was given
    std::string Target; // and the earlier target as it was given
};

// Says on standard error what a claim that is not Free means for source's
// table and its target: a note for the same table (nothing more is done), a
// failure naming both tables and both targets for another.
void ReportClaim(const TBatchClaim& claim, const std::string& source, const std::string& target);

class TBatchTargets {
public:
    TBatchTargets() = default;
    // Lets go of the folders it holds.
    ~TBatchTargets();
    TBatchTargets(const TBatchTargets&) = delete;
    TBatchTargets& operator=(const TBatchTargets&) = delete;

    // Whether target, as it resolves now, is a file noted before: written from
    // another table (OtherTable), or tried from the same table (SameTable,
    // whether or not that worked). Files are the same when they resolve to the
    // same name in the same folder: symbolic links followed, a folder known by
    // its device and inode, and each name spelled as the file system stores it
    // where the system finds it under another spelling (letter case ignored).
    // A target that does not exist yet is Free unless it is spelled as one
    // tried before. Changes nothing on disk.
    TBatchClaim Check(const std::string& source, const std::string& target);
    // Notes that source was converted into target (written) or tried and failed.
    void Note(const std::string& source, const std::string& target, bool written);

private:
    struct TNoted {
        std::string Source, Target;
        std::string SourceKey; // the source as the file system names it
        bool Written;
    };
    // The file as the file system names it: its folder's canonical path and
    // the name as stored; empty when nothing of it exists.
    std::string KeyOf(const std::string& path);
    std::string FolderKey(const std::string& folder);
    std::string StoredName(const std::string& folderKey, const std::string& name);
    const std::set<std::string>& Listing(const std::string& folderKey, bool fresh);

    std::vector<TNoted> noted_;
    std::string checked_, checkedKey_; // the last target checked, and its key when it did not exist yet
    std::map<std::string, std::vector<std::size_t>> byKey_;    // target key -> indexes into noted_
    std::map<std::string, std::vector<std::size_t>> bySpelling_; // target as given -> indexes
    std::map<std::string, std::set<std::string>> listings_;    // folder key -> the names in it
    // Folders known by device and inode, held open so that their numbers stay
    // theirs for the run, with the key they were first known by.
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::string> folders_;
    std::vector<int> held_;
};

} // namespace dorvek::cli

#pragma once
// The tables a run's sources stand for, and where each one's text goes.

#include <string>
#include <vector>

namespace dorvek::cli {

// One table among the sources.
struct TSourceTable {
    std::string Path;     // the file as it is opened and named in messages
    std::string OutName;  // its file under an output folder, without extension ("sub/NAME" below a sub-folder)
};

// A folder among the sources, or below one, whose list of files could not be read.
struct TUnreadFolder {
    std::string Path;
    std::string Reason; // the system's
};

struct TSourceList {
    std::vector<TSourceTable> Tables;
    std::vector<TUnreadFolder> Unread;
    // Files in folders named as tables whose first bytes are no Paradox table's, in listing order.
    std::vector<std::string> PassedOver;
    // Source folders (as given) that hold no table, below them neither with recursive, and none unread.
    std::vector<std::string> Empty;
    // True when a source is a folder: the run stands for a list of tables, however many it holds.
    bool HasFolder = false;
};

// The tables of the sources, in the order given. A folder stands for its
// files whose names end in ".db" (in any letter case) and whose first bytes
// are a Paradox table's (LookAtFile; one that cannot be read is listed, and
// its open says why), in the byte order of their names; the other .db files
// go to PassedOver, and other files (indexes, memo and validity files) are no
// tables and are passed over unsaid. With recursive, a folder's sub-folders follow its own
// tables, each in name order, and their tables' OutName keeps the path below
// the source folder; a symbolic link to a folder below a source folder is not
// followed (a table that is a link is listed), and a folder reached twice (a
// bind mount) is listed once. Every other source is one table file, taken as it is given:
// whether it opens shows when it is read.
TSourceList ListTables(const std::vector<std::string>& sources, bool recursive = false);

// Says on standard error which folders could not be read; true when there were none.
bool ReportUnreadFolders(const TSourceList& sources);

// Says on standard error which files of the folders were passed over as no
// tables (one line each), which folders could not be read and which source
// folders hold no table. True when every folder was read and each source
// folder holds a table: files passed over do not change that.
bool ReportListing(const TSourceList& sources);

// True for a folder, or a symbolic link to one.
bool IsFolder(const std::string& path);

// "dir/NAME.DB" -> "dir/", "NAME.DB"; a bare name is looked up in the current
// directory ("./").
void SplitTablePath(const std::string& path, std::string& directory, std::string& name);

// The file name without its folder and its extension; a name that starts
// with its only dot keeps it.
std::string BaseName(const std::string& path);

// The file a table is written to under the output folder: FOLDER/NAME and
// the extension (".Csv", as the window writes them, unless another is given).
std::string TargetInFolder(const std::string& outDir, const TSourceTable& table,
                           const std::string& extension = ".Csv");

// True when a target stands for a folder: it ends in "/" or names a folder
// that exists (also through a link). The table then goes into that folder
// under its own name, as under an output folder.
bool IsFolderTarget(const std::string& target);

} // namespace dorvek::cli

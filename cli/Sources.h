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
    // True when a source is a folder: the run stands for a list of tables, however many it holds.
    bool HasFolder = false;
};

// The tables of the sources, in the order given. A folder stands for its
// files whose names end in ".db" (in any letter case), in the byte order of
// their names; other files (indexes, memo and validity files) are no tables
// and are passed over. With recursive, a folder's sub-folders follow its own
// tables, each in name order, and their tables' OutName keeps the path below
// the source folder; a symbolic link to a folder below a source folder is not
// followed (a table that is a link is listed), and a folder reached twice (a
// bind mount) is listed once. Every other source is one table file, taken as it is given:
// whether it opens shows when it is read.
TSourceList ListTables(const std::vector<std::string>& sources, bool recursive = false);

// Says on standard error which folders could not be read; true when there were none.
bool ReportUnreadFolders(const TSourceList& sources);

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

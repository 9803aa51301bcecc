#pragma once
// The tables a run's sources stand for, and where each one's text goes.

#include <string>
#include <vector>

namespace dorvek::cli {

// One table among the sources.
struct TSourceTable {
    std::string Path;     // the file as it is opened and named in messages
    std::string OutName;  // its file under an output folder, without extension
};

// The tables of the sources, in the order given. Each source is one table
// file, taken as it is given: whether it opens shows when it is read.
std::vector<TSourceTable> ListTables(const std::vector<std::string>& sources);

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

} // namespace dorvek::cli

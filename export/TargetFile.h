#pragma once
// The output file of a run: its name, its folders and its creation.

#include "TextWriter.h"

#include <string>
#include <vector>

namespace dorvek {

// The target's name as the run writes it: ".Csv" appended when the name has
// no extension (no "." after its last "/").
std::string TargetFileName(std::string fileName);

// Creates every missing directory of the path, outermost first, adding each
// one made to made. Stops at the first that cannot be made and gives its
// errno, with its path in failed; 0 when every one is there.
int MakeMissingDirectories(const std::string& directory, std::vector<std::string>& made, std::string& failed);

// The same, failures not reported: they show when the file is created.
void ForceDirectories(const std::string& directory);

// Creates the missing folders of the file's path, then the file anew (an
// existing one is replaced) into out. fileName is used as it is: give it
// through TargetFileName first. Raises EInOutError when the file cannot be
// created.
void CreateTargetFile(const std::string& fileName, TTextWriter& out);

} // namespace dorvek

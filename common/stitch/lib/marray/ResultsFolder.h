#pragma once
// Folders of the results tree, which may lie where others can write (beside the
// scans): a link or anything else put where such a folder should be is refused,
// and nothing is written there.

#include <string>

// Creates the folder (_mkdir: an existing one is fine). Empty when files may go
// into it; otherwise why not, naming it.
std::string MakeResultsFolder(const std::string& path);

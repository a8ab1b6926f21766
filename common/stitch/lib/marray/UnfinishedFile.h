#pragma once
// What a writer that failed part-way leaves behind.

#include <string>

// Removes a file whose writing failed, so that no reader takes the truncated rest
// for the whole. Only a plain file goes: a device, pipe or link named as the output
// stays.
void RemoveUnfinishedFile(const std::string& path);

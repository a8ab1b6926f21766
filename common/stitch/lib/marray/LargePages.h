#pragma once
// Scans, pyramids and pictures are fresh memory of many megabytes, and the first touch
// of every small page is a fault of its own; large pages take a few hundred times fewer.

#include <cstddef>

// Asks the system to back the whole large pages inside [data, data + bytes) with large
// pages when it can; does nothing for small buffers or where it cannot.
void PreferLargePages(void* data, std::size_t bytes);

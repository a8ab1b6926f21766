#pragma once
// What tells one content of a file from another: its length and a 64-bit digest of
// all its bytes. Unlike sizes and times, it also tells apart two contents of one
// length written within one tick of the file system's clock.

#include <cstdint>
#include <optional>
#include <string>

struct FileIdentity {
    std::uint64_t size = 0;
    std::uint64_t digest = 0;

    bool operator==(const FileIdentity& other) const { return size == other.size && digest == other.digest; }
    bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};

// The file's identity now; nothing when it cannot be opened or read to its end.
std::optional<FileIdentity> IdentifyFile(const std::string& path);

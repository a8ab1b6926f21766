/*
 * Tests IdentifyFile, which gives a file's size and a content identity. The same bytes in two
 * files give equal identities, while one flipped bit, a rotation or one extra byte gives a
 * different one. An empty file still has an identity; a missing path or a folder has none.
 */
#include "FileIdentity.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "TempFolder.h"

namespace {

// A byte pattern that depends only on the position, so any length can be rebuilt and written to
// two files for comparison.
std::string Bytes(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    return bytes;
}

void Write(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Lengths around the digest's 32-byte stripes and its 256 KiB reads; one byte
// changed anywhere, first, middle or last, gives another identity, and the same bytes
// in another file the same one.
TEST(FileIdentity, TellsEveryChangedByteAndNothingElse)
{
    CTempFolder folder;
    const std::string path = folder.Path("scan"), twin = folder.Path("twin");
    for (const std::size_t size : {1u, 31u, 32u, 33u, 262143u, 262144u, 262145u, 600001u}) {
        SCOPED_TRACE(size);
        const std::string bytes = Bytes(size);
        Write(path, bytes);
        Write(twin, bytes);
        const std::optional<FileIdentity> original = IdentifyFile(path);
        ASSERT_TRUE(original.has_value());
        EXPECT_EQ(original->size, size);
        EXPECT_EQ(IdentifyFile(twin), original);
        // Flips the lowest bit of the first, middle and last byte; for size 1 all three positions
        // are index 0.
        for (const std::size_t at : {std::size_t{0}, size / 2, size - 1}) {
            std::string changed = bytes;
            changed[at] = static_cast<char>(changed[at] ^ 0x01);
            Write(path, changed);
            EXPECT_NE(IdentifyFile(path), original) << "byte " << at;
        }
        // The same bytes in another order, and a zero byte more.
        if (size > 1) {
            // Moves the first byte to the end: the same size and the same bytes, only their order
            // differs.
            Write(path, bytes.substr(1) + bytes[0]);
            EXPECT_NE(IdentifyFile(path), original) << "rotated";
        }
        Write(path, bytes + '\0');
        EXPECT_NE(IdentifyFile(path), original) << "longer";
    }
}

TEST(FileIdentity, AnEmptyFileHasOneAndWhatCannotBeReadHasNone)
{
    CTempFolder folder;
    Write(folder.Path("empty"), "");
    const std::optional<FileIdentity> empty = IdentifyFile(folder.Path("empty"));
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->size, 0u);
    EXPECT_NE(IdentifyFile(folder.Path("empty")), std::nullopt);
    Write(folder.Path("one"), std::string(1, '\0'));
    // A single zero byte must not match the empty file.
    EXPECT_NE(IdentifyFile(folder.Path("one")), empty);
    EXPECT_EQ(IdentifyFile(folder.Path("missing")), std::nullopt);
    // A folder cannot be read as a file, so like a missing path it gets nullopt.
    EXPECT_EQ(IdentifyFile(folder.path().string()), std::nullopt) << "a folder";
}

}  // namespace

/*
 * Computes a file's length and a 64-bit digest by reading it in fixed chunks, feeding every whole
 * 32-byte stripe through four lanes, then folding the lanes, the total length and the last partial
 * stripe's bytes together at the end.
 */
#include "FileIdentity.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

// Four lanes of multiply-rotate over 32-byte stripes: several bytes a cycle, so a
// scan's digest costs a small part of decoding it.
constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ULL;
constexpr std::size_t kStripe = 32;
// A whole number of stripes, so that only the file's last chunk has a tail.
constexpr std::size_t kChunk = 1 << 18;

std::uint64_t RotateLeft(std::uint64_t value, int bits)
{
    // bits is always between 1 and 31 here, so neither shift is by 64.
    return (value << bits) | (value >> (64 - bits));
}

std::uint64_t Word(const unsigned char* bytes)
{
    // memcpy reads an unaligned word without breaking aliasing rules; the byte order is the
    // machine's, so digests are comparable only between machines of one byte order.
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

std::uint64_t Round(std::uint64_t lane, std::uint64_t word)
{
    return RotateLeft(lane + word * kPrime2, 31) * kPrime1;
}

class CDigest {
public:
    void AddStripes(const unsigned char* bytes, std::size_t stripes)
    {
        for (std::size_t s = 0; s < stripes; ++s, bytes += kStripe)
            for (int k = 0; k < 4; ++k)
                m_lanes[k] = Round(m_lanes[k], Word(bytes + 8 * k));
    }

    std::uint64_t Finish(const unsigned char* tail, std::size_t length, std::uint64_t size) const
    {
        std::uint64_t h = RotateLeft(m_lanes[0], 1) + RotateLeft(m_lanes[1], 7) + RotateLeft(m_lanes[2], 12) +
                          RotateLeft(m_lanes[3], 18);
        for (const std::uint64_t lane : m_lanes)
            h = (h ^ Round(0, lane)) * kPrime1 + kPrime3;
        // Adding the total length tells apart files whose stripes match but whose lengths differ.
        h += size;
        for (std::size_t i = 0; i < length; ++i)
            h = RotateLeft(h ^ (tail[i] * kPrime3), 11) * kPrime1;
        // The closing shifts and multiplies spread every input bit over the whole result.
        h ^= h >> 33;
        h *= kPrime2;
        h ^= h >> 29;
        h *= kPrime3;
        return h ^ (h >> 32);
    }

private:
    std::uint64_t m_lanes[4] = {kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1};
};

// Fills the buffer as far as the file goes; -1 on a read error.
long long ReadFully(int fd, unsigned char* buffer, std::size_t capacity)
{
    std::size_t filled = 0;
    while (filled < capacity) {
        const ssize_t got = ::read(fd, buffer + filled, capacity - filled);
        // An interrupted read is retried; the fill only stops short when a read returns 0 at the
        // end of the file.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    return static_cast<long long>(filled);
}

}  // namespace

std::optional<FileIdentity> IdentifyFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::vector<unsigned char> buffer(kChunk);
    CDigest digest;
    std::uint64_t size = 0;
    for (;;) {
        // Each full chunk loops back for the next one; a short chunk marks the end.
        const long long got = ReadFully(fd, buffer.data(), buffer.size());
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        const std::size_t bytes = static_cast<std::size_t>(got);
        size += bytes;
        const std::size_t stripes = bytes / kStripe;
        digest.AddStripes(buffer.data(), stripes);
        // A file of exactly one chunk, 262144 bytes, takes a second read of 0 bytes and finishes
        // with an empty tail; an empty file finishes on its first read with the initial lanes.
        if (bytes < buffer.size()) {
            ::close(fd);
            // The tail is the bytes % 32 bytes after the last whole stripe; for example 100 bytes
            // give 3 stripes and a 4-byte tail.
            return FileIdentity{size, digest.Finish(buffer.data() + stripes * kStripe, bytes % kStripe, size)};
        }
    }
}

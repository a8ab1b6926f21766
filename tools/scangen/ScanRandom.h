#pragma once
// A small seeded generator with its own distributions, so that a seed gives the
// same scans with every compiler and standard library.

#include <cstdint>

namespace scangen {

class CScanRandom {
public:
    explicit CScanRandom(std::uint64_t seed) : m_state(seed) {}

    // An independent generator for one purpose (layout, noise...), so that changing
    // one option leaves the other random choices of a set as they were.
    static CScanRandom Stream(std::uint64_t seed, std::uint64_t purpose);

    std::uint64_t Next();
    double Uniform();                      // [0, 1)
    double Uniform(double low, double high);
    int Integer(int low, int high);        // inclusive bounds
    double Normal();                       // mean 0, deviation 1

private:
    std::uint64_t m_state;
};

// A well-mixed 32-bit hash of a lattice point, for noise that needs no tables.
std::uint32_t HashPoint(std::int32_t x, std::int32_t y, std::uint32_t seed);

}  // namespace scangen

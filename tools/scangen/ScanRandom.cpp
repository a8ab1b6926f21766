/*
 * Makes deterministic random numbers from integer arithmetic alone. CScanRandom advances a 64-bit
 * counter by a fixed step and scrambles it through Mix64, and every distribution is derived from
 * Next. HashPoint is a stateless hash for noise lattices.
 */
#include "ScanRandom.h"

#include <cmath>

namespace scangen {

namespace {
std::uint64_t Mix64(std::uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
}  // namespace

CScanRandom CScanRandom::Stream(std::uint64_t seed, std::uint64_t purpose)
{
    // The purpose is mixed on its own before it joins the seed, so streams for neighbouring
    // purposes start far apart.
    return CScanRandom(Mix64(seed * 0x9e3779b97f4a7c15ULL + Mix64(purpose + 1)));
}

std::uint64_t CScanRandom::Next()
{
    m_state += 0x9e3779b97f4a7c15ULL;
    return Mix64(m_state);
}

double CScanRandom::Uniform()
{
    // The top 53 bits, divided by 2^53, give a double in [0, 1) with even steps.
    return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0);
}

double CScanRandom::Uniform(double low, double high)
{
    return low + (high - low) * Uniform();
}

int CScanRandom::Integer(int low, int high)
{
    // Bounds 2 and 6 give a span of 5 and results from 2 to 6; the span is computed in 64 bits.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(high) - low + 1);
    return static_cast<int>(low + static_cast<std::int64_t>(Next() % span));
}

double CScanRandom::Normal()
{
    // Box-Muller; 1 - u keeps the logarithm away from zero.
    const double u = 1.0 - Uniform();
    // Each call draws two uniforms and returns only the cosine result.
    const double v = Uniform();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
}

std::uint32_t HashPoint(std::int32_t x, std::int32_t y, std::uint32_t seed)
{
    std::uint32_t h = seed * 0x27d4eb2dU;
    h ^= static_cast<std::uint32_t>(x) * 0x85ebca6bU;
    h = (h << 13) | (h >> 19);
    h ^= static_cast<std::uint32_t>(y) * 0xc2b2ae35U;
    h ^= h >> 16;
    h *= 0x7feb352dU;
    h ^= h >> 15;
    h *= 0x846ca68bU;
    h ^= h >> 16;
    return h;
}

}  // namespace scangen

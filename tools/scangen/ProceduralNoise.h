#pragma once
// Gradient noise and its fractal sums: the texture of the drawn pictures. Pure
// functions of position and seed, so any part of a picture can be drawn alone.

#include <cstdint>

namespace scangen {

// Smooth noise in about [-1, 1], one feature per unit.
float GradientNoise(float x, float y, std::uint32_t seed);

// Fractal sum of `octaves` noise layers, each twice the frequency and half the
// amplitude of the one before; about [-1, 1].
float FractalNoise(float x, float y, int octaves, std::uint32_t seed);

// Sharp-crested fractal noise in [0, 1] for mountain ridges and rock veins.
float RidgedNoise(float x, float y, int octaves, std::uint32_t seed);

float SmoothStep(float edge0, float edge1, float x);
float Clamp01(float x);

}  // namespace scangen

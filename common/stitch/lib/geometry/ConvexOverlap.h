#pragma once
// How much two convex quadrilaterals of the plane (a scan's rectangle where a placement
// lays it) cover each other: the area both cover, whatever their sizes and turns.

#include <array>

struct PlanePoint {
    float row = 0.0f, col = 0.0f;
};

using PlaneQuad = std::array<PlanePoint, 4>;  // corners in order round the edge, either way

// The area of a quadrilateral, positive whichever way round its corners go.
float QuadArea(const PlaneQuad& quad);

// The area both quadrilaterals cover; 0 where they do not meet.
float CommonArea(const PlaneQuad& a, const PlaneQuad& b);

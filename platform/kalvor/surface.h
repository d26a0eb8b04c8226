#pragma once

#include "Kalvor.h"

namespace kalvor {

// Contact surface of two bodies' own surfaces: flags united, friction and stiffness from
// the smaller, bounce and softness from the larger.
SurfaceParams CombineSurfaces(const SurfaceParams& a, const SurfaceParams& b);

// The surface a new world starts with.
SurfaceParams InitialDefaultSurface();

} // namespace kalvor

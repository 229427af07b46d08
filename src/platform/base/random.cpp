/*
 * Turns raw 64-bit engine draws into integers, floats and points. The float and point methods go
 * through value(), so they advance the same engine as the integer range. Integers and points
 * redraw until a draw fits, so the number of draws per call can vary.
 */
#include "platform/base/random.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace eng {

int Random::range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // Widened first because the difference of two ints can overflow int.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) -
                                                static_cast<int64_t>(minInclusive));
    // Rejection keeps every value equally likely: drop draws from the incomplete last block.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t r;
    // With a span of 10, UINT64_MAX % 10 is 5, so `limit` is a multiple of 10 and the six draws
    // from it upward are redrawn.
    do r = engine_();
    while (r >= limit);
    return static_cast<int>(static_cast<int64_t>(minInclusive) + static_cast<int64_t>(r % span));
}

float Random::value() { return toUnit(engine_()); }

float Random::range(float min, float maxInclusive) {
    const float lo = std::min(min, maxInclusive);
    const float hi = std::max(min, maxInclusive);
    const float v = min + (maxInclusive - min) * value();
    return std::clamp(v, lo, hi);  // rounding must not step outside the bounds
}

float Random::signedUnit() { return value() * 2.0f - 1.0f; }

glm::vec3 Random::insideUnitSphere() {
    for (;;) {
        const glm::vec3 p(signedUnit(), signedUnit(), signedUnit());
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

glm::vec2 Random::insideUnitCircle() {
    for (;;) {
        const glm::vec2 p(signedUnit(), signedUnit());
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

glm::vec3 Random::onUnitSphere() {
    for (;;) {
        const glm::vec3 p(signedUnit(), signedUnit(), signedUnit());
        const float d = glm::dot(p, p);
        // Dropping the cube's corners keeps directions even; the lower bound avoids dividing by a
        // length near zero.
        if (d > 1e-6f && d <= 1.0f) return p / std::sqrt(d);
    }
}

uint64_t Random::entropySeed() {
    std::random_device rd;
    return (static_cast<uint64_t>(rd()) << 32) ^ static_cast<uint64_t>(rd());
}

}  // namespace eng

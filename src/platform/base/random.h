// The run's one random generator: seedable, and the same sequence for the same seed on every
// machine and standard library (a 64-bit Mersenne Twister with our own mappings; the standard
// distributions are not used because their output differs between libraries).
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <random>

namespace eng {

class Random {
  public:
    explicit Random(uint64_t seed = 0) { this->seed(seed); }

    void seed(uint64_t s) {
        engine_.seed(s);
        seed_ = s;
    }
    uint64_t currentSeed() const { return seed_; }

    // Integer in [minInclusive, maxExclusive), uniform; minInclusive when max <= min.
    int range(int minInclusive, int maxExclusive);
    // Float in [min, maxInclusive], both bounds reachable; bounds may come in either order.
    float range(float min, float maxInclusive);
    // Float in [0, 1], both ends included.
    float value();
    // Uniform points: inside (or on) the unit sphere, inside the unit circle, on the sphere.
    glm::vec3 insideUnitSphere();
    glm::vec2 insideUnitCircle();
    glm::vec3 onUnitSphere();

    // Maps 64 raw bits to [0, 1]: the top 24 bits over 2^24 - 1, so 0 and 1 are both reachable
    // and every result is exact in a float.
    static float toUnit(uint64_t bits) { return static_cast<float>(bits >> 40) / 16777215.0f; }
    // The raw 64-bit output.
    uint64_t next() { return engine_(); }
    // A seed from the operating system, for runs that are not meant to repeat.
    static uint64_t entropySeed();

  private:
    float signedUnit();  // [-1, 1]
    std::mt19937_64 engine_;
    uint64_t seed_ = 0;
};

}  // namespace eng

// Designer curves and colour gradients.
//
// AnimationCurve: keyframes (time, value, inTangent, outTangent) joined by cubic Hermite
// segments; outside the keys the curve is clamped to the end values unless a wrap mode says
// loop or ping-pong. A key with an infinite tangent on either side of a segment makes that
// segment a step (it holds the left key's value).
// Gradient: colour keys and alpha keys, each blended linearly (or held, in Fixed mode) and
// combined into one colour.
//
// In data files (read by the field registry, core/fields.h):
//   curve:    {"keys": [[time, value, inTangent, outTangent], ...],
//              "preWrap": "clamp"|"loop"|"pingpong", "postWrap": ...}   (tangents may be
//              "inf"/"-inf" for steps; a key may also be [time, value] with flat tangents)
//   gradient: {"colors": [[t, r, g, b], ...] or [[t, "#RRGGBB"], ...], "alphas": [[t, a], ...],
//              "mode": "blend"|"fixed"}
#pragma once

#include "platform/base/math.h"

#include <vector>

namespace eng {

struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
};

enum class WrapMode : uint8_t { Clamp, Loop, PingPong };

class AnimationCurve {
  public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys);

    // Straight line from (t0, v0) to (t1, v1).
    static AnimationCurve linear(float t0, float v0, float t1, float v1);
    // Smooth S from (t0, v0) to (t1, v1) with flat ends.
    static AnimationCurve easeInOut(float t0, float v0, float t1, float v1);
    static AnimationCurve constant(float t0, float t1, float value);

    // Value at `time`; 0 for a curve without keys.
    float evaluate(float time) const;

    // Keys stay sorted by time; addKey returns the new key's index.
    int addKey(const Keyframe& k);
    const std::vector<Keyframe>& keys() const { return keys_; }
    int length() const { return static_cast<int>(keys_.size()); }
    bool empty() const { return keys_.empty(); }
    float startTime() const { return keys_.empty() ? 0.0f : keys_.front().time; }
    float endTime() const { return keys_.empty() ? 0.0f : keys_.back().time; }

    WrapMode preWrap = WrapMode::Clamp;
    WrapMode postWrap = WrapMode::Clamp;

  private:
    void sortKeys();
    std::vector<Keyframe> keys_;
};

struct GradientColorKey {
    float time = 0;
    Vec3 color{1, 1, 1};
};
struct GradientAlphaKey {
    float time = 0;
    float alpha = 1;
};
enum class GradientMode : uint8_t { Blend, Fixed };

class Gradient {
  public:
    Gradient() = default;
    Gradient(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas);

    // Colour at `t` (clamped to 0..1 by the end keys). With no keys: opaque white.
    Color evaluate(float t) const;

    void setKeys(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas);
    const std::vector<GradientColorKey>& colorKeys() const { return colors_; }
    const std::vector<GradientAlphaKey>& alphaKeys() const { return alphas_; }
    GradientMode mode = GradientMode::Blend;

  private:
    std::vector<GradientColorKey> colors_;
    std::vector<GradientAlphaKey> alphas_;
};

}  // namespace eng

/*
 * Evaluates time-keyed curves and colour gradients. Both put their keys in time order when they
 * take them, because the searches here rely on it, and the stable sorts leave keys of equal time
 * in the order given. A curve lookup folds an outside time back into the key range, finds the two
 * keys around it and blends them with their tangents. A gradient samples its colour and alpha
 * lists separately through one template, then joins the results.
 */
#include "platform/base/curve.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace eng {

// ---- AnimationCurve ------------------------------------------------------------------------
AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) { sortKeys(); }

AnimationCurve AnimationCurve::linear(float t0, float v0, float t1, float v1) {
    // Tangents are slopes in value per unit of time, so giving both ends the chord's slope makes
    // the cubic a straight line: (0, 0) to (2, 6) gets 3. Equal times would divide by zero, so
    // they get 0.
    const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
    return AnimationCurve({{t0, v0, 0, slope}, {t1, v1, slope, 0}});
}

AnimationCurve AnimationCurve::easeInOut(float t0, float v0, float t1, float v1) {
    return AnimationCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}

AnimationCurve AnimationCurve::constant(float t0, float t1, float value) {
    return AnimationCurve({{t0, value, 0, 0}, {t1, value, 0, 0}});
}

void AnimationCurve::sortKeys() {
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

int AnimationCurve::addKey(const Keyframe& k) {
    // The new key goes after those with the same time, as in the stable sort: adding time 1 to
    // keys at 0, 1, 1, 2 returns index 3.
    auto it = std::upper_bound(keys_.begin(), keys_.end(), k.time,
                               [](float t, const Keyframe& key) { return t < key.time; });
    it = keys_.insert(it, k);
    return static_cast<int>(it - keys_.begin());
}

namespace {

float wrapTime(float t, float start, float end, WrapMode mode) {
    const float len = end - start;
    if (len <= 0.0f) return start;
    switch (mode) {
        case WrapMode::Clamp:
            return std::clamp(t, start, end);
        case WrapMode::Loop:
            return start + repeat(t - start, len);
        case WrapMode::PingPong: {
            // The period is there and back, twice the span. With keys from 0 to 2, time 3 is past
            // the turn and mirrors to 4 - 3 = 1.
            const float r = repeat(t - start, 2.0f * len);
            return start + (r <= len ? r : 2.0f * len - r);
        }
    }
    return std::clamp(t, start, end);
}

}  // namespace

float AnimationCurve::evaluate(float time) const {
    if (keys_.empty()) return 0.0f;
    if (keys_.size() == 1) return keys_[0].value;
    const float start = keys_.front().time, end = keys_.back().time;
    if (time < start)
        time = wrapTime(time, start, end, preWrap);
    else if (time > end)
        time = wrapTime(time, start, end, postWrap);
    // A time on an end key must return here: at the last key's time the search below would give
    // end(), which holds no key to read.
    if (time <= start) return keys_.front().value;
    if (time >= end) return keys_.back().value;

    // The segment [k0, k1] with k0.time <= time < k1.time.
    auto it = std::upper_bound(keys_.begin(), keys_.end(), time,
                               [](float t, const Keyframe& key) { return t < key.time; });
    const Keyframe& k1 = *it;
    const Keyframe& k0 = *(it - 1);
    const float dt = k1.time - k0.time;
    if (dt <= 0.0f) return k1.value;
    // Tested before the blend, since an infinite tangent times the zero weight at s = 0 would give
    // NaN.
    if (std::isinf(k0.outTangent) || std::isinf(k1.inTangent)) return k0.value;
    const float s = (time - k0.time) / dt;
    const float s2 = s * s, s3 = s2 * s;
    // Hermite weights: halfway, the values weigh 0.5 each and the tangents 0.125 and -0.125.
    // Tangents are multiplied by dt because s runs over 0..1, not over time.
    const float h00 = 2 * s3 - 3 * s2 + 1;
    const float h10 = s3 - 2 * s2 + s;
    const float h01 = -2 * s3 + 3 * s2;
    const float h11 = s3 - s2;
    return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

// ---- Gradient ------------------------------------------------------------------------------
Gradient::Gradient(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas) {
    setKeys(std::move(colors), std::move(alphas));
}

void Gradient::setKeys(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas) {
    colors_ = std::move(colors);
    alphas_ = std::move(alphas);
    std::stable_sort(colors_.begin(), colors_.end(),
                     [](const auto& a, const auto& b) { return a.time < b.time; });
    std::stable_sort(alphas_.begin(), alphas_.end(),
                     [](const auto& a, const auto& b) { return a.time < b.time; });
}

namespace {

// Blends (or holds) keyed values at time t; keys sorted by time and not empty.
template <class Key, class Get>
auto sampleKeys(const std::vector<Key>& keys, float t, GradientMode mode, Get get) {
    if (t <= keys.front().time) return get(keys.front());
    if (t >= keys.back().time) return get(keys.back());
    size_t i = 1;
    while (i < keys.size() && keys[i].time < t) ++i;
    const Key& a = keys[i - 1];
    const Key& b = keys[i];
    // Fixed: each segment holds the colour of the key that ends it.
    if (mode == GradientMode::Fixed) return get(b);
    const float span = b.time - a.time;
    // With keys at 0.2 and 0.6, t = 0.3 gives f = 0.25.
    const float f = span > 0.0f ? (t - a.time) / span : 1.0f;
    return get(a) + (get(b) - get(a)) * f;
}

}  // namespace

Color Gradient::evaluate(float t) const {
    // Each list has its own default, so a gradient with only alpha keys is white with varying
    // alpha.
    Vec3 rgb(1, 1, 1);
    float a = 1.0f;
    if (!colors_.empty())
        rgb = sampleKeys(colors_, t, mode, [](const GradientColorKey& k) { return k.color; });
    if (!alphas_.empty())
        a = sampleKeys(alphas_, t, mode, [](const GradientAlphaKey& k) { return k.alpha; });
    return Color(rgb, a);
}

}  // namespace eng

// Easing functions: map a tween's normalised time (0..1) to its progress (0 at the start, 1 at
// the end; back and elastic curves overshoot in between).
//
// The formulas are Robert Penner's. Back uses the overshoot 1.70158, elastic the period 0.3
// (0.45 for in-out) with amplitude 1. The default easing of every tween in the game is OutQuad.
#pragma once

#include <cstdint>
#include <string_view>

namespace eng {

enum class Ease : uint8_t {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};
constexpr int kEaseCount = static_cast<int>(Ease::InOutBounce) + 1;

// The easing a tween gets unless it sets another; the same for the whole game.
constexpr Ease kDefaultEase = Ease::OutQuad;

// Progress at normalised time `t` (not clamped: callers pass 0..1).
float evaluateEaseAny(Ease ease, float t);
inline float evaluateEase(Ease ease, float t) {
    // The game's most common easings, inline for the per-frame loops.
    if (ease == Ease::OutQuad) return -t * (t - 2.0f);
    if (ease == Ease::Linear) return t;
    return evaluateEaseAny(ease, t);
}

// Designer names ("Linear", "OutQuad", "InOutSine", ...); easeFromName is false for an unknown
// name and leaves `out` alone.
const char* easeName(Ease ease);
bool easeFromName(std::string_view name, Ease& out);

}  // namespace eng

// One memory tier's profile of the performance handler: the quality level, frame rates and
// resolution factors the game uses on a device of that tier.
#pragma once

#include "platform/base/math.h"

#include <cstdint>

namespace chonk {

struct PerformanceData {
    int32_t QualityIndex = 0;            // the renderer's quality level (0 low, 1 medium, 2 high)
    float CamFarClipPlane = 0;           // kept with the profile; the camera has its own rule
    bool ObjectShouldRotate = false;     // kept with the profile; nothing reads it
    eng::Vec2 MinMaxFramesRate{30, 60};  // x the lower rate (not read), y the target
    eng::Vec2 MinMaxTargetRes{1, 1};     // x after low memory or battery, y at start
};

// The handler's share of the run: the profile in use, whether the low-battery rule applied,
// and whether a handler is registered (later copies destroy themselves).
struct PerformanceState {
    PerformanceData CurrentProfile;
    bool BatteryWasLow = false;
    bool hasInitialized = false;
};

}  // namespace chonk

/*
 * Fits the picture to the device: a profile chosen by memory sets quality, frame rate and
 * resolution at start, then measured frame times move the resolution down and up in steps. Awake
 * lets one handler live on across scenes, Start records the native size and applies the profile,
 * and Update works only after that. Low memory, or a low battery at start, lowers the resolution
 * once and also lowers the ceiling that Update may recover to. The profile lives in GameRun's
 * performance state, the current factor in the handler.
 */
#include "game/device/performance_handler.h"

#include "game/game_run.h"
#include "platform/core/engine.h"
#include "platform/core/timing.h"
#include "platform/render/render.h"
#include "platform/render/virtual_camera.h"
#include "platform/services/analytics.h"
#include "platform/services/device.h"

#include <algorithm>
#include <cmath>

namespace chonk {

namespace {

eng::Device* DeviceOf(eng::Engine& e) { return e.services().device; }

// A factor rounded to tenths, as the profiles' are (0.9 - 0.1 is not quite 0.8 in floats).
float Tenths(float f) { return std::round(f * 10.0f) / 10.0f; }

int MemoryMB(eng::Engine& e) {
    const eng::Device* d = DeviceOf(e);
    return d ? d->systemMemoryMB() : 0;
}

}  // namespace

// One row per tier, in the order of RamIndexFor. The last pair holds the resolution factors: the
// second is used at start, the first after low memory or a low battery.
const std::array<PerformanceData, PerformanceHandler::kTierCount>& PerformanceHandler::Profiles() {
    static const std::array<PerformanceData, kTierCount> profiles = {{
        {0, 15, false, {30, 30}, {0.6f, 0.7f}},
        {0, 15, false, {30, 60}, {0.7f, 0.8f}},
        {1, 20, false, {30, 60}, {0.8f, 0.8f}},
        {1, 30, true, {30, 60}, {0.8f, 0.9f}},
        {2, 50, true, {60, 60}, {0.9f, 1.0f}},
        {2, 50, true, {60, 60}, {0.9f, 1.0f}},
    }};
    return profiles;
}

// Upper bounds are inclusive: 2048 gives 1, 2049 gives 2. The result must stay within 0 to 5
// because it indexes Profiles().
int PerformanceHandler::RamIndexFor(int mb) {
    if (mb <= 1024) return 0;
    if (mb <= 2048) return 1;
    if (mb <= 3072) return 2;
    if (mb <= 4096) return 3;
    if (mb <= 6144) return 4;
    return 5;
}

int PerformanceHandler::RamIndex(eng::Engine& e) { return RamIndexFor(MemoryMB(e)); }

void PerformanceHandler::SetupCameraDistance(eng::VirtualCamera* mainCam) {
    if (!mainCam) return;
    // From 60 in tier 0 to 210 in tier 5. Taken from the memory tier, not CurrentProfile, so it
    // does not depend on Start having run.
    mainCam->farClipPlane = static_cast<float>(RamIndex(mainCam->engine()) * 30 + 60);
}

void PerformanceHandler::Awake() {
    PerformanceState& run = GameRun::of(engine()).performance;
    if (run.hasInitialized) {
        // OnEnable, Start and Update test this flag, so a second handler stays idle even if they
        // are called before it is gone.
        duplicate_ = true;
        engine().destroy(object());
        return;
    }
    run.hasInitialized = true;
    engine().dontDestroyOnLoad(object());
}

void PerformanceHandler::OnEnable() {
    eng::Device* device = DeviceOf(engine());
    if (duplicate_ || !device || listener_ != 0) return;
    // A Ref instead of a plain this: a notice that arrives after the handler is gone finds it
    // empty.
    eng::Ref<PerformanceHandler> self(this);
    listener_ = device->addLowMemoryListener([self] {
        if (PerformanceHandler* h = self.get()) h->Application_lowMemory();
    });
}

void PerformanceHandler::OnDisable() {
    if (listener_ == 0) return;
    if (eng::Device* device = DeviceOf(engine())) device->removeLowMemoryListener(listener_);
    listener_ = 0;
}

void PerformanceHandler::Start() {
    if (duplicate_) return;
    PerformanceState& run = GameRun::of(engine()).performance;
    eng::RenderWorld& world = render();
    DefaultResolution = eng::Vec2(static_cast<float>(world.nativeWidth()),
                                  static_cast<float>(world.nativeHeight()));
    run.CurrentProfile = Profiles()[static_cast<size_t>(RamIndex(engine()))];
    SetQuality();
    const eng::Device* device = DeviceOf(engine());
    if (device && device->refreshRate() > 60) time().setTargetFrameRate(60);
    const float battery = device ? device->batteryLevel() : -1.0f;
    // Level 0 and the -1 used without a device do not count as low; 0.15 off the charger does.
    run.BatteryWasLow = battery > 0.0f && battery <= 0.15f && !device->isCharging();
    if (run.BatteryWasLow) Optimize_OnLowMemory();
    started_ = true;
}

float PerformanceHandler::HighestFactor() const {
    const PerformanceData& p =
        GameRun::of(const_cast<PerformanceHandler*>(this)->engine()).performance.CurrentProfile;
    // In tier 3 the ceiling is 0.9, and 0.8 once Optimize_OnLowMemory has run.
    return ResAlreadyOptimzied ? p.MinMaxTargetRes.x : p.MinMaxTargetRes.y;
}

void PerformanceHandler::Update() {
    if (duplicate_ || !started_) return;
    const double dt = time().unscaledDeltaTime();
    // Written as !(dt > 0) so that a NaN is turned away along with zero and negative times.
    if (!(dt > 0) || !std::isfinite(dt)) return;
    int fps = time().targetFrameRate();
    if (const eng::Device* device = DeviceOf(engine()); device && device->refreshRate() > 0)
        fps = fps > 0 ? std::min(fps, device->refreshRate()) : device->refreshRate();
    if (fps <= 0) return;
    // The lower of target and refresh rate counts: a target of 60 on a 50 Hz screen allows 0.02 s
    // a frame.
    const double budget = 1.0 / fps;
    // Smoothed over about half a second, so that one long frame (a scene load) does not count.
    smoothedFrame_ =
        smoothedFrame_ > 0 ? smoothedFrame_ + (dt - smoothedFrame_) * std::min(1.0, dt / 0.5) : dt;
    if (smoothedFrame_ > budget * kSlowRatio) {
        slowFor_ += dt;
        recoveredFor_ = 0;
    } else if (smoothedFrame_ < budget * kRecoveredRatio) {
        recoveredFor_ += dt;
        slowFor_ = 0;
    } else {
        // Between the two limits both counts start again, so only an unbroken slow or fast spell
        // changes the size.
        slowFor_ = recoveredFor_ = 0;
    }
    const float highest = HighestFactor();
    if (slowFor_ >= kSlowSeconds && factor_ > kLowestFactor + 1e-4f) {
        ApplyFactor(std::max(kLowestFactor, Tenths(factor_ - kFactorStep)));
        slowFor_ = 0;
    } else if (recoveredFor_ >= kRecoverSeconds && factor_ < highest - 1e-4f) {
        // Calls ApplyFactor directly, since SetResolution ignores a factor of 1 and tiers 4 and 5
        // could then not return to full size.
        ApplyFactor(std::min(highest, Tenths(factor_ + kFactorStep)));
        recoveredFor_ = 0;
    }
}

void PerformanceHandler::SetQuality() {
    const PerformanceData& p = GameRun::of(engine()).performance.CurrentProfile;
    render().setQualityLevel(p.QualityIndex, true);
    if (const eng::Device* device = DeviceOf(engine()))
        time().setTargetFrameRate(device->refreshRate());
    SetTargetFrameRate(static_cast<int>(p.MinMaxFramesRate.y));
    SetResolution(p.MinMaxTargetRes.y);
}

void PerformanceHandler::SetTargetFrameRate(int targetFPS) {
    if (time().targetFrameRate() != targetFPS) time().setTargetFrameRate(targetFPS);
}

void PerformanceHandler::SetResolution(float factor) {
    if (factor == 1.0f) return;
    ApplyFactor(factor);
}

void PerformanceHandler::ApplyFactor(float factor) {
    factor_ = factor;
    // Always a share of the size found at start, never of an already reduced one.
    const int w = static_cast<int>(DefaultResolution.x * factor);
    const int h = static_cast<int>(DefaultResolution.y * factor);
    eng::RenderWorld& world = render();
    world.setScreenResolution(w, h, true);
    world.setRenderingResolution(w, h);
    world.requestClear();  // no stale picture at the old size
}

void PerformanceHandler::Optimize_OnLowMemory() {
    if (eng::Device* device = DeviceOf(engine())) {
        device->unloadUnusedAssets();
        device->collectGarbage();
    }
    // Memory is freed on each call, but the resolution is lowered on the first only.
    if (ResAlreadyOptimzied) return;
    ResAlreadyOptimzied = true;
    // Never back up from a resolution that slow frames have already lowered further.
    SetResolution(
        std::min(GameRun::of(engine()).performance.CurrentProfile.MinMaxTargetRes.x, factor_));
}

std::string PerformanceHandler::FpsRating(float fps) {
    // A bound belongs to the lower band: 30 is Average, 20 Risky and 10 Critical.
    if (fps > 30) return "Normal (FPS 30_60)";
    if (fps <= 10) return "Critical (FPS 0_10)";
    if (fps <= 20) return "Risky (FPS 10_20)";
    return "Average (FPS 20_30)";
}

std::string PerformanceHandler::DeviceText(const std::string& model, int memoryMB) {
    // 3500 MB gives 4, 2048 gives 2, and a negative figure counts as 0.
    const int gb = (std::max(memoryMB, 0) + 1023) / 1024;  // whole gigabytes, rounded up
    return model + "_" + std::to_string(gb) + "GB";
}

void PerformanceHandler::Application_lowMemory() {
    // Frames per second of the last frame, truncated to a tenth (infinite before any frame).
    const float frameTime = time().unscaledDeltaTime();
    // A frame of 0.03 s gives 33.3; with a target of 30 it is then cut to 30, which moves the
    // rating from Normal to Average.
    float fps = std::trunc(1.0f / (frameTime * 0.1f)) / 10.0f;
    std::string label = "TargetFPS (60)";
    if (time().targetFrameRate() == 30) {
        label = "TargetFPS (30)";
        fps = std::clamp(fps, 0.0f, 30.0f);
    }
    const eng::Device* device = DeviceOf(engine());
    const std::string text =
        DeviceText(device ? device->model() : "Unknown", device ? device->systemMemoryMB() : 0);
    if (eng::Analytics* analytics = engine().services().analytics)
        analytics->custom(eng::AnalyticsKind::Extras, {"LowMemory", FpsRating(fps), label, text});
    Optimize_OnLowMemory();
}

void PerformanceHandler::Describe(eng::FieldList<PerformanceHandler>& f) {
    f.add("DefaultResolution", &PerformanceHandler::DefaultResolution)
        .add("ResAlreadyOptimzied", &PerformanceHandler::ResAlreadyOptimzied)
        .method("Optimize_OnLowMemory", &PerformanceHandler::Optimize_OnLowMemory)
        .method("Application_lowMemory", &PerformanceHandler::Application_lowMemory);
}

}  // namespace chonk

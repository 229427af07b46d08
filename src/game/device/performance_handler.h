// PerformanceHandler: fits the game to the device once per run.
//
// At start it sorts the device into one of six memory tiers and applies that tier's profile:
// the renderer's quality level, the target frame rate (60 at most on a screen faster than
// 60 Hz) and a reduced drawing resolution. A start on a low, discharging battery (above 0 and at
// most 15 %, not charging) lowers the resolution further at once; so does the first low-memory
// notice of the operating system, which is also reported to analytics as kind Extras
// ["LowMemory", rating, "TargetFPS (30)" | "TargetFPS (60)", model + "_" + GB + "GB"]. The
// resolution is lowered at most twice per run by these rules.
//
// While the game runs it also watches the frame time (unscaled, smoothed over about half a
// second) against the frame budget (1 / the lower of the target frame rate and the screen's
// refresh rate): after 2 s over 1.2 times the budget the drawing resolution drops by a tenth of
// the screen's (never below half of it); after 5 s back under 1.05 times the budget it rises by
// a tenth again, up to the factor the profile and the rules above allow. A frame clock that keeps
// to the budget (the headless runner's) never changes it.
//
// One handler lives for the whole run: the first one created registers with the run
// (GameRun::performance) and survives scene loads; later copies destroy their own object.
// While enabled it listens to the device's low-memory notice.
//
// SetupCameraDistance is the game manager's call at every start of the game scene: the
// camera's far clip for the tier (tier x 30 + 60).
#pragma once

#include "game/performance_data.h"
#include "platform/core/fields.h"

#include <array>
#include <string>

namespace eng {
class Engine;
class VirtualCamera;
}  // namespace eng

namespace chonk {

class PerformanceHandler : public eng::Component {
    ENG_COMPONENT(PerformanceHandler)
  public:
    // Starts before the game manager, which sets its own frame rate after the profile's.
    static constexpr int kExecutionOrder = -200;
    static constexpr int kTierCount = 6;

    eng::Vec2 DefaultResolution{0, 0};  // the screen's size when the handler started
    bool ResAlreadyOptimzied = false;   // the low-memory resolution has been applied

    // The six profiles, by memory tier.
    static const std::array<PerformanceData, kTierCount>& Profiles();
    // The device's memory tier: <= 1024 MB 0, <= 2048 1, <= 3072 2, <= 4096 3, <= 6144 4, else 5.
    static int RamIndex(eng::Engine& e);
    static int RamIndexFor(int memoryMB);
    // The far clip of `mainCam`'s lens = tier x 30 + 60. Nothing without a camera.
    static void SetupCameraDistance(eng::VirtualCamera* mainCam);

    // Frees memory, and the first time lowers the resolution to the profile's lower factor.
    void Optimize_OnLowMemory();
    // The low-memory notice: the analytics report, then Optimize_OnLowMemory.
    void Application_lowMemory();

    // The report's parts, as Application_lowMemory makes them.
    static std::string FpsRating(float fps);
    static std::string DeviceText(const std::string& model, int memoryMB);

    static constexpr float kSlowRatio = 1.2f;        // over this share of the budget: slow
    static constexpr float kRecoveredRatio = 1.05f;  // under this share: recovered
    static constexpr float kSlowSeconds = 2.0f;
    static constexpr float kRecoverSeconds = 5.0f;
    static constexpr float kFactorStep = 0.1f;
    static constexpr float kLowestFactor = 0.5f;

    // The drawing resolution's share of DefaultResolution now, and the highest it may return to.
    float ResolutionFactor() const { return factor_; }
    float HighestFactor() const;

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;
    void Start() override;

    static void Describe(eng::FieldList<PerformanceHandler>& f);

  private:
    void SetQuality();
    // The screen and drawing resolution = DefaultResolution x factor; 1 leaves them alone.
    void SetResolution(float factor);
    void SetTargetFrameRate(int targetFPS);

    // Draws at `factor` of DefaultResolution (1: the screen as it was at start).
    void ApplyFactor(float factor);

    bool duplicate_ = false;
    bool started_ = false;
    int listener_ = 0;
    float factor_ = 1.0f;
    double smoothedFrame_ = 0;  // seconds
    double slowFor_ = 0, recoveredFor_ = 0;
};

}  // namespace chonk

// The performance handler on the running game: the memory tiers and their profiles, the
// refresh-rate and battery rules, the low-memory report, one handler per run and the camera
// distance that the game manager asks it for.
#include "flow_trace.h"
#include "game/camera/camera_follower.h"
#include "game/device/performance_handler.h"
#include "game/game_run.h"
#include "platform/core/timing.h"
#include "platform/render/render.h"
#include "platform/render/virtual_camera.h"

namespace {

using namespace flowtest;
using chonk::PerformanceHandler;

// The splash scene with its handler started (the game scene, and its frame rate of 300, come
// seconds later).
gametest::HarnessOptions OnDevice(int memoryMB, int hz = 60, float battery = -1,
                                  bool charging = false) {
    gametest::HarnessOptions o;
    o.screenWidth = 1080;  // a phone of the reference shape: rendering shares of 1080 x 1920
    o.screenHeight = 1920;
    o.deviceMemoryMB = memoryMB;
    o.refreshRate = hz;
    o.batteryLevel = battery;
    o.batteryCharging = charging;
    return o;
}

// The four values are compared as one, so a failed check shows the whole state of the device and
// not just the first number that differs.
struct Device {
    int quality, fps, width, height;
    bool operator==(const Device&) const = default;
};
// GoogleTest prints a value through this operator when a comparison fails; it has to sit in the
// same namespace as Device to be found.
std::ostream& operator<<(std::ostream& os, const Device& d) {
    return os << "quality " << d.quality << ", " << d.fps << " fps, " << d.width << " x "
              << d.height;
}

// Reads the live engine state and not the handler's fields. It also checks that the screen and
// render sizes agree, so a factor applied to only one of them is caught in every case.
Device Now(gametest::Harness& h) {
    const eng::RenderWorld& w = h.engine().get<eng::RenderWorld>();
    EXPECT_EQ(w.screenWidth(), w.renderWidth());
    EXPECT_EQ(w.screenHeight(), w.renderHeight());
    return {w.qualityLevel(), h.engine().time().targetFrameRate(), w.renderWidth(),
            w.renderHeight()};
}

PerformanceHandler& Handler(gametest::Harness& h) {
    PerformanceHandler* p = h.find<PerformanceHandler>();
    EXPECT_NE(p, nullptr);
    return *p;
}

// The game's screen is 1080 x 1920: every factor applies to it.
TEST(Performance, EachDeviceStartsOnItsTiersProfileAndLowMemoryLowersItOnce) {
    struct Case {
        const char* device;
        int memoryMB, hz;
        float battery;
        bool charging;
        Device atStart, afterLowMemory;
    };
    // Widths are 1080 times the profile's factor: 756 is 0.7, 864 is 0.8 and 972 is 0.9. The 4 GB
    // device starts at 0.9 and drops to 0.8 on low memory, or starts at 0.8 at once if its battery
    // is low. The 512 MB device goes from 0.7 to 0.6, and its rate is 30 on a 60 Hz screen but 60
    // on a 90 Hz one.
    const Case cases[] = {
        {"3 GB: tier 2, whose lower factor is its start factor",
         3072,
         60,
         -1,
         false,
         {1, 60, 864, 1536},
         {1, 60, 864, 1536}},
        {"512 MB at 60 Hz", 512, 60, -1, false, {0, 30, 756, 1344}, {0, 30, 648, 1152}},
        {"8 GB: untouched at start", 8192, 60, -1, false, {2, 60, 1080, 1920}, {2, 60, 972, 1728}},
        {"512 MB at 90 Hz: never above 60",
         512,
         90,
         -1,
         false,
         {0, 60, 756, 1344},
         {0, 60, 648, 1152}},
        {"2049 MB is tier 2", 2049, 60, -1, false, {1, 60, 864, 1536}, {1, 60, 864, 1536}},
        {"4 GB, battery 10 % charging: no reduction",
         4096,
         60,
         0.10f,
         true,
         {1, 60, 972, 1728},
         {1, 60, 864, 1536}},
        {"4 GB, battery 10 % discharging: the lower factor at once",
         4096,
         60,
         0.10f,
         false,
         {1, 60, 864, 1536},
         {1, 60, 864, 1536}},
        {"4 GB, battery 16 % discharging: not low",
         4096,
         60,
         0.16f,
         false,
         {1, 60, 972, 1728},
         {1, 60, 864, 1536}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        gametest::Harness h(OnDevice(c.memoryMB, c.hz, c.battery, c.charging));
        h.frame();
        EXPECT_EQ(Now(h), c.atStart);
        const chonk::PerformanceState& run = chonk::GameRun::of(h.engine()).performance;
        // Of the rows above only the one at 10 % and discharging sets this flag. The exact float
        // comparison works because the table uses the same literal.
        EXPECT_EQ(run.BatteryWasLow, c.battery == 0.10f && !c.charging);
        EXPECT_EQ(run.CurrentProfile.QualityIndex, c.atStart.quality);
        // Start-up may already have unloaded something, so the notices are counted from this
        // value.
        const int unloads = h.services().device.unloadCount();
        // The second notice proves that the reduction does not pile up: the 512 MB device goes
        // from 756 to 648 wide and then stays there.
        for (int notice = 0; notice < 2; ++notice) {
            h.services().device.notifyLowMemory();
            // The size is read after a frame, so a change that takes effect with the next frame is
            // seen too.
            h.frame();
            EXPECT_EQ(Now(h), c.afterLowMemory) << "after notice " << notice + 1;
        }
        // Each notice frees memory, whether or not the resolution still changes.
        EXPECT_EQ(h.services().device.unloadCount(), unloads + 2);
        // The baseline is the unload count, so this also requires that unloads and collections
        // were level before the first notice.
        EXPECT_EQ(h.services().device.collectCount(), unloads + 2);
    }
}

TEST(Performance, SlowFramesLowerTheResolutionAndItComesBackWhenTheyRecover) {
    gametest::Harness h(OnDevice(8192));  // starts at the screen's own 1080 x 1920
    h.run(3.0);
    PerformanceHandler& p = Handler(h);
    EXPECT_EQ(p.ResolutionFactor(), 1.0f) << "frames on budget change nothing";
    auto frames = [&h](double dt, double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += dt) h.app().frame(dt);
    };
    auto size = [&h] {
        const eng::RenderWorld& w = h.engine().get<eng::RenderWorld>();
        return std::pair<int, int>(w.renderWidth(), w.renderHeight());
    };
    frames(1.0 / 30, 1.5);  // twice the budget, not yet long enough
    EXPECT_EQ(size(), std::make_pair(1080, 1920));
    frames(1.0 / 30, 1.5);
    EXPECT_EQ(size(), std::make_pair(972, 1728));
    frames(1.0 / 30, 2.5);
    EXPECT_EQ(size(), std::make_pair(864, 1536)) << "a tenth more after 2 s more";
    frames(1.0 / 30, 20);
    EXPECT_EQ(size(), std::make_pair(540, 960)) << "never below half";
    frames(1.0 / 60, 5);
    EXPECT_EQ(size(), std::make_pair(540, 960)) << "5 s back on budget, once the frames settle";
    frames(1.0 / 60, 2);
    EXPECT_EQ(size(), std::make_pair(648, 1152));
    // A low-memory notice caps the way back at the profile's lower factor (0.9), and does not
    // raise a resolution already below it.
    h.services().device.notifyLowMemory();
    h.frame();
    EXPECT_EQ(size(), std::make_pair(648, 1152));
    frames(1.0 / 60, 60);
    EXPECT_EQ(size(), std::make_pair(972, 1728));
    EXPECT_EQ(p.ResolutionFactor(), p.HighestFactor());
}

TEST(Performance, TheLowMemoryReportRatesTheFrameRateForItsTarget) {
    // At a target of 30 the rate is clamped to 30, so a 60 fps frame is only "Average".
    gametest::Harness low(OnDevice(512));
    low.frame();
    ASSERT_EQ(low.engine().time().targetFrameRate(), 30);
    size_t mark = Mark(low);
    low.services().device.notifyLowMemory();
    // The 512 MB appear as 1GB, because the report rounds memory up to whole gigabytes. The model
    // name comes from the harness device, so the text holds whatever that is.
    EXPECT_EQ(Only(Lines(low, mark), {"analytics:"}),
              std::vector<std::string>{"analytics:Extras:LowMemory,Average (FPS 20_30),"
                                       "TargetFPS (30)," +
                                       low.services().device.model() + "_1GB"});

    // In play the game manager's 300 is the target: "TargetFPS (60)", unclamped.
    gametest::Harness play(AtLevel(1, {}));
    play.services().device.overrideModel("Pixel 3");
    // Both overrides come before the first frame, so the handler already starts with them. 2049 MB
    // is just over 2 GB and is reported as 3GB.
    play.services().device.overrideMemoryMB(2049);
    play.frame();
    ASSERT_EQ(play.engine().time().targetFrameRate(), 300);
    mark = Mark(play);
    play.services().device.notifyLowMemory();
    EXPECT_EQ(Only(Lines(play, mark), {"analytics:"}),
              std::vector<std::string>{
                  "analytics:Extras:LowMemory,Normal (FPS 30_60),TargetFPS (60),Pixel 3_3GB"});

    struct Rate {
        float fps;
        const char* rating;
    };
    // Each pair sits on either side of a limit. A rate exactly on the limit belongs to the lower
    // band: 30 is Average and 30.1 is Normal.
    for (const Rate& r : {Rate{30.1f, "Normal (FPS 30_60)"}, Rate{30, "Average (FPS 20_30)"},
                          Rate{20.1f, "Average (FPS 20_30)"}, Rate{20, "Risky (FPS 10_20)"},
                          Rate{10.1f, "Risky (FPS 10_20)"}, Rate{10, "Critical (FPS 0_10)"}})
        EXPECT_EQ(PerformanceHandler::FpsRating(r.fps), r.rating) << r.fps;
    EXPECT_EQ(PerformanceHandler::DeviceText("X", 2048), "X_2GB");
    EXPECT_EQ(PerformanceHandler::DeviceText("X", 2049), "X_3GB");
}

TEST(Performance, OneHandlerLivesThroughTheRunAndTheCameraDistanceFollowsTheTier) {
    // From the splash scene: the splash's handler survives, the game scene's own copy goes.
    gametest::Harness h(OnDevice(512));
    h.frame();
    // The address is kept to prove identity: finding some handler later would not show that it is
    // the same one.
    PerformanceHandler* first = &Handler(h);
    // The splash scene moves on by itself. The wait ends when the game manager exists, and the
    // test fails if that takes more than 20 seconds.
    ASSERT_TRUE(h.runUntil([&] { return h.find<chonk::GameManager>() != nullptr; }, 20));
    h.frame();
    EXPECT_EQ(h.find<PerformanceHandler>(), first);
    // One more frame has run since the scene change, so the duplicate in the game scene has had
    // time to go.
    EXPECT_EQ(h.engine().findObjectsOfType<PerformanceHandler>().size(), 1u);
    // A notice in play still reaches the surviving handler.
    const size_t mark = Mark(h);
    h.services().device.notifyLowMemory();
    // Exactly one report means that exactly one handler is still listening; a leftover
    // subscription of the duplicate would add a second.
    EXPECT_EQ(Only(Lines(h, mark), {"analytics:Extras:LowMemory,"}).size(), 1u);

    // One memory size for each of six tiers, and each tier adds 30 to the distance, from 60 up to
    // 210.
    for (const auto& [mb, far] : {std::pair{512, 60.0f},
                                  {2048, 90.0f},
                                  {3072, 120.0f},
                                  {4096, 150.0f},
                                  {6144, 180.0f},
                                  {16384, 210.0f}}) {
        gametest::Harness game(AtLevel(1));
        // The memory size must be in place before the first frame, since the distance is set while
        // the level starts.
        game.services().device.overrideMemoryMB(mb);
        game.frame();
        const chonk::CameraFollower* rig = game.find<chonk::CameraFollower>();
        ASSERT_TRUE(rig && rig->VirtualCam);
        // The distance is read from the virtual camera on the follower, the place where the
        // handler's answer ends up.
        EXPECT_EQ(rig->VirtualCam->farClipPlane, far) << mb << " MB";
    }
}

}  // namespace

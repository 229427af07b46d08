// Levels 16 and 18 in the real game, replaying their scripts of tests/levels/: the cheese walls'
// 1.5 s pass and 2.5 s stuck failure on the game clock, the bonus jump from the fan up to the
// platform at height 90 (with the advert granted) or nothing at all (declined), and the glide
// down inside the runner's corridor.
#include "app/input_script.h"
#include "game/flow/game_manager.h"
#include "game/game_run.h"
#include "game/runner/player_controller.h"
#include "harness.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using State = chonk::PlayerController::State;

gametest::Harness Game(int level, eng::AdsMode ads) {
    gametest::HarnessOptions o;
    o.level = level;
    o.ads = ads;
    return gametest::Harness(o);
}

chonk::PlayerController& Runner(gametest::Harness& h) {
    return *chonk::GameRun::of(h.engine()).gameManager->Player;
}

// Plays tests/levels/<name> until `stop` holds or 20 s past its last event; `onFrame` runs
// after every frame.
void Replay(gametest::Harness& h, const std::string& name, const std::function<bool()>& stop,
            const std::function<void()>& onFrame) {
    chonkapp::InputScriptPlayer input;
    std::string err;
    const auto file = std::filesystem::path(CHONK_SOURCE_DIR) / "tests" / "levels" / name;
    ASSERT_TRUE(input.load(file.string(), err)) << err;
    while (h.time() < input.lastEventTime() + 20 && !stop()) {
        input.feed(h.time(), h.app());
        h.frame();
        onFrame();
    }
}

// Game time of the first trace record of `kind` whose `key` is `value`.
std::optional<double> FirstTime(gametest::Harness& h, const std::string& kind,
                                const std::string& key, const std::string& value) {
    for (auto& r : h.services().trace.ofKind(kind))
        if (r.contains(key) && r[key] == value) return r["t"].get<double>();
    return std::nullopt;
}

int Events(gametest::Harness& h, const std::string& a, const std::string& b) {
    int n = 0;
    for (auto& r : h.services().trace.ofKind("analytics"))
        if (r["values"].size() == 2 && r["values"][0] == a && r["values"][1] == b) ++n;
    return n;
}

// The run reached the finish or failed.
bool Ended(gametest::Harness& h) {
    chonk::GameManager* gm = chonk::GameRun::of(h.engine()).gameManager.get();
    if (!gm) return true;
    const chonk::GameState s = gm->Game_State;
    return s != chonk::GameState::Idle && s != chonk::GameState::Playing;
}

constexpr double kTick = 1.0 / 60.0;

// What one frame-by-frame watch of a run saw.
struct Watch {
    // Times the runner lost and regained its input, in order.
    std::vector<double> lost, regained;
    float highest = -1e9f;
    double firstAtPlatform = -1;  // first frame with control back at height 90
    bool glideLeftCorridor = false;
    int glideFrames = 0;
    double glideStart = -1, glideEnd = -1;
    bool wasInput = true, wasFlying = false;

    void frame(gametest::Harness& h) {
        chonk::PlayerController& pc = Runner(h);
        const eng::Vec3 p = pc.transform().position();
        highest = std::max(highest, p.y);
        if (wasInput && !pc.state().IsInputAllowed_) lost.push_back(h.time());
        if (!wasInput && pc.state().IsInputAllowed_) regained.push_back(h.time());
        wasInput = pc.state().IsInputAllowed_;
        if (firstAtPlatform < 0 && pc.state().IsInputAllowed_ && std::abs(p.y - 90) < 1e-3f)
            firstAtPlatform = h.time();
        const bool flying =
            pc.state().CharacterState == State::Flying && !pc.state().IsInputAllowed_;
        if (flying) {
            ++glideFrames;
            if (p.x < pc.state().RampLeftLimit_ - 1e-4f || p.x > pc.state().RampRightLimit_ + 1e-4f)
                glideLeftCorridor = true;
        }
        if (flying && !wasFlying) glideStart = h.time();
        if (!flying && wasFlying) glideEnd = h.time();
        wasFlying = flying;
    }
};

TEST(CheesePlatformLevels, Level9BonusRunFliesToNinetyAndGlidesBackInsideTheCorridor) {
    gametest::Harness h = Game(16, eng::AdsMode::Grant);
    ASSERT_TRUE(h.started());
    Watch w;
    Replay(
        h, "level_16.input", [&] { return Ended(h); }, [&] { w.frame(h); });
    EXPECT_EQ(chonk::GameRun::of(h.engine()).gameManager->Game_State.get(),
              chonk::GameState::Endgame)
        << "reaches the finish";

    // Two cheese walls, each giving control back 1.5 s after the contact.
    const auto left = FirstTime(h, "log", "text", "GoingThroughLeft");
    const auto right = FirstTime(h, "log", "text", "GoingThroughRight");
    ASSERT_TRUE(left && right);
    const auto& lines = h.services().log.lines;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Is Not Stuck"), 2);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Is Stuck"), 0);
    for (double contact : {*left, *right}) {
        auto back = std::find_if(w.regained.begin(), w.regained.end(),
                                 [&](double t) { return t > contact; });
        ASSERT_NE(back, w.regained.end());
        EXPECT_NEAR(*back - contact, 1.5, kTick + 1e-6);
    }

    // The bonus jump: reported once, its sound played, control back at height 90 3.5 s later.
    EXPECT_EQ(Events(h, "Level_16", "Bonus_Jump"), 1);
    const auto reward = FirstTime(h, "advert", "result", "granted");
    const auto sound = FirstTime(h, "sound", "clip", "Rewarded");
    ASSERT_TRUE(reward && sound);
    EXPECT_DOUBLE_EQ(*sound, *reward);
    EXPECT_NEAR(w.firstAtPlatform - *reward, 3.5, kTick + 1e-6);
    EXPECT_NEAR(w.highest, 95.0f, 0.01f) << "blown up to 95, settled at 90";

    // The glide: 2 s, inside the corridor all the way, down to the track.
    EXPECT_GT(w.glideFrames, 100);
    EXPECT_FALSE(w.glideLeftCorridor);
    EXPECT_NEAR(w.glideEnd - w.glideStart, 2.0, kTick + 1e-6);
    EXPECT_LT(Runner(h).transform().position().y, 0.05f);
}

TEST(CheesePlatformLevels, Level9DeclinedAdvertLeavesTheRunnerOnTheTrack) {
    gametest::Harness h = Game(16, eng::AdsMode::Decline);
    ASSERT_TRUE(h.started());
    Watch w;
    Replay(
        h, "level_16.input", [&] { return Ended(h); }, [&] { w.frame(h); });
    EXPECT_TRUE(FirstTime(h, "advert", "result", "declined"));
    EXPECT_EQ(Events(h, "Level_16", "Bonus_Jump"), 0);
    EXPECT_FALSE(FirstTime(h, "sound", "clip", "Rewarded"));
    EXPECT_LT(w.highest, 1.0f) << "never left the track";
    EXPECT_EQ(w.glideFrames, 0);
    // Only the two cheese walls took the runner over; it runs under the platform to the end.
    EXPECT_EQ(w.lost.size(), 2u);
    EXPECT_EQ(chonk::GameRun::of(h.engine()).gameManager->Game_State.get(),
              chonk::GameState::Endgame);
}

TEST(CheesePlatformLevels, Level9GreedyRunnerSticksInTheFirstWall) {
    gametest::Harness h = Game(16, eng::AdsMode::Grant);
    ASSERT_TRUE(h.started());
    Replay(
        h, "level_16_fail_cheese.input", [&] { return Ended(h); }, [] {});
    const auto contact = FirstTime(h, "log", "text", "GoingThroughLeft");
    const auto failed = FirstTime(h, "log", "text", "Level Failed Due to Stuck In Cheese");
    ASSERT_TRUE(contact && failed);
    EXPECT_NEAR(*failed - *contact, 2.5, kTick + 1e-6);
    EXPECT_EQ(Events(h, "Level_16", "Failed"), 1);
    EXPECT_EQ(Runner(h).state().CharacterState, State::HoleStuck);
    EXPECT_GT(Runner(h).fat().value(), 40);
}

TEST(CheesePlatformLevels, Level11SteeredGlideStaysInsideTheCorridor) {
    gametest::Harness h = Game(18, eng::AdsMode::Grant);
    ASSERT_TRUE(h.started());
    Watch w;
    float glideX0 = 0, glideX1 = 0;
    Replay(
        h, "level_18.input", [&] { return Ended(h); },
        [&] {
            const bool before = w.wasFlying;
            w.frame(h);
            if (!before && w.wasFlying) glideX0 = Runner(h).transform().position().x;
            if (before && !w.wasFlying) glideX1 = Runner(h).transform().position().x;
        });
    EXPECT_EQ(Events(h, "Level_18", "Bonus_Jump"), 1);
    EXPECT_NEAR(w.highest, 95.0f, 0.01f);
    EXPECT_GT(w.glideFrames, 100);
    EXPECT_FALSE(w.glideLeftCorridor);
    EXPECT_LT(glideX1, glideX0 - 1.0f) << "the player steered on the way down";
    EXPECT_EQ(w.lost.size(), 4u) << "fan, drop and two cheese walls";
    EXPECT_EQ(chonk::GameRun::of(h.engine()).gameManager->Game_State.get(),
              chonk::GameState::Endgame);
}

}  // namespace

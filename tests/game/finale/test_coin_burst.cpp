// The coin burst of the level-complete panel on the game clock: when it starts, how long each
// coin lives, where it pops and where it flies, and its sounds and vibrations.
#include "finale_game.h"
#include "game/finale/coin_burst.h"
#include "game/state/cash_manager.h"

#include <glm/geometric.hpp>

#include <map>

namespace {

using namespace finaletest;
using chonk::CoinsSpawner;

// Starts the coin burst of level 1's panel in two ways: by the panel itself after AutoSpawnDelay,
// and by a direct SpawnCoins call. Coins are found as children of the spawner's transform, and
// Watch samples them after each frame into a map keyed by object id. Lifetimes and closest
// approaches are judged from that map once the loop has ended. Sounds and vibrations are counted
// from a mark, which has to be taken before the burst starts.
CoinsSpawner& Spawner(gametest::Harness& h) {
    auto* s = Hud(h).LevelCompletePanel_->getComponentInChildren<CoinsSpawner>(true);
    EXPECT_NE(s, nullptr);
    return *s;
}

int Coins(CoinsSpawner& s) { return s.transform().childCount(); }

// Per coin: when it was first seen and last seen, and its closest approach to a point.
struct CoinLog {
    // Minus one stands for "not yet": game time is not negative here, so the first real time
    // always replaces it.
    double born = -1, gone = -1;
    float closest = 1e9f;
};

// Call this after every frame, because a coin counts as gone at the first call that no longer
// finds it among the children. Times are therefore exact to a frame only.
void Watch(gametest::Harness& h, CoinsSpawner& s, std::map<uint64_t, CoinLog>& log,
           const eng::Vec3& target) {
    std::map<uint64_t, bool> alive;
    for (eng::Transform* c : s.transform().children()) {
        CoinLog& l = log[c->object().id()];
        if (l.born < 0) l.born = h.time();
        l.closest = std::min(l.closest, glm::length(c->position() - target));
        alive[c->object().id()] = true;
    }
    for (auto& [id, l] : log)
        if (!alive.count(id) && l.gone < 0) l.gone = h.time();
}

TEST(CoinBurst, TheAutomaticBurstOfTheLevelCompletePanel) {
    gametest::Harness h(flowtest::AtLevel(1));
    h.frame();
    CoinsSpawner& s = Spawner(h);
    EXPECT_TRUE(s.IsAutoSpawn);
    EXPECT_EQ(s.quantity, 15);
    ASSERT_TRUE(s.Destination);
    const size_t mark = flowtest::Mark(h);
    Hud(h).LevelCompleted();  // shows the panel
    const double shown = h.time();
    ASSERT_TRUE(h.runUntil([&] { return Coins(s) > 0; }, 1.0));
    EXPECT_NEAR(h.time() - shown, s.AutoSpawnDelay, 1.5 / 60);
    EXPECT_EQ(Coins(s), 15);
    const double spawned = h.time();  // made in the routines of the frame just run

    const eng::Vec3 target = s.Destination->position();
    std::map<uint64_t, CoinLog> log;
    bool poppedInPlace = true;
    // The loop outlasts the longest life of 2.25 s; a coin still alive at the end would keep gone
    // at -1 and fail the lower bound below.
    while (h.time() < spawned + 2.4) {
        h.frame();
        Watch(h, s, log, target);
        // Half a frame either way picks out the frame at 0.6 s. By then each coin has popped, and
        // none flies before 0.2 + 0.5 = 0.7 s, so scale and offset are both at rest.
        if (std::abs(h.time() - (spawned + 0.6)) < 0.5 / 60) {
            for (eng::Transform* c : s.transform().children()) {
                const eng::Vec3 sc = c->localScale();
                poppedInPlace &= sc.x >= 0.6f - 1e-4f && sc.x <= 0.8f + 1e-4f && sc.x == sc.y;
                poppedInPlace &= std::abs(c->localPosition().x) <= s.SpawningRadius + 1e-3f &&
                                 std::abs(c->localPosition().y) <= s.SpawningRadius + 1e-3f;
            }
        }
    }
    EXPECT_TRUE(poppedInPlace) << "all popped to 0.6..0.8 within the burst radius by 0.55 s";
    ASSERT_EQ(log.size(), 15u);
    for (auto& [id, l] : log) {
        const double life = l.gone - spawned;
        EXPECT_GE(life, 1.1 - 1e-6) << "pop 0.2 + pause 0.5 + flight 0.4 at the least";
        EXPECT_LE(life, 2.25 + 1.5 / 60) << "0.35 + 0.35 + 0.75 + 0.8 at the most";
        EXPECT_LT(l.closest, 40.0f) << "each coin reaches the wallet";
    }
    EXPECT_EQ(Coins(s), 0);
    EXPECT_EQ(CountLines(h, mark, "vibration:5"), 15);
    EXPECT_EQ(CountLines(h, mark, "sound:CoinCollect"), 15);
    EXPECT_EQ(CountLines(h, mark, "sound:Rewarded"), 0) << "an automatic burst rings no reward";
}

TEST(CoinBurst, ACalledBurstRingsOnceAndCoinsKeepTheirDestination) {
    gametest::Harness h(flowtest::AtLevel(1));
    h.frame();
    CoinsSpawner& s = Spawner(h);
    // Must be cleared before the panel is shown, or the panel would start a burst of its own.
    s.IsAutoSpawn = false;
    s.SpawningRadius = 0;
    Hud(h).LevelCompleted();
    h.run(0.6);
    EXPECT_EQ(Coins(s), 0) << "no burst without a call";
    const eng::Vec3 target = s.Destination->position();
    const size_t mark = flowtest::Mark(h);
    s.SpawnCoins();
    // No frame runs between the call and this count, so SpawnCoins has to make all the coins at
    // once.
    EXPECT_EQ(Coins(s), 15);
    // Moving the destination now does not redirect the coins already made.
    s.Destination->setPosition(target + eng::Vec3(-600, -900, 0));
    std::map<uint64_t, CoinLog> log;
    const double spawned = h.time();
    bool inPlace = true;
    while (h.time() < spawned + 2.3) {
        h.frame();
        // Distances are still taken to the old wallet position, about 1082 units from the new one
        // and far outside the 40 allowed.
        Watch(h, s, log, target);
        if (h.time() < spawned + 0.7 - 1e-6)  // no coin flies before pop 0.2 + pause 0.5
            for (eng::Transform* c : s.transform().children())
                inPlace &= glm::length(c->localPosition()) < 1e-4f;
    }
    EXPECT_TRUE(inPlace) << "radius 0: every coin pops where the spawner is";
    for (auto& [id, l] : log) EXPECT_LT(l.closest, 40.0f) << "flies to where the wallet was";
    EXPECT_EQ(CountLines(h, mark, "sound:Rewarded"), 1);
    EXPECT_EQ(CountLines(h, mark, "sound:CoinCollect"), 15);
}

}  // namespace

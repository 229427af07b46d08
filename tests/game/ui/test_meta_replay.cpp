// The meta game's reference run, tests/levels/meta_level_03_shop_upgrade_mute.input, through
// the real game: a won level, the shop, an upgrade, the settings muting the sound, and the
// next level started; the trace shows the saved keys, the coins spent and no sound after the
// mute.
#include "app/input_script.h"
#include "game/flow/game_manager.h"
#include "game/game_run.h"
#include "game/runner/player_controller.h"
#include "harness.h"

#include <optional>

namespace {

const char* kScript = CHONK_SOURCE_DIR "/tests/levels/meta_level_03_shop_upgrade_mute.input";

// The first store record of `key` (with `value` when given) at or after record `from`.
std::optional<size_t> StoreRecord(gametest::Harness& h, const std::string& key,
                                  std::optional<int> value = {}, size_t from = 0) {
    const auto& r = h.services().trace.records();
    for (size_t i = from; i < r.size(); ++i)
        if (r[i]["kind"] == "store" && r[i]["key"] == key && (!value || r[i]["value"] == *value))
            return i;
    return std::nullopt;
}

TEST(MetaReplay, ShopUpgradeMuteAndTheNextLevel) {
    chonkapp::InputScriptPlayer input;
    std::string err;
    ASSERT_TRUE(input.load(kScript, err)) << err;
    gametest::Harness h({.ads = eng::AdsMode::Grant, .level = 3});
    const double end = input.lastEventTime() + 3.0;
    while (h.time() < end) {
        input.feed(h.time(), h.app());
        h.frame();
    }
    const auto& records = h.services().trace.records();

    // The won level paid 1250; the skin cost 250 and the upgrade 1000.
    const auto paid = StoreRecord(h, "Coins", 1250);
    ASSERT_TRUE(paid);
    const auto skin = StoreRecord(h, "Character_1", 2, *paid);
    ASSERT_TRUE(skin) << "the skin bought";
    EXPECT_TRUE(StoreRecord(h, "Character_0", 1, *paid)) << "the default skin let go";
    EXPECT_TRUE(StoreRecord(h, "CurrentCharacter", 1, *paid));
    EXPECT_TRUE(StoreRecord(h, "Coins", 1000, *paid)) << "250 spent on the skin";
    const auto upgrade = StoreRecord(h, "UpgradeStartFat", 2, *skin);
    ASSERT_TRUE(upgrade);
    EXPECT_TRUE(StoreRecord(h, "Coins", 0, *skin)) << "1000 spent on the upgrade";
    const auto vibration = StoreRecord(h, "Vibration", 0, *upgrade);
    ASSERT_TRUE(vibration);
    const auto mute = StoreRecord(h, "SoundVolume", 0, *vibration);
    ASSERT_TRUE(mute);

    // The toggle's own click starts before the sources go quiet, and is silenced as it plays.
    size_t silenced = *mute;
    while (silenced < records.size() &&
           !(records[silenced]["kind"] == "volume" &&
             records[silenced]["source"] == "OneShotSound" && records[silenced]["volume"] == 0.0))
        ++silenced;
    ASSERT_LT(silenced, records.size()) << "the effects source turned down while sounding";
    EXPECT_LE(silenced - *mute, 4u) << "at once";

    // After the mute: every sound silent, no vibration, and the next level running.
    int sounds = 0;
    bool started = false;
    for (size_t i = silenced; i < records.size(); ++i) {
        const auto& r = records[i];
        if (r["kind"] == "sound") {
            ++sounds;
            EXPECT_EQ(r["volume"].get<double>(), 0.0) << r.dump();
        }
        if (r["kind"] == "vibration") {
            EXPECT_FALSE(r.contains("ms")) << "only cancels: " << r.dump();
        }
        if (r["kind"] == "state" && r["state"] == "Playing") started = true;
    }
    EXPECT_GT(sounds, 0) << "the settings' clicks and the run's effects were asked for";
    EXPECT_TRUE(started) << "level 4 started after the mute";
    EXPECT_EQ(h.services().store.getInt("VisibleCoreLevelNo", 0), 4);

    chonk::PlayerController* runner = chonk::GameRun::of(h.engine()).Runner();
    ASSERT_NE(runner, nullptr);
    EXPECT_EQ(runner->Body_->sharedMaterial()->name, "skin_1");
    EXPECT_GT(runner->transform().position().z, 5.0f) << "running";
}

}  // namespace

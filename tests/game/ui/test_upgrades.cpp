// The menu upgrades in the running game: the first purchase with coins, later ones by advert,
// the saved levels, the row refreshing its entries, and each upgrade's effect in play.
#include "game/state/game_data.h"
#include "game/flow/game_manager.h"
#include "game/game_run.h"
#include "game/ui/ui_manager.h"
#include "game/runner/player_controller.h"
#include "game/ui/upgrades.h"
#include "menu_fixture.h"
#include "platform/ui/ui.h"

namespace {

using chonk::UpgradeEffects;
using chonk::Upgrading;
using menutest::Press;
using menutest::Pressable;
using menutest::Saved;

const std::string kRow = "Canvas/MainMenu/UpgradesRow/";

Upgrading& Row(gametest::Harness& h) {
    auto* r = h.find<Upgrading>();
    EXPECT_NE(r, nullptr);
    return *r;
}

chonk::UpgradeThing& Entry(gametest::Harness& h, const std::string& name) {
    chonk::UpgradeThing* e = Row(h).Entry(name);
    EXPECT_NE(e, nullptr) << name;
    return *e;
}

chonk::PlayerController& Runner(gametest::Harness& h) {
    return *chonk::GameRun::of(h.engine()).Runner();
}

TEST(Upgrades, FirstPurchaseWithCoinsThenOnlyByAdvert) {
    gametest::Harness h(flowtest::AtLevel(1, {{"Coins", 1500}}));
    h.run(0.6);  // past the buttons' guard time from the menu's showing
    chonk::UpgradeThing& fat = Entry(h, "StartFat");
    EXPECT_EQ(fat.lvl->text, "Lvl.1");
    EXPECT_EQ(fat.Coins->text, "1000");
    EXPECT_TRUE(Pressable(h, kRow + "StartFat/CoinsBtn"));
    EXPECT_FALSE(Pressable(h, kRow + "StartFat/VideoBtn"));
    const size_t mark = menutest::Mark(h);
    Press(h, kRow + "StartFat/CoinsBtn");
    EXPECT_EQ(Saved(h, "Coins"), 500);
    EXPECT_EQ(h.find<chonk::GameManager>()->Cash_Manager->CashAmountText->text, "$500")
        << "the wallet shows the coins spent";
    EXPECT_EQ(Saved(h, "UpgradeStartFat"), 2);
    EXPECT_EQ(fat.lvl->text, "Lvl.2");
    EXPECT_EQ(fat.Coins->text, "2000");
    EXPECT_FALSE(fat.coinsBtn->activeSelf());
    EXPECT_TRUE(fat.VideoBtn->activeSelf());
    EXPECT_EQ(menutest::Count(h, mark, "analytics:Extras:Upgrade,StartFat,Coins"), 1);
    // The row re-evaluated the other entries against the new balance of 500.
    EXPECT_FALSE(Entry(h, "Speed").coinsBtn->activeSelf());
    EXPECT_TRUE(Entry(h, "Speed").VideoBtn->activeSelf());
    EXPECT_EQ(Runner(h).fat().value(), 10) << "the menu's runner shows the new level at once";

    // A second tap that lands on the advert button as it takes the coin button's place (a
    // double tap) does nothing: the button ignores presses for its guard time.
    Press(h, kRow + "StartFat/VideoBtn");
    EXPECT_EQ(menutest::Count(h, mark, "advert:rewarded:MenuUpgrade_StartFat"), 0);
    EXPECT_EQ(Saved(h, "UpgradeStartFat"), 2);
    h.run(0.6);

    // Level 2: the request goes to the advert whatever the balance.
    chonk::GameData::SetCoins(h.engine(), 1000000);
    Press(h, kRow + "StartFat/VideoBtn");
    h.run(0.2);
    EXPECT_EQ(Saved(h, "UpgradeStartFat"), 3);
    EXPECT_EQ(Saved(h, "Coins"), 1000000);
    EXPECT_EQ(menutest::Count(h, mark, "advert:rewarded:MenuUpgrade_StartFat"), 2);
    EXPECT_EQ(menutest::Count(h, mark, "analytics:Extras:Upgrade,StartFat,Video"), 1);
    EXPECT_EQ(fat.lvl->text, "Lvl.3");
    EXPECT_EQ(fat.Coins->text, "3000");
}

TEST(Upgrades, TooFewCoinsGoToTheAdvertAndADeclinedAdvertChangesNothing) {
    for (const eng::AdsMode mode : {eng::AdsMode::Grant, eng::AdsMode::Decline}) {
        gametest::HarnessOptions o = flowtest::AtLevel(1, {{"Coins", 999}});
        o.ads = mode;
        gametest::Harness h(o);
        h.run(0.6);  // past the buttons' guard time from the menu's showing
        EXPECT_FALSE(Pressable(h, kRow + "Income/CoinsBtn"));
        Press(h, kRow + "Income/VideoBtn");
        h.run(0.2);
        const bool granted = mode == eng::AdsMode::Grant;
        EXPECT_EQ(Saved(h, "UpgradeIncome", 1), granted ? 2 : 1);
        EXPECT_EQ(Saved(h, "Coins"), 999);
        EXPECT_EQ(Entry(h, "Income").lvl->text, granted ? "Lvl.2" : "Lvl.1");
    }
}

TEST(Upgrades, SavedLevelsShowAgainAndTakeEffectInPlay) {
    gametest::Harness h(
        flowtest::AtLevel(1, {{"UpgradeStartFat", 4}, {"UpgradeSpeed", 3}, {"UpgradeIncome", 3}}));
    h.run(0.3);
    EXPECT_EQ(Entry(h, "StartFat").lvl->text, "MAX") << "level 4 is FAT START's top";
    EXPECT_EQ(Entry(h, "Speed").Coins->text, "3000");
    chonk::PlayerController& p = Runner(h);
    EXPECT_EQ(p.fat().value(), 30) << "10 fat per level above 1";
    const float bar = h.find<chonk::GameManager>()->UI_Manager->FatFillBar_->fillAmount();
    EXPECT_NEAR(bar, 30.0f / 200.0f, 1e-3) << "the fat bar starts there too";
    EXPECT_GT(p.Body_->blendShapeWeight(p.bodyPart()), 10.0f) << "and the body shows it";
    const UpgradeEffects* fx = h.find<UpgradeEffects>();
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(p.baseSpeed(), 358) << "325 × 1.10";
    EXPECT_EQ(UpgradeEffects::Payout(h.engine(), 200), 300) << "+25% per level above 1";
}

// Distance run in 1.5 s with the finger held down, from the menu.
float RunDistance(std::map<std::string, int> store) {
    gametest::Harness h(flowtest::AtLevel(1, std::move(store)));
    h.run(0.3);
    const float start = Runner(h).transform().position().z;
    h.down();
    h.run(1.5);
    return Runner(h).transform().position().z - start;
}

TEST(Upgrades, TheSpeedUpgradeRunsFurther) {
    const float base = RunDistance({});
    const float faster = RunDistance({{"UpgradeSpeed", 3}});
    EXPECT_GT(base, 1.0f);
    EXPECT_GT(faster, base * 1.05f);
}

}  // namespace

namespace {

// Every upgrade stops at its top: a save far beyond it acts as the top, the entry reads "MAX"
// and offers nothing to buy.
TEST(Upgrades, EachUpgradeStopsAtItsTopWhateverTheSaveHolds) {
    const float top = RunDistance({{"UpgradeSpeed", 5}});
    EXPECT_NEAR(RunDistance({{"UpgradeSpeed", 1001}}), top, 1e-3f) << "1001 runs as the top, 5";
    gametest::Harness h(flowtest::AtLevel(
        1,
        {{"Coins", 5000}, {"UpgradeStartFat", 201}, {"UpgradeSpeed", 1001}, {"UpgradeIncome", 6}}));
    h.run(0.3);
    EXPECT_EQ(Runner(h).fat().value(), 30) << "FAT START's top is level 4: +30";
    EXPECT_EQ(UpgradeEffects::Payout(h.engine(), 200), 450) << "INCOME's top is level 6: +125%";
    for (const char* name : {"StartFat", "Speed", "Income"}) {
        SCOPED_TRACE(name);
        chonk::UpgradeThing& entry = Entry(h, name);
        EXPECT_EQ(entry.lvl->text, "MAX");
        EXPECT_FALSE(Pressable(h, kRow + name + "/CoinsBtn"));
        EXPECT_FALSE(Pressable(h, kRow + name + "/VideoBtn"));
        const int saved = Saved(h, "Upgrade" + std::string(name));
        entry.BuyBtn(Row(h));
        h.run(0.2);
        EXPECT_EQ(Saved(h, "Upgrade" + std::string(name)), saved) << "nothing bought";
    }
    EXPECT_EQ(Saved(h, "Coins"), 5000);
}

// FAT START shows as the run starts: the toast names it with the fat it adds.
TEST(Upgrades, FatStartIsShownAsTheRunStarts) {
    gametest::Harness h(flowtest::AtLevel(1, {{"UpgradeStartFat", 2}}));
    h.run(0.3);
    chonk::UIManager& ui = *h.find<chonk::GameManager>()->UI_Manager;
    EXPECT_FALSE(ui.Toast->object().activeSelf());
    h.down();
    h.run(0.3);
    EXPECT_TRUE(ui.Toast->object().activeSelf());
    EXPECT_EQ(ui.Toast_Msg->text, "FAT START +10");
}

}  // namespace

// The skin shop in the running game, driven by taps on its buttons: the shop button's levels,
// the first opening's default skin, buying with and without enough coins, the advert unlock
// granted and declined, selecting, and the saved skin on the runner at once and after a restart.
#include "game/flow/game_manager.h"
#include "game/game_run.h"
#include "game/runner/player_controller.h"
#include "game/ui/shop.h"
#include "menu_fixture.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

#include <set>

namespace {

using chonk::ShopItem;
using chonk::ShopManager;
using menutest::Press;
using menutest::Pressable;
using menutest::Saved;

// Drives the skin shop by presses and checks the outcome in the saved values, the cards' states,
// the preview models and the material on the runner. The key "Character_" plus an index holds 2
// for the selected skin, 1 for one that is owned but not selected and 0 for a locked one, while
// "CurrentCharacter" holds the index being worn. Tests that look at cards call OpenShop first,
// because the first opening is what selects the default skin.
const std::string kShopButton = "Canvas/MainMenu/ShopButton";
std::string CardPath(int i) { return "Canvas/ShopPanel/Sheet/Card_" + std::to_string(i); }
std::string BuyPath(int i) { return CardPath(i) + "/Locked/BuyBtn"; }
std::string AdPath(int i) { return CardPath(i) + "/Locked/AdBtn"; }

ShopManager& Shop(gametest::Harness& h) {
    auto* s = h.find<ShopManager>();
    EXPECT_NE(s, nullptr);
    return *s;
}

// The worn skin is recognised by the name of the body's shared material, such as "skin_1". The
// checks come first because the runner, its body or the material may be absent.
std::string RunnerSkin(gametest::Harness& h) {
    chonk::PlayerController* p = chonk::GameRun::of(h.engine()).Runner();
    if (!p || !p->Body_ || !p->Body_->sharedMaterial()) return "";
    return p->Body_->sharedMaterial()->name;
}

// The index of the one preview model shown, -1 when none or several.
int ShownPreview(ShopManager& s) {
    int shown = -1;
    for (size_t i = 0; i < s.Characters.size(); ++i)
        if (s.Characters[i]->activeSelf()) {
            // A second active model ends the search at once, so two models shown together cannot
            // pass for one.
            if (shown >= 0) return -1;
            shown = static_cast<int>(i);
        }
    return shown;
}

// Each comparison adds 0 or 1, so the sum is the number of keys that hold 2. More than one would
// mean that an earlier selection was not taken back.
int SelectedKeys(gametest::Harness& h, int skins) {
    int n = 0;
    for (int i = 0; i < skins; ++i) n += Saved(h, "Character_" + std::to_string(i), 0) == 2;
    return n;
}

// The advert mode goes into the options before the harness is built from them. The shop itself is
// still closed afterwards, so OpenShop has to follow.
gametest::Harness OpenAt(int level, std::map<std::string, int> store = {},
                         eng::AdsMode ads = eng::AdsMode::Grant) {
    gametest::HarnessOptions o = flowtest::AtLevel(level, std::move(store));
    o.ads = ads;
    return gametest::Harness(o);
}

void OpenShop(gametest::Harness& h) {
    // The scene gets a moment to start, so that the menu button is there to be pressed.
    h.run(0.3);
    Press(h, kShopButton);
}

TEST(Shop, ButtonFromLevelThreeOnPulsingOnlyThere) {
    struct Case {
        int level;
        bool button, pulse;
    };
    // Levels 2 and 3 lie on either side of the button's first appearance, 3 and 4 on either side
    // of the end of the pulse, and 12 shows that the button stays later on.
    for (const Case c : {Case{1, false, false}, Case{2, false, false}, Case{3, true, true},
                         Case{4, true, false}, Case{12, true, false}}) {
        gametest::Harness h(flowtest::AtLevel(c.level));
        h.run(0.3);
        ShopManager& s = Shop(h);
        EXPECT_EQ(s.ShopBtn->activeSelf(), c.button) << "level " << c.level;
        EXPECT_EQ(Pressable(h, kShopButton), c.button) << "level " << c.level;
        EXPECT_EQ(s.MainMenuBG->enabled(), c.pulse) << "backdrop, level " << c.level;
        const float scale = s.ShopBtn->transform().localScale().x;
        // Read 0.3 s after the start, when a pulsing button is larger than 1.05. At another moment
        // of the pulse the scale might be back near its resting size.
        EXPECT_EQ(scale > 1.05f, c.pulse) << "pulse, level " << c.level << " scale " << scale;
    }
}

TEST(Shop, FirstOpeningSelectsTheDefaultSkinAndShowsItsModel) {
    gametest::Harness h(flowtest::AtLevel(3));
    OpenShop(h);
    ShopManager& s = Shop(h);
    EXPECT_TRUE(s.Shop_Panel->activeSelf());
    EXPECT_TRUE(s.CharactersHolder->activeSelf());
    // No skin was passed in as saved, so this 2 comes from the game's own default.
    EXPECT_EQ(Saved(h, "Character_0"), 2);
    EXPECT_EQ(s.Card(0)->ItemState, ShopItem::State::Selected);
    for (int i = 1; i < s.CardCount(); ++i) {
        EXPECT_EQ(s.Card(i)->ItemState, ShopItem::State::Locked) << i;
        EXPECT_TRUE(s.Card(i)->Locked->activeSelf());
        // A card's own button serves to select an owned skin. A locked card is reached through its
        // buy and advert buttons instead, and a selected one has nothing left to select.
        EXPECT_FALSE(s.Card(i)->btn->interactable) << "a locked card's own button";
    }
    EXPECT_FALSE(s.Card(0)->btn->interactable) << "the selected card's own button";
    EXPECT_GE(s.CardCount(), 6);
    EXPECT_EQ(ShownPreview(s), 0);
    EXPECT_FALSE(Pressable(h, "Canvas/MainMenu/UpgradesRow/StartFat/VideoBtn"))
        << "the sheet covers the menu";
}

TEST(Shop, BuyingWithEnoughCoinsSelectsAndDressesTheRunner) {
    gametest::Harness h(flowtest::AtLevel(3, {{"Coins", 800}}));
    OpenShop(h);
    ShopManager& s = Shop(h);
    // The price is read from the card, so the test survives a change of price as long as 800 coins
    // still cover it.
    const int price = s.Card(1)->Amount;
    ASSERT_LE(price, 800);
    const size_t mark = menutest::Mark(h);
    Press(h, BuyPath(1));
    EXPECT_EQ(Saved(h, "Coins"), 800 - price);
    // The former selection drops from 2 to 1, not to 0: it stays owned and can be selected again
    // without paying.
    EXPECT_EQ(Saved(h, "Character_0"), 1);
    EXPECT_EQ(Saved(h, "Character_1"), 2);
    EXPECT_EQ(Saved(h, "CurrentCharacter"), 1);
    // The event counts skins from 1, so the card with index 1 is reported as 2.
    EXPECT_EQ(menutest::Count(h, mark, "analytics:GameData:Skin Unlocked,2"), 1);
    EXPECT_EQ(RunnerSkin(h), "skin_1") << "the runner wears it at once";
    EXPECT_EQ(ShownPreview(s), 1);
    EXPECT_EQ(s.Card(0)->ItemState, ShopItem::State::Unlocked);
    EXPECT_EQ(s.Card(1)->ItemState, ShopItem::State::Selected);
    EXPECT_EQ(h.find<chonk::GameManager>()->Cash_Manager->CashAmountText->text,
              "$" + std::to_string(800 - price));

    // Tapping the now unlocked first card selects it back; exactly one skin stays selected.
    Press(h, CardPath(0));
    EXPECT_EQ(Saved(h, "CurrentCharacter"), 0);
    // Checked over all the cards, since selecting has to change two keys: the new one to 2 and the
    // former one back to 1.
    EXPECT_EQ(SelectedKeys(h, s.CardCount()), 1);
    EXPECT_EQ(RunnerSkin(h), "skin_0");
    EXPECT_FALSE(Pressable(h, CardPath(0))) << "the selected card does nothing";
    EXPECT_TRUE(Pressable(h, CardPath(1)));
}

TEST(Shop, TooFewCoinsBuyNothing) {
    gametest::Harness h(flowtest::AtLevel(3, {{"Coins", 499}}));
    OpenShop(h);
    ShopManager& s = Shop(h);
    // Pins the price, so that 499 stays exactly one coin short. If the price changes, the coins
    // above have to change with it.
    ASSERT_EQ(s.Card(2)->Amount, 500);
    const size_t mark = menutest::Mark(h);
    Press(h, BuyPath(2));
    EXPECT_EQ(Saved(h, "Coins"), 499);
    EXPECT_EQ(Saved(h, "Character_2", 0), 0);
    EXPECT_EQ(Saved(h, "CurrentCharacter", 0), 0);
    EXPECT_EQ(s.Card(2)->ItemState, ShopItem::State::Locked);
    EXPECT_EQ(menutest::Count(h, mark, "analytics:GameData:Skin Unlocked,3"), 0);
    EXPECT_EQ(RunnerSkin(h), "skin_0");
}

TEST(Shop, AdvertUnlockOnlyWhenTheRewardIsGranted) {
    for (const eng::AdsMode mode : {eng::AdsMode::Grant, eng::AdsMode::Decline}) {
        const bool grant = mode == eng::AdsMode::Grant;
        gametest::Harness h = OpenAt(3, {{"Coins", 0}}, mode);
        OpenShop(h);
        Press(h, AdPath(4));
        // Gives the advert's answer time to reach the shop before the saved values are read.
        h.run(0.2);
        const auto& calls = h.services().ads.calls;
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().placement, "Shop_Unlock");
        EXPECT_EQ(calls.back().result, grant ? "granted" : "declined");
        EXPECT_EQ(Saved(h, "Character_4", 0), grant ? 2 : 0);
        EXPECT_EQ(Saved(h, "CurrentCharacter", 0), grant ? 4 : 0);
        EXPECT_EQ(RunnerSkin(h), grant ? "skin_4" : "skin_0");
        // The player has no coins at all, so the unlock can neither depend on them nor take any.
        EXPECT_EQ(Saved(h, "Coins", 0), 0);
    }
}

TEST(Shop, ClosingShowsTheMenuAgainAndTheInterstitial) {
    gametest::Harness h(flowtest::AtLevel(3));
    OpenShop(h);
    EXPECT_FALSE(Pressable(h, kShopButton));
    h.run(0.4);  // the sheet has popped in
    Press(h, "Canvas/ShopPanel/Sheet/CloseButton");
    ShopManager& s = Shop(h);
    EXPECT_FALSE(s.Shop_Panel->activeSelf());
    EXPECT_FALSE(s.CharactersHolder->activeSelf());
    EXPECT_TRUE(Pressable(h, kShopButton));
    // Counted from the first record of the session, so a second interstitial for this placement,
    // for example one at the opening, would fail the test too.
    EXPECT_EQ(menutest::Count(h, 0, "advert:interstitial:Shop_Close"), 1);
}

TEST(Shop, TheSavedSkinIsWornAfterARestart) {
    gametest::Harness h(
        flowtest::AtLevel(5, {{"CurrentCharacter", 3}, {"Character_0", 1}, {"Character_3", 2}}));
    h.run(0.2);
    // Read before the shop is opened, so the skin must come from the saved value and not from
    // anything the shop does when it opens.
    EXPECT_EQ(RunnerSkin(h), "skin_3");
    OpenShop(h);
    ShopManager& s = Shop(h);
    EXPECT_EQ(ShownPreview(s), 3);
    EXPECT_EQ(s.Card(3)->ItemState, ShopItem::State::Selected);
    EXPECT_EQ(s.Card(0)->ItemState, ShopItem::State::Unlocked);
    EXPECT_EQ(Saved(h, "Character_0"), 1) << "a saved selection keeps the default unselected";
}

TEST(Shop, SkinsLookDifferent) {
    // Every skin is its own look: shirt colour plus the other parts and the headgear.
    gametest::Harness h(flowtest::AtLevel(1));
    auto& render = h.engine().get<eng::RenderWorld>();
    std::set<std::string> looks;
    int hats = 0;
    for (int i = 0; i < 6; ++i) {
        eng::MaterialRef m = render.material("skin_" + std::to_string(i));
        ASSERT_NE(m, nullptr) << i;
        const auto& p = m->properties;
        const eng::Color shirt = m->color(), shorts = p.getColor(eng::kCharacterShortsColor);
        // A look is the shirt's red, green and blue, the red part of the shorts and the hat
        // number. Equal looks fall together in the set, so six entries mean six different skins.
        looks.insert(std::to_string(shirt.r) + "," + std::to_string(shirt.g) + "," +
                     std::to_string(shirt.b) + "/" + std::to_string(shorts.r) + "/" +
                     std::to_string(p.getInt(eng::kCharacterHat)));
        // A hat number of 0 counts as a bare head; anything above it adds one.
        hats += p.getInt(eng::kCharacterHat) > 0;
    }
    EXPECT_EQ(looks.size(), 6u);
    EXPECT_GE(hats, 4);
}

}  // namespace

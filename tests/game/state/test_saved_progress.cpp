// Saved progress: key defaults, the shared coin balance of the two accessors, short formats.
#include "game/state/cash_manager.h"
#include "game/state/game_data.h"
#include "game/game_run.h"
#include "engine_fixture.h"
#include "platform/motion/tween.h"
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using chonk::CashManager;
using chonk::GameData;

// The coin accessors keep their caches in the run's state, which is why it is installed before any
// test body. The store belongs to the services and not to the engine, so it outlasts a single run.
struct SavedProgress : enginetest::EngineFixture {
    SavedProgress() { engine.install<chonk::GameRun>(); }
    eng::Store& store() { return services.store; }
    chonk::GameRun& gameRun() { return chonk::GameRun::of(engine); }
};

TEST_F(SavedProgress, FreshInstallReadsTheDefaults) {
    EXPECT_EQ(GameData::CoreLevelNo(engine), 0);
    EXPECT_EQ(GameData::VisibleCoreLevelNo(engine), 1);
    EXPECT_EQ(GameData::LastCoreLevelNo(engine), 0);
    EXPECT_EQ(GameData::MetaLevelNo(engine), 0);
    EXPECT_EQ(GameData::Vibration(engine), 1);
    EXPECT_EQ(GameData::SoundVolume(engine), 1);
    EXPECT_EQ(GameData::CurrentCharacter(engine), 0);
    EXPECT_EQ(GameData::CharacterPunchStrength(engine), 1);
    EXPECT_EQ(GameData::Coins(engine), 0);
    // Defaults come from the getters and are not saved on reading, so an empty store stays empty.
    EXPECT_EQ(store().size(), 0u) << "reading a default writes nothing";
}

TEST_F(SavedProgress, EveryPropertyWritesItsOwnKeyAtOnce) {
    // The numbers differ between the level keys, so two setters that shared or swapped a key would
    // be noticed.
    GameData::SetCoreLevelNo(engine, 3);
    GameData::SetLastCoreLevelNo(engine, 4);
    GameData::SetVisibleCoreLevelNo(engine, 12);
    GameData::SetMetaLevelNo(engine, 5);
    GameData::SetVibration(engine, 0);
    GameData::SetSoundVolume(engine, 0);
    GameData::SetCurrentCharacter(engine, 2);
    GameData::SetCharacterPunchStrength(engine, 7);
    EXPECT_EQ(store().getInt("CoreLevelNo"), 3);
    EXPECT_EQ(store().getInt("LastCoreLevelNo"), 4);
    EXPECT_EQ(store().getInt("VisibleCoreLevelNo"), 12);
    EXPECT_EQ(store().getInt("MetaLevelNo"), 5);
    // The fallback of -1 tells a stored 0 from a missing key.
    EXPECT_EQ(store().getInt("Vibration", -1), 0);
    EXPECT_EQ(store().getInt("SoundVolume", -1), 0);
    EXPECT_EQ(store().getInt("CurrentCharacter"), 2);
    EXPECT_EQ(store().getInt("CharacterPunchStrength"), 7);
    EXPECT_EQ(GameData::VisibleCoreLevelNo(engine), 12);
    // One key has an underscore and the other has none. Both spellings name saved data, so
    // changing either would lose what players have stored.
    EXPECT_EQ(GameData::CharacterKey(3), "Character_3");
    EXPECT_EQ(GameData::UpgradeKey("Speed"), "UpgradeSpeed");
}

TEST_F(SavedProgress, BothCoinAccessorsShareOneBalance) {
    eng::Object& o = engine.createObject("Wallet");
    auto& wallet = o.addComponent<CashManager>();
    // Written before the first read, because both accessors keep the balance once they have loaded
    // it.
    store().setInt("Coins", 500);
    EXPECT_EQ(GameData::Coins(engine), 500);
    EXPECT_EQ(wallet.Coins(), 500);

    wallet.SetCoins(1300);  // a reward paid through the wallet
    EXPECT_EQ(GameData::Coins(engine), 1300);
    // Each accessor has a cache of its own, so a write through one must reach the other: 1300 -
    // 250 has to read as 1050 in the wallet too.
    GameData::SetCoins(engine, 1300 - 250);  // an upgrade bought through GameData
    EXPECT_EQ(wallet.Coins(), 1050);
    EXPECT_EQ(store().getInt("Coins"), 1050);
}

TEST_F(SavedProgress, NegativeBalanceIsStoredAsZero) {
    eng::Object& o = engine.createObject("Wallet");
    auto& wallet = o.addComponent<CashManager>();
    GameData::SetCoins(engine, 100);
    GameData::SetCoins(engine, -40);
    EXPECT_EQ(store().getInt("Coins", -1), 0);
    EXPECT_EQ(GameData::Coins(engine), 0);
    EXPECT_EQ(wallet.Coins(), 0);
    wallet.SetCoins(-1);
    EXPECT_EQ(store().getInt("Coins", -1), 0);
    // The caches must hold the corrected 0 as well, or later reads would return the negative
    // amount that was never stored.
    EXPECT_EQ(gameRun().gameData.TempCoins, 0);
    EXPECT_EQ(gameRun().cashManager.TempCoins, 0);
}

TEST_F(SavedProgress, CachesLoadOnceAndResetWithANewRun) {
    store().setInt("Coins", 70);
    EXPECT_EQ(GameData::Coins(engine), 70);
    store().setInt("Coins", 90);  // written behind the cache's back
    EXPECT_EQ(GameData::Coins(engine), 70) << "the cache holds the balance for the run";
    // A second engine brings its own run state with nothing cached, so its first read goes to the
    // store and finds the 90.
    eng::Engine next(services.view());  // a new run over the same saved keys
    next.install<chonk::GameRun>();
    EXPECT_EQ(GameData::Coins(next), 90);
}

TEST_F(SavedProgress, ResetClearsTheTwoFlags) {
    gameRun().gameData.IsRiwinding = true;
    gameRun().gameData.IsPlayerDead = true;
    GameData::Reset(engine);
    EXPECT_FALSE(gameRun().gameData.IsRiwinding);
    EXPECT_FALSE(gameRun().gameData.IsPlayerDead);
}

TEST_F(SavedProgress, APayOutCommitsTheFinalBalanceOnceAndTheTextCountsUp) {
    engine.install<eng::Tweens>();
    std::vector<std::pair<std::string, int>> writes;
    // Records each write in order, so the test can check which keys are written and in what
    // sequence.
    store().setOnWrite([&](std::string_view key, int v) { writes.emplace_back(key, v); });
    eng::Object& o = engine.createObject("Wallet");
    auto& text = o.addComponent<eng::Text>();
    auto& wallet = o.addComponent<CashManager>();
    wallet.CashAmountText = &text;
    wallet.UpdateCashAmount(1000);
    EXPECT_EQ(text.text, "$1000");
    GameData::SetPendingRewardCoins(engine, 300);
    // Drops the writes of the set-up above, leaving only those of the payment.
    writes.clear();

    const size_t commits = store().commits();
    wallet.PayReward(300);
    // With two commits, an exit in between could leave the reward both paid and pending, and the
    // next start would pay it again.
    EXPECT_EQ(store().commits(), commits + 1) << "the balance and the cleared reward as one";
    EXPECT_EQ(writes, (std::vector<std::pair<std::string, int>>{{"Coins", 1300},
                                                                {"PendingRewardCoins", 0}}));
    EXPECT_EQ(GameData::Coins(engine), 1300) << "the balance is the final one at once";
    // The count takes longer than this quarter of a second, so the text has to lie strictly
    // between the old and the new balance. The first character is the dollar sign and is cut off
    // before parsing.
    run(0.25);
    const std::string halfway = text.text;
    EXPECT_GT(std::stoi(halfway.substr(1)), 1000) << halfway;
    EXPECT_LT(std::stoi(halfway.substr(1)), 1300) << "the text counts up: " << halfway;
    run(0.3);
    EXPECT_EQ(text.text, "$1300");
    EXPECT_EQ(store().commits(), commits + 1) << "the count writes nothing";
    // The callback refers to a local vector, while the store lives on in the fixture; a write
    // after this body would reach a destroyed object.
    store().setOnWrite(nullptr);
}

TEST_F(SavedProgress, APendingRewardIsPaidOnceWhenTheWalletStarts) {
    struct Case {
        int coins, pending, expected;
    };
    const int top = std::numeric_limits<int>::max();
    // 70 + 540 gives 610, while 0 and -5 pay nothing. The last sum would pass the largest int by
    // 530 and is held there.
    const Case cases[] = {{70, 540, 610}, {70, 0, 70}, {70, -5, 70}, {top - 10, 540, top}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pending);
        store().setInt("Coins", c.coins);
        store().setInt("PendingRewardCoins", c.pending);
        // A balance is never negative, so -1 marks both caches as not loaded and makes each case
        // read the store again.
        gameRun().cashManager.TempCoins = -1;
        gameRun().gameData.TempCoins = -1;
        const size_t commits = store().commits();
        eng::Object& o = engine.createObject("Wallet");
        auto& text = o.addComponent<eng::Text>();
        o.addComponent<CashManager>().CashAmountText = &text;
        // The wallet pays in its start-up, which runs with the first frame after it is added.
        engine.frame(1.0 / 60);
        EXPECT_EQ(store().getInt("Coins"), c.expected);
        // This holds for the pending -5 too, although that case commits nothing: the getter reads
        // a negative reward as 0.
        EXPECT_EQ(GameData::PendingRewardCoins(engine), 0);
        EXPECT_EQ(text.text, "$" + std::to_string(c.expected));
        EXPECT_EQ(store().commits(), commits + (c.pending > 0 ? 1 : 0))
            << "paid in one commit; nothing written without a reward";
        // Removes the wallet at once, so the next case starts with only its own.
        engine.destroyImmediate(o);
    }
}

TEST_F(SavedProgress, UpdateCashStaysInsideTheSavedRange) {
    engine.install<eng::Tweens>();
    eng::Object& o = engine.createObject("Wallet");
    auto& wallet = o.addComponent<CashManager>();
    const int top = std::numeric_limits<int>::max();
    wallet.UpdateCashAmount(top - 10);
    wallet.UpdateCash(1000);
    // Long enough for the count to finish before the next change.
    run(0.6);
    EXPECT_EQ(store().getInt("Coins"), top);
    wallet.UpdateCash(-300);
    run(0.6);
    // The first payment stopped at the top, so the 300 are taken from there and not from the
    // larger sum that did not fit.
    EXPECT_EQ(store().getInt("Coins"), top - 300) << "a negative amount counts down";
}

TEST_F(SavedProgress, WalletStartReloadsItsCacheAndShowsTheBalance) {
    store().setInt("Coins", 1250);
    // Start-up must replace this value; trusting the cache would show $5 instead of the saved
    // balance.
    gameRun().cashManager.TempCoins = 5;  // a stale cache from an earlier scene
    eng::Object& o = engine.createObject("Wallet");
    auto& text = o.addComponent<eng::Text>();
    auto& wallet = o.addComponent<CashManager>();
    wallet.CashAmountText = &text;
    engine.frame(1.0 / 60);
    EXPECT_EQ(text.text, "$1250");
    // Having exactly the price is enough to pay it.
    EXPECT_TRUE(wallet.CheckForCash(1250));
    EXPECT_FALSE(wallet.CheckForCash(1251));
}

// One value with the text expected from each variant. They differ between 1000 and 9999, where the
// first already shortens and the wallet still shows the full number.
struct SortrnCase {
    float value;
    const char* gameData;
    const char* wallet;
};

TEST(Sortrn, ShortFormatsOfBothVariants) {
    // One decimal is kept and a zero decimal dropped: 1250 becomes 1.3K and 2000 becomes 2K. The
    // unit is chosen before rounding, so 999999 reads 1000K and not 1M.
    const SortrnCase cases[] = {
        {0, "0", "0"},
        {950, "950", "950"},
        {999, "999", "999"},
        {1000, "1K", "1000"},
        {1250, "1.3K", "1250"},
        {1500, "1.5K", "1500"},
        {2000, "2K", "2000"},
        {9999, "10K", "9999"},
        {10000, "10K", "10K"},
        {12500, "12.5K", "12.5K"},
        {999999, "1000K", "1000K"},
        {1000000, "1M", "1M"},
        {25300000, "25.3M", "25.3M"},
        {3000000000.0f, "3B", "3B"},
        {-40, "-40", "-40"},
    };
    for (const SortrnCase& c : cases) {
        EXPECT_EQ(GameData::Sortrn(c.value), c.gameData) << "GameData " << c.value;
        EXPECT_EQ(CashManager::Sortrn(c.value), c.wallet) << "CashManager " << c.value;
    }
}

}  // namespace

// The wrestling bout on the game clock, in the running game on level 12 (a wrestling level):
// the deal, the card flight, the turns and the damage, the card gates and the loader's check of
// the two bout animation sets.
#include "game/flow/game_manager.h"
#include "game/game_run.h"
#include "game/runner/player_controller.h"
#include "game/ui/ui_manager.h"
#include "game/wrestling/card_gate.h"
#include "game/wrestling/health_manager.h"
#include "game/wrestling/wrestling_enemy.h"
#include "game/wrestling/wrestling_level_manager.h"
#include "engine_fixture.h"
#include "game/register.h"
#include "harness.h"
#include "platform/core/data.h"
#include "platform/platform_types.h"
#include "platform/motion/animation.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui.h"
#include "scratch_dir.h"

#include <fstream>
#include <sstream>

namespace {

using chonk::Combos;
using chonk::WrestlingLevelManager;
using Turn = WrestlingLevelManager::ComboTurn;

constexpr int kLevel = 12;

struct Bout {
    gametest::Harness h;
    explicit Bout(uint64_t seed = 1, eng::AdsMode ads = eng::AdsMode::Grant)
        : h({.seed = seed, .ads = ads, .level = kLevel}) {
        h.frame();
    }
    chonk::GameManager& gm() { return *chonk::GameRun::of(h.engine()).gameManager; }
    WrestlingLevelManager& m() { return *chonk::CurrentBout(h.engine()); }
    chonk::PlayerController& runner() { return *gm().Player; }
    chonk::HealthManager& display() {
        return *dynamic_cast<chonk::HealthManager*>(gm().UI_Manager->Health_Manager.get());
    }
    // The runner reaches the ring with `fat`: what its touch of the ring's trigger does.
    void enter(int fat) {
        runner().SetFat(fat);
        runner().SwitchAnimController();
    }
    bool pressable(size_t i) {
        return m().CardsInventory.size() > i && m().CardsInventory[i]->PlacedCardButton &&
               m().CardsInventory[i]->PlacedCardButton->isInteractable();
    }
    void press(size_t i) { m().CardsInventory.at(i)->PlacedCardButton->onClick.invoke(); }
    // Plays the first pressable card at every player turn until the level ends.
    void fight(double limit = 40) {
        const double end = h.time() + limit;
        int seen = 0;  // frames a card has been pressable; pressed on the second
        while (h.time() < end && !logged("Level Completed") && !logged("Level Failed Due to ")) {
            bool any = false;
            for (size_t i = 0; i < m().CardsInventory.size(); ++i) any = any || pressable(i);
            seen = any ? seen + 1 : 0;
            if (seen == 2)
                for (size_t i = 0; i < m().CardsInventory.size(); ++i)
                    if (pressable(i) &&
                        m().CardsInventory[i]->ComboRank != chonk::CardRank::Legendary) {
                        press(i);
                        break;
                    }
            h.frame();
        }
    }
    bool logged(const std::string& prefix) {
        for (auto& line : h.services().log.lines)
            if (line.rfind(prefix, 0) == 0) return true;
        return false;
    }
};

TEST(Bout, FirstTurnDealsThreeLaidOutAtOnceAndPressableTwoSecondsLater) {
    Bout b;
    ASSERT_NE(chonk::CurrentBout(b.h.engine()), nullptr);
    const double t0 = b.h.time();
    b.enter(80);
    // Flip clip (1 s), then the camera's 1 s move, then the deal.
    b.h.runUntil([&] { return !b.m().CardsInventory.empty(); }, 5);
    EXPECT_NEAR(b.h.time() - t0, 2.0, 0.05);
    ASSERT_EQ(b.m().CardsInventory.size(), 3u);
    const float xs[] = {-500, 0, 500};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(b.m().CardsInventory[i]->PlacedCard->transform().localPosition().x, xs[i]);
        EXPECT_FALSE(b.pressable(i));
    }
    EXPECT_EQ(b.m().CurrentTurn, Turn::Enemy) << "the toggle comes with the turn's start";
    b.h.run(1.9);
    EXPECT_FALSE(b.pressable(0));
    b.h.run(0.15);
    EXPECT_TRUE(b.pressable(0) && b.pressable(1) && b.pressable(2));
}

TEST(Bout, DealingNeverGivesASecondLegendary) {
    for (uint64_t seed = 1; seed <= 12; ++seed) {
        Bout b(seed);
        b.enter(80);
        b.h.runUntil([&] { return b.m().CardsInventory.size() == 3; }, 5);
        int legendary = 0;
        for (auto& c : b.m().CardsInventory)
            legendary += c->ComboRank == chonk::CardRank::Legendary;
        EXPECT_LE(legendary, 1) << "seed " << seed;
    }
}

TEST(Bout, APressedCardFliesAndIsGoneAt2_25sAndTheAttackComesAt2_5s) {
    Bout b;
    b.enter(80);
    b.h.runUntil([&] { return b.pressable(0); }, 6);
    b.h.frame();  // a finger lands a frame after the cards turn pressable, not on it
    size_t pick = 0;
    while (b.m().CardsInventory[pick]->ComboRank == chonk::CardRank::Legendary) ++pick;
    const auto card = b.m().CardsInventory[pick];
    const double t0 = b.h.time();
    b.press(pick);
    b.h.runUntil([&] { return b.m().CardsInventory.size() == 2; }, 3);
    EXPECT_NEAR(b.h.time() - t0, 2.25, 0.05);
    EXPECT_FALSE(card->PlacedCard->activeSelf());
    for (auto& other : b.m().CardsInventory)
        EXPECT_FALSE(other->PlacedCard->activeSelf())
            << other->PlacedCard->transform().localScale().x;
    b.h.runUntil([&] { return b.m().PlayerState == card->CardCombo; }, 1);
    EXPECT_NEAR(b.h.time() - t0, 2.5, 0.05);
    EXPECT_EQ(b.m().EnemyInRing->EnemyState, chonk::Receiving(card->CardCombo));
    // The hit lands after the runner's attack clip: the enemy display reads 50.
    b.h.run(b.m().GetAnimationTime(chonk::ComboName(card->CardCombo)) + 0.05);
    EXPECT_EQ(b.m().EnemyHealth, 60);
    EXPECT_EQ(b.display().EnemyHealth, 50);
}

struct FatCase {
    int fat;
    bool wins;
    int playerDisplay;  // after the enemy's one hit
};

class BoutByFat : public ::testing::TestWithParam<FatCase> {};

TEST_P(BoutByFat, TheRunnersFatAtTheRingDecidesTheBout) {
    const FatCase c = GetParam();
    Bout b;
    b.enter(c.fat);
    b.fight();
    EXPECT_EQ(b.display().PlayerHealth, c.playerDisplay) << "fat " << c.fat;
    EXPECT_EQ(b.m().PlayerHealth, c.fat - 50);
    EXPECT_EQ(b.m().PlayerFullHealth, c.fat);
    if (c.wins) {
        EXPECT_TRUE(b.logged("Level Completed"));
        EXPECT_EQ(b.display().EnemyHealth, 0);
        EXPECT_LE(b.m().EnemyHealth, 0);
    } else {
        EXPECT_TRUE(b.logged("Level Failed Due to Lost"));
        EXPECT_EQ(b.display().EnemyHealth, 50) << "the runner's first hit still lands";
        EXPECT_EQ(b.m().EnemyHealth, 60);
    }
    EXPECT_FALSE(b.logged(c.wins ? "Level Failed Due to " : "Level Completed"));
}

INSTANTIATE_TEST_SUITE_P(Fat, BoutByFat,
                         ::testing::Values(FatCase{51, true, 1}, FatCase{120, true, 58},
                                           FatCase{50, false, 0}, FatCase{0, false, 0},
                                           FatCase{-10, false, 0}));

TEST(Bout, AHandFromTheGatesIsReShownAtItsSizeAndPressableAfterAQuarterSecond) {
    Bout b;
    chonk::Card card = b.m().AllCards.at(0);
    b.m().ObtainCard(card);
    b.m().ObtainCard(b.m().AllCards.at(2));
    b.h.run(1.0);
    ASSERT_EQ(b.m().CardsInventory.size(), 2u);
    EXPECT_FLOAT_EQ(b.m().CardsInventory[0]->PlacedCard->transform().localPosition().x, -250);
    b.enter(80);
    b.h.runUntil([&] { return b.m().CurrentTurn == Turn::Enemy; }, 5);
    EXPECT_EQ(b.m().CardsInventory.size(), 2u) << "nothing dealt";
    b.h.run(0.2);
    EXPECT_FALSE(b.pressable(0));
    b.h.run(0.1);
    EXPECT_TRUE(b.pressable(0) && b.pressable(1));
    EXPECT_NEAR(b.m().CardsInventory[0]->PlacedCard->transform().localScale().x, 120, 120 * 0.1);
}

TEST(CardGates, TheRunnersSideChoosesTheCardAndAFullHandTakesNoMore) {
    Bout b;
    chonk::WrestlingGate* gate = nullptr;
    for (auto* g : b.gm()
                       .Levels_Manager->CurrentLevel->object()
                       .getComponentsInChildren<chonk::WrestlingGate>())
        if (g->GateType == chonk::GateItemType::Card && !gate) gate = g;
    ASSERT_NE(gate, nullptr);
    eng::Collider* body = b.runner().object().getComponent<eng::Collider>();
    ASSERT_NE(body, nullptr);
    const struct {
        float x;
        Combos expected;
    } sides[] = {{-0.1f, gate->LeftGateCombos}, {0.0f, gate->RightGateCombos}};
    for (const auto& s : sides) {
        b.runner().transform().setPosition(eng::Vec3(s.x, 0, 0));
        gate->OnTriggerEnter(*body);
        EXPECT_EQ(b.m().CardsInventory.back()->CardCombo, s.expected) << s.x;
    }
    gate->OnTriggerEnter(*body);
    gate->OnTriggerEnter(*body);
    EXPECT_EQ(b.m().CardsInventory.size(), 4u) << "a fourth card is taken";
    gate->OnTriggerEnter(*body);
    EXPECT_EQ(b.m().CardsInventory.size(), 4u) << "a fifth is not";

    // A combo with no catalogue entry gives an empty card.
    gate->LeftGateCombos = Combos::Combo_14_Receive;
    gate->LeftGateCard = {};
    gate->GetCards();
    EXPECT_EQ(gate->LeftGateCard.CardCombo, Combos::Idle);
    EXPECT_TRUE(gate->LeftGateCard.ComboImage.empty());
}

TEST(CardGates, AnAnimationGatePlaysItsComboOnTheKeeperAndHandsBackControl) {
    Bout b;
    chonk::WrestlingGate* gate = nullptr;
    for (auto* g : b.gm()
                       .Levels_Manager->CurrentLevel->object()
                       .getComponentsInChildren<chonk::WrestlingGate>())
        if (g->GateType == chonk::GateItemType::Animation) gate = g;
    ASSERT_NE(gate, nullptr);
    chonk::WrestlingEnemy* keeper = gate->GateKeeper.get();
    ASSERT_NE(keeper, nullptr);
    eng::Collider* body = b.runner().object().getComponent<eng::Collider>();
    b.runner().transform().setPosition(eng::Vec3(0.5f, 0, gate->transform().position().z));
    const eng::Vec3 k = keeper->transform().position();
    gate->OnTriggerEnter(*body);
    EXPECT_FALSE(b.runner().state().IsMoveable || b.runner().state().IsInputAllowed_);
    b.h.run(0.52);
    const eng::Vec3 p = b.runner().transform().position();
    EXPECT_NEAR(p.z, k.z - 2.1f, 0.05f);
    EXPECT_NEAR(p.x, k.x, 0.05f);
    EXPECT_EQ(b.m().PlayerState, gate->RightGateCombos);
    EXPECT_EQ(keeper->EnemyState, chonk::Receiving(gate->RightGateCombos));
    const float clip = b.m().GetAnimationTime(chonk::ComboName(gate->RightGateCombos));
    b.h.run(clip - 0.1);
    EXPECT_FALSE(b.runner().state().IsInputAllowed_);
    b.h.run(0.15);
    EXPECT_TRUE(b.runner().state().IsInputAllowed_)
        << "control is back (the run goes on at the next touch)";
    EXPECT_TRUE(b.m().CardsInventory.empty());
    EXPECT_EQ(b.m().PlayerHealth, 0);
    EXPECT_EQ(b.m().EnemyHealth, 0);
}

TEST(BoutAnimations, AShortReceiveIsRefusedNamingTheComboAndBothLengths) {
    Bout b;
    auto& library = b.h.engine().get<eng::AnimationLibrary>();
    auto runner = library.controller("animations/wrestling");
    auto enemy = library.controller("animations/wrestling_enemy");
    ASSERT_TRUE(runner && enemy);
    std::string err;
    EXPECT_TRUE(chonk::CheckBoutAnimationSets(*runner, *enemy, err)) << err;

    eng::AnimatorController shortened = *enemy;
    for (auto& clip : shortened.clips)
        if (clip->name == "Combo_6_Receive") {
            auto copy = std::make_shared<eng::AnimationClip>(*clip);
            copy->length = 0.5f;
            clip = copy;
        }
    for (auto& s : shortened.states)
        if (s.clip && s.clip->name == "Combo_6_Receive") s.clip = shortened.clip("Combo_6_Receive");
    EXPECT_FALSE(chonk::CheckBoutAnimationSets(*runner, shortened, err));
    EXPECT_NE(err.find("Combo_6"), std::string::npos) << err;
    EXPECT_NE(err.find("0.5 s"), std::string::npos) << err;
    EXPECT_NE(err.find("1.2 s"), std::string::npos) << err;
}

}  // namespace

namespace {

// The first legendary entry of the catalogue.
const chonk::Card& Legendary(WrestlingLevelManager& m) {
    for (const chonk::Card& c : m.AllCards)
        if (c.ComboRank == chonk::CardRank::Legendary) return c;
    ADD_FAILURE() << "no legendary card in the catalogue";
    return m.AllCards.front();
}

}  // namespace

// A hand holding only a legendary card whose advert is declined has nothing left to play: the
// hand is dealt again and the bout goes on to its end.
TEST(Bout, ADeclinedLegendaryOnTheLastCardDealsAgainAndTheBoutEnds) {
    Bout b(1, eng::AdsMode::Decline);
    b.m().ObtainCard(Legendary(b.m()));
    b.h.run(1.0);
    b.enter(120);
    ASSERT_TRUE(b.h.runUntil([&] { return b.pressable(0); }, 6));
    const auto legendary = b.m().CardsInventory.at(0);
    b.press(0);
    EXPECT_FALSE(b.pressable(0)) << "a spent legendary no longer shows as pressable";
    // The advert is declined; three new cards take the hand's place and become pressable.
    ASSERT_TRUE(
        b.h.runUntil([&] { return b.pressable(0) && b.m().CardsInventory.size() == 3; }, 4));
    for (auto& c : b.m().CardsInventory) EXPECT_NE(c, legendary);
    EXPECT_FALSE(legendary->PlacedCard->activeSelf());
    b.fight();
    EXPECT_TRUE(b.logged("Level Completed"));
}

// Once every catalogue index has been dealt, a turn with nothing to play still deals: the
// indexes start again.
TEST(Bout, ATurnWithNothingToPlayDealsEvenWhenEveryIndexHasBeenDealt) {
    Bout b;
    b.m().numbers.clear();
    b.enter(120);
    ASSERT_TRUE(b.h.runUntil([&] { return b.m().CurrentTurn == Turn::Enemy; }, 5));
    ASSERT_EQ(b.m().CardsInventory.size(), 3u);
    b.fight();
    EXPECT_TRUE(b.logged("Level Completed"));
}

// After a press the other cards come back at the places they will keep: nothing slides once
// they show, so a finger aimed at a card finds it there.
TEST(Bout, TheCardsLeftAfterAPressComeBackWhereTheyStay) {
    Bout b;
    b.enter(120);
    ASSERT_TRUE(b.h.runUntil([&] { return b.pressable(0); }, 6));
    b.h.frame();
    size_t pick = 0;
    while (b.m().CardsInventory[pick]->ComboRank == chonk::CardRank::Legendary) ++pick;
    b.press(pick);
    // The enemy's turn, then the player's next one re-shows the two left.
    ASSERT_TRUE(b.h.runUntil(
        [&] {
            return b.m().CardsInventory.size() == 2 &&
                   b.m().CardsInventory[0]->PlacedCard->activeSelf();
        },
        12));
    std::vector<float> shown;
    for (auto& c : b.m().CardsInventory)
        shown.push_back(c->PlacedCard->transform().localPosition().x);
    EXPECT_FLOAT_EQ(shown[0], -250);
    EXPECT_FLOAT_EQ(shown[1], 250);
    b.h.run(0.5);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_FLOAT_EQ(b.m().CardsInventory[i]->PlacedCard->transform().localPosition().x,
                        shown[i]);
}

namespace {

// The data folder with one level file of our own: every other folder is a copy of the real one
// (a link would point out of the data folder, which the loader refuses).
struct LevelDataCopy : enginetest::EngineFixture {
    testutil::ScratchDir dir{"chonk-gates"};
    eng::Assets* assets = nullptr;
    LevelDataCopy() {
        eng::registerPlatformTypes(eng::TypeRegistry::global());
        chonk::registerGameTypes(eng::TypeRegistry::global());
        const std::filesystem::path data = CHONK_DATA_DIR;
        for (const char* sub : {"prefabs", "animations", "materials", "scenes"})
            std::filesystem::copy(data / sub, dir / sub, std::filesystem::copy_options::recursive);
        assets = &engine.install<eng::Assets>(dir.path());
    }
    std::string level(const std::string& from, const std::string& to) {
        std::ifstream in(std::string(CHONK_DATA_DIR) + "/levels/wrestling_01.json");
        std::stringstream text;
        text << in.rdbuf();
        std::string json = text.str();
        const size_t at = json.find(from);
        EXPECT_NE(at, std::string::npos);
        if (at != std::string::npos) json.replace(at, from.size(), to);
        dir.write("levels/gates.json", json);
        assets->clearCache();
        std::string err;
        return assets->validate("levels/gates", err) ? std::string() : err;
    }
};

}  // namespace

TEST_F(LevelDataCopy, AGateComboMissingFromTheCatalogueIsRefused) {
    const std::string gate = R"("LeftGateCombos": "Combo_1_Attack")";
    EXPECT_EQ(level(gate, gate), "") << "the shipped level loads";
    for (const char* bad : {"Combo_1_Receive", "Idle"}) {
        const std::string err = level(gate, std::string(R"("LeftGateCombos": ")") + bad + "\"");
        EXPECT_NE(err.find("LeftGateCombos"), std::string::npos) << err;
        EXPECT_NE(err.find(std::string("\"") + bad + "\" is not a card of the bout's catalogue"),
                  std::string::npos)
            << err;
    }
}

// The bout can be followed in the trace and heard: a card taken at a gate, the cards dealt and
// played with their combos, every blow with its damage and both healths, the winner; a card
// sound for each card, a hit for each blow, the bell at the end.
TEST(Bout, TheBoutIsTracedAndHeardFromTheGateCardToTheWinner) {
    Bout b;
    eng::Trace& trace = b.h.services().trace;
    trace.clear();
    b.m().ObtainCard(b.m().AllCards.at(0));
    b.h.run(1.0);
    b.enter(120);
    b.fight();
    ASSERT_TRUE(b.logged("Level Completed"));
    b.h.frame();
    const auto bout = trace.ofKind("bout");
    ASSERT_FALSE(bout.empty());
    EXPECT_EQ(bout.front()["event"], "card");
    EXPECT_EQ(bout.front()["from"], "gate");
    EXPECT_EQ(bout.front()["combo"], chonk::ComboName(b.m().AllCards.at(0).CardCombo));
    int plays = 0, hits = 0, cardSounds = 0, hitSounds = 0, bells = 0;
    int player = 120, enemy = 120;
    std::string played;
    for (const auto& r : bout) {
        if (r["event"] == "play") {
            ++plays;
            played = r["combo"];
        }
        if (r["event"] != "hit") continue;
        ++hits;
        const bool onEnemy = r["taker"] == "enemy";
        (onEnemy ? enemy : player) -= r["damage"].get<int>();
        EXPECT_EQ(r["damage"], onEnemy ? 60 : 50);
        EXPECT_EQ(r["playerHealth"], player);
        EXPECT_EQ(r["enemyHealth"], enemy);
        if (onEnemy) {
            EXPECT_EQ(r["combo"], played) << "the blow of the card played";
        }
    }
    EXPECT_EQ(plays, 2);
    EXPECT_EQ(hits, 3) << "two blows of the runner, one of the enemy between them";
    EXPECT_EQ(bout.back()["event"], "end");
    EXPECT_EQ(bout.back()["winner"], "player");
    for (const auto& s : trace.ofKind("sound")) {
        cardSounds += s["clip"] == "CardPick";
        hitSounds += s["clip"] == "Hit";
        bells += s["clip"] == "BoutBell";
    }
    EXPECT_GE(cardSounds, 1 + 2) << "the gate card and each card played";
    EXPECT_EQ(hitSounds, 3);
    EXPECT_EQ(bells, 1);
}

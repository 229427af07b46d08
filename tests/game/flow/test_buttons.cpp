// The level-fail panel's retry and skip buttons, pressed on screen, and the plain restart, also
// from the run's HUD.
#include "app/input_script.h"
#include "flow_trace.h"
#include "game/flow/buttons_manager.h"
#include "game/state/cash_manager.h"
#include "game/flow/game_manager.h"
#include "game/game_run.h"
#include "game/runner/player_controller.h"
#include "game/ui/ui_manager.h"
#include "platform/ui/ui.h"

namespace {

using namespace flowtest;
using chonk::GameManager;
using chonk::GameState;

// A failed attempt at `level`, with the fail panel up.
void FailAt(gametest::Harness& h) {
    h.tap(540, 1400);
    h.run(0.3);
    Manager(h).LevelFailed("Fell from Glass");
    h.run(0.3);
    // A failed ASSERT in a void helper returns from the helper only, so the calling test still
    // runs on. Non-fatal or not, the failure is recorded.
    ASSERT_TRUE(Manager(h).UI_Manager->LevelFailPanel_->activeInHierarchy());
}

// Taps the centre of a button of the level-fail panel.
void TapFailPanelButton(gametest::Harness& h, const char* name) {
    eng::Transform* button = Manager(h).UI_Manager->LevelFailPanel_->transform().find(name);
    ASSERT_NE(button, nullptr) << name;
    // The tap point comes from the button's current place on the canvas, converted to screen
    // pixels, so these tests keep working when the panel's layout moves.
    const eng::Vec2 c = h.engine().get<eng::Ui>().canvasPosition(*button);
    h.tap(PixelX(c.x), PixelY(c.y));
}

// Prefixes of the trace lines the button tests compare. Lines keep the order in which they were
// logged, not the order of this list: retry expects its vibration before its sound.
const std::vector<std::string> kEffects = {
    "sound:", "vibration:", "advert:", "analytics:", "state:", "store:", "scene:"};

TEST(Buttons, RetryClicksBuzzesShowsAnAdvertAndReplaysTheSameLevel) {
    gametest::Harness h(AtLevel(2));
    FailAt(h);
    // This reference is taken before the tap so that it can turn false once the reload destroys
    // the old manager.
    eng::Ref<GameManager> failed = chonk::GameRun::of(h.engine()).gameManager;
    // Marking after FailAt keeps the effects of the failure itself out of the comparison.
    const size_t mark = Mark(h);
    TapFailPanelButton(h, "RetryButton");
    h.run(0.2);
    const auto lines = Only(Lines(h, mark), kEffects);
    // Guards the begin() + 4 below, which would run past the end of a shorter list.
    ASSERT_GE(lines.size(), 4u);
    // Only the first four effects are fixed, in exact order; the freshly loaded scene may log more
    // after them.
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
              (std::vector<std::string>{"vibration:20", "sound:BtnClick",
                                        "advert:interstitial:Retry_Button", "scene:game:loaded"}));
    EXPECT_EQ(Count(lines, "store:CoreLevelNo=1") + Count(lines, "store:VisibleCoreLevelNo=2"), 0)
        << "the level numbers are not touched";
    EXPECT_FALSE(failed) << "the scene was reloaded";
    EXPECT_EQ(Manager(h).Game_State, GameState::Idle);
    EXPECT_EQ(Manager(h).UI_Manager->LevelsText_->text, "LEVEL 02");
    // rfind with position 0 is a prefix test, so the object's name may carry a suffix after
    // Level_02.
    EXPECT_EQ(Manager(h).Levels_Manager->CurrentLevel->object().name().rfind("Level_02", 0), 0u);
}

TEST(Buttons, PlainRestartReloadsWithoutSoundBuzzOrAdvert) {
    gametest::Harness h(AtLevel(1));
    h.run(0.2);
    const size_t mark = Mark(h);
    h.find<chonk::ButtonsManager>()->BUTTON_Reset(false);
    h.run(0.2);
    const auto lines = Lines(h, mark);
    EXPECT_EQ(Only(lines, {"sound:", "vibration:", "advert:interstitial"}).size(), 0u);
    EXPECT_EQ(Count(lines, "scene:game:loaded"), 1);
    // CoreLevelNo counts from 0 and VisibleCoreLevelNo from 1, so level 1 is stored as 0 and 1.
    EXPECT_EQ(h.services().store.getInt("CoreLevelNo"), 0);
    EXPECT_EQ(h.services().store.getInt("VisibleCoreLevelNo"), 1);
}

TEST(Buttons, SkipCountsTheLevelAsPassedWithoutCoinsAndLoadsTheNext) {
    gametest::Harness h(AtLevel(1));
    FailAt(h);
    // A non-zero amount shows both mistakes a skip could make: clearing the collected coins, or
    // paying them into the stored Coins.
    chonk::GameRun::of(h.engine()).cashManager.CoinsCollected = 55;  // from an earlier won level
    const size_t mark = Mark(h);
    TapFailPanelButton(h, "SkipButton");
    h.run(0.2);
    const auto lines = Only(Lines(h, mark), kEffects);
    ASSERT_GE(lines.size(), 6u);
    // Both level numbers must be stored before the scene loads, so that the reload opens level 2.
    // As "state:" is among the filtered prefixes, a state change ahead of the load would break
    // this sequence too.
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 6),
              (std::vector<std::string>{
                  "sound:Rewarded", "vibration:10", "analytics:GameData:Level_1,Skipped",
                  "store:VisibleCoreLevelNo=2", "store:CoreLevelNo=1", "scene:game:loaded"}))
        << "the analytics name the skipped level; the state is not changed";
    EXPECT_EQ(chonk::GameRun::of(h.engine()).cashManager.CoinsCollected, 55);
    EXPECT_EQ(h.services().store.getInt("Coins", 0), 0);
    EXPECT_EQ(Manager(h).UI_Manager->LevelsText_->text, "LEVEL 02");
    EXPECT_EQ(Manager(h).Levels_Manager->CurrentLevel->object().name().rfind("Level_02", 0), 0u);
}

// A runner too thin for level 6's wall is thrown back for as long as the finger stays down (the
// level's losing script); a tap on the HUD's restart button, at its place on the 1080 x 1920
// screen, is the way out: the level starts over, quietly, with the level numbers unchanged.
TEST(Buttons, TheRunsRestartButtonLeavesARunStuckBeforeAWall) {
    constexpr float kRestartX = 150, kRestartY = 130;  // the button's centre, top left
    std::vector<chonkapp::InputEvent> events;
    std::string err;
    ASSERT_TRUE(chonkapp::loadInputScript(
        std::string(CHONK_SOURCE_DIR) + "/tests/levels/level_06_fail_walls.input", events, err))
        << err;
    // Half a second after the script's last event, which keeps the appended tap last in time
    // order.
    const double tapAt = events.back().time + 0.5;
    events.push_back({tapAt, chonkapp::InputEvent::Action::Tap, kRestartX, kRestartY});
    chonkapp::InputScriptPlayer input(events);

    gametest::Harness h(AtLevel(6));
    eng::Ref<GameManager> stuck = chonk::GameRun::of(h.engine()).gameManager;
    int knockbacks = 0;
    bool wasHit = false;
    size_t mark = 0;
    while (h.time() < tapAt + 1.0) {
        // True for the single frame whose step reaches tapAt. The mark is set before the input is
        // fed, so everything the tap causes falls after it.
        if (h.time() < tapAt && h.time() + h.kFrame >= tapAt) mark = Mark(h);
        input.feed(h.time(), h.app());
        h.frame();
        // The reload destroys this manager, and its Player must not be read after that.
        if (stuck) {
            const bool hit =
                stuck->Player->state().CharacterState == chonk::PlayerController::State::HitFall;
            // Counts entries into HitFall, not frames spent in it: hit values 0, 1, 1, 0, 1 add up
            // to 2.
            knockbacks += hit && !wasHit;
            wasHit = hit;
        }
    }
    EXPECT_GE(knockbacks, 2) << "stuck before the wall until the restart";
    EXPECT_FALSE(stuck) << "the tap reloaded the scene";
    const auto lines = Lines(h, mark);
    EXPECT_EQ(Count(lines, "scene:game:loaded"), 1);
    EXPECT_EQ(Only(lines, {"sound:", "vibration:", "advert:interstitial"}).size(), 0u)
        << "the plain restart: no click, no buzz, no advert";
    EXPECT_EQ(Only(lines, {"store:CoreLevelNo", "store:VisibleCoreLevelNo", "analytics:"}).size(),
              0u)
        << "nothing counted or saved";
    EXPECT_EQ(Manager(h).Game_State, GameState::Idle);
    EXPECT_EQ(Manager(h).UI_Manager->LevelsText_->text, "LEVEL 06");
    EXPECT_FALSE(Manager(h).UI_Manager->Gameplay->activeSelf()) << "the new attempt waits";
}

}  // namespace

// The touch field in the real game, one physics step per frame: the drag it publishes while a
// finger is down, its normalised form, the offset mode and what lifting or disabling does.
#include "platform/ui/input.h"
#include "game/game_run.h"
#include "runner_fixture.h"

namespace playertest {
namespace {

using chonk::FixedTouchField;

class TouchField : public RunnerGame {
  protected:
    void SetUp() override {
        RunnerGame::SetUp();
        field = h.find<FixedTouchField>();
        ASSERT_NE(field, nullptr);
    }
    // What the field publishes to the run.
    const chonk::TouchFieldState& touch() { return chonk::GameRun::of(h.engine()).touchField; }
    // One frame holding exactly one physics step.
    void step() { h.app().frame(0.02); }
    void moveBy(float dx) {
        x_ += dx;
        h.move(x_, y_);
    }
    FixedTouchField* field = nullptr;
    float x_ = 540, y_ = 1400;
};

TEST_F(TouchField, AStillFingerGivesNoDragFromTheFirstStep) {
    EXPECT_FALSE(touch().Pressed);
    h.down(x_, y_);
    step();
    EXPECT_TRUE(touch().Pressed);
    EXPECT_EQ(touch().TouchDist, eng::Vec2(0, 0));
    step();
    EXPECT_EQ(touch().TouchDist, eng::Vec2(0, 0));
}

TEST_F(TouchField, ThirtyPixelsPerStepIsAboutAThirtySixthOfTheWidth) {
    h.down(x_, y_);
    step();
    for (int i = 0; i < 5; ++i) {
        moveBy(30);
        step();
        EXPECT_FLOAT_EQ(touch().TouchDist.x, 30.0f);
        EXPECT_NEAR(touch().NormTouchDist().x, 0.0278f, 1e-4f);
        EXPECT_EQ(touch().NormTouchDist().y, 0.0f);
    }
    h.move(x_, y_ - 96);
    step();
    // A share of the screen's height (1920 of the reference area + the banner's strip).
    const float height = static_cast<float>(h.engine().get<eng::Input>().screenHeight());
    EXPECT_NEAR(touch().NormTouchDist().y, -96.0f / height, 1e-5f) << "y grows downwards";
}

TEST_F(TouchField, WithoutChangeInPosTheOffsetFromTheDownPointIsKept) {
    field->isChangeInPos = false;
    h.down(x_, y_);
    step();
    moveBy(200);
    for (int i = 0; i < 3; ++i) {
        step();
        EXPECT_FLOAT_EQ(touch().TouchDist.x, 200.0f);
    }
}

TEST_F(TouchField, LiftingClearsTheDragAtTheNextStepNotAtOnce) {
    h.down(x_, y_);
    step();
    moveBy(30);
    step();
    ASSERT_FLOAT_EQ(touch().TouchDist.x, 30.0f);
    h.up();
    h.app().frame(0.001);  // the release arrives; no physics step in this frame
    EXPECT_FALSE(touch().Pressed);
    EXPECT_FLOAT_EQ(touch().TouchDist.x, 30.0f);
    step();
    EXPECT_EQ(touch().TouchDist, eng::Vec2(0, 0));
}

TEST_F(TouchField, TheHintHidesWhileAFingerIsDown) {
    eng::Object& hint = h.engine().createObject("Hint");
    hint.setActive(false);
    field->Help = &hint;
    field->setEnabled(false);
    field->setEnabled(true);
    EXPECT_TRUE(hint.activeSelf()) << "shown when the field is enabled";
    h.down(x_, y_);
    step();
    EXPECT_FALSE(hint.activeSelf());
    h.up();
    step();
    EXPECT_TRUE(hint.activeSelf());
    h.down(x_, y_);
    step();
    field->setEnabled(false);
    EXPECT_FALSE(hint.activeSelf()) << "disabling leaves the hint as it is";
}

TEST_F(TouchField, DisablingTheFieldWhileDownStopsTheRunner) {
    hold(0.5);
    ASSERT_TRUE(pc->state().IsMoveable);
    field->setEnabled(false);
    EXPECT_FALSE(touch().Pressed);
    h.frame();
    EXPECT_FALSE(pc->state().IsMoveable);
    EXPECT_EQ(pc->state().CharacterState, State::Idle);
}

}  // namespace
}  // namespace playertest

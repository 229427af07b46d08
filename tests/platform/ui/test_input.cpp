/*
 * Checks how raw pointer events become per-frame mouse state, touches and presses on interface
 * elements. The fixture puts a probe on an element over the top half of the screen; a test feeds
 * pointer events, runs frames, and compares what the probe recorded with what the input object
 * reports. Timing matters as much as values: a press has to be visible to the physics step and the
 * update of the frame that applies it.
 */
#include "engine_fixture.h"

#include "platform/ui/input.h"
#include "platform/ui/ui.h"

using namespace eng;
using enginetest::EngineFixture;

namespace {

// Samples the primary pointer in every FixedUpdate and Update, and takes presses on its element.
class InputProbe : public Component, public PointerDownHandler, public PointerUpHandler {
    ENG_COMPONENT(InputProbe)
  public:
    struct Frame {
        bool down, held, up;
        Vec2 mouse;
    };
    std::vector<Frame> frames;
    std::vector<int> downIds;
    // Set and cleared by the pointer handlers and sampled by FixedUpdate, which shows whether a
    // press was delivered before or after a physics step.
    bool pressedByUi = false;
    std::vector<bool> pressedInFixedUpdate;
    void FixedUpdate() override { pressedInFixedUpdate.push_back(pressedByUi); }
    void Update() override {
        const Input& in = input();
        frames.push_back({in.getMouseButtonDown(0), in.getMouseButton(0), in.getMouseButtonUp(0),
                          in.mousePosition()});
    }
    void onPointerDown(const PointerEvent& e) override {
        pressedByUi = true;
        downIds.push_back(e.pointerId);
    }
    void onPointerUp(const PointerEvent&) override { pressedByUi = false; }
};

struct InputTest : EngineFixture {
    // Members are initialised in this order, so both services are installed before the constructor
    // body builds the canvas.
    Ui& ui = engine.install<Ui>();
    Input& input = engine.install<Input>();
    InputProbe* probe = nullptr;

    InputTest() {
        Object& canvas = engine.createObject("Canvas");
        canvas.addComponent<Canvas>();
        // A field over the top half of the screen.
        Object& field = engine.createObject("Field", &canvas.transform());
        auto& rt = field.addComponent<RectTransform>();
        // Anchor y grows upward while pixel y grows downward, so on a 1920-pixel-high screen a
        // press at y 300 hits the field and one at y 1500 misses it.
        rt.setAnchorMin({0, 0.5f});
        rt.setAnchorMax({1, 1});
        rt.setSizeDelta({0, 0});
        field.addComponent<Image>();
        probe = &field.addComponent<InputProbe>();
    }
    // One frame with one physics step.
    void step() {
        // Applies the waiting pointer events before the frame runs its physics step and update.
        input.beginFrame();
        engine.frame(0.02);
    }
};

TEST_F(InputTest, MouseButtonDownAndUpLastExactlyOneFrame) {
    // Five frames follow: pressed in frame 0, held in 1 and 2, released in 3, idle in 4. The three
    // tables below list the expected flags in that order.
    input.pointerDown(7, 100, 200);
    step();
    step();
    input.pointerMove(7, 130, 210);
    step();
    input.pointerUp(7, 140, 220);
    step();
    step();
    const auto& f = probe->frames;
    ASSERT_EQ(f.size(), 5u);
    const bool downs[] = {true, false, false, false, false};
    const bool helds[] = {true, true, true, false, false};
    const bool ups[] = {false, false, false, true, false};
    for (size_t i = 0; i < f.size(); ++i) {
        EXPECT_EQ(f[i].down, downs[i]) << "frame " << i;
        EXPECT_EQ(f[i].held, helds[i]) << "frame " << i;
        EXPECT_EQ(f[i].up, ups[i]) << "frame " << i;
    }
    EXPECT_EQ(f[2].mouse, Vec2(130, 210));
    EXPECT_EQ(f[4].mouse, Vec2(140, 220)) << "the position stays after the finger lifts";
    // The press reached the interface before the first physics step of its frame.
    ASSERT_FALSE(probe->pressedInFixedUpdate.empty());
    EXPECT_TRUE(probe->pressedInFixedUpdate[0]);
    // The backend called this pointer 7, but handlers receive 0, the number of the primary
    // pointer.
    EXPECT_EQ(probe->downIds, std::vector<int>{0});
}

TEST_F(InputTest, TapWithinOneFrameReadsAsDownAndUp) {
    input.pointerDown(0, 540, 400);
    input.pointerUp(0, 540, 400);
    step();
    ASSERT_EQ(probe->frames.size(), 1u);
    EXPECT_TRUE(probe->frames[0].down);
    EXPECT_TRUE(probe->frames[0].up);
    // Both edges fall into one frame, so neither is lost, but the button is already up again when
    // Update samples it.
    EXPECT_FALSE(probe->frames[0].held);
    EXPECT_EQ(probe->downIds.size(), 1u);
}

TEST_F(InputTest, WithoutBeginFrameThePhysicsStepAppliesEvents) {
    input.pointerDown(0, 540, 400);
    // No beginFrame() here: the events are applied during the frame itself, still early enough for
    // its Update.
    engine.frame(0.02);
    ASSERT_EQ(probe->frames.size(), 1u);
    EXPECT_TRUE(probe->frames[0].down);
}

TEST_F(InputTest, SingleTouchModeIgnoresASecondFinger) {
    input.setMultiTouchEnabled(false);
    input.pointerDown(1, 100, 1500);  // bottom half: outside the field
    input.pointerDown(2, 500, 300);   // on the field, but a second finger
    step();
    input.pointerMove(2, 600, 300);
    input.pointerMove(1, 120, 1500);
    step();
    EXPECT_EQ(input.touchCount(), 1);
    EXPECT_TRUE(probe->downIds.empty()) << "the second finger never reached the interface";
    // The mouse position follows the first finger; the ignored finger's move to (600, 300) leaves
    // no trace.
    EXPECT_EQ(input.mousePosition(), Vec2(120, 1500));
    input.pointerUp(1, 120, 1500);
    // Lifting the ignored finger must not disturb the count, which ends at 0 and not below.
    input.pointerUp(2, 600, 300);
    step();
    EXPECT_FALSE(input.getMouseButton(0));
    EXPECT_EQ(input.touchCount(), 0);

    // With multi-touch on, the second finger is its own pointer and the first stays primary.
    input.setMultiTouchEnabled(true);
    input.pointerDown(1, 100, 1500);
    input.pointerDown(2, 500, 300);
    input.pointerMove(2, 600, 300);
    step();
    EXPECT_EQ(input.touchCount(), 2);
    // The first finger lands outside the field, so the one press the probe sees is the second
    // finger's, under id 1.
    EXPECT_EQ(probe->downIds, std::vector<int>{1});
    EXPECT_EQ(input.mousePosition(), Vec2(100, 1500));
    EXPECT_EQ(input.touch(1).position, Vec2(600, 300));
}

TEST_F(InputTest, ScreenSizeReachesTheInterface) {
    input.setScreenSize(540, 960);
    EXPECT_EQ(input.screenWidth(), 540);
    EXPECT_EQ(ui.screenSize(), Vec2(540, 960));
    input.pointerDown(0, 270, 100);  // top half of the smaller screen
    step();
    // Pixel y 100 lies above the middle of the new screen, 480, so the field was laid out again
    // for the smaller size.
    EXPECT_EQ(probe->downIds.size(), 1u);
    input.setScreenSize(0, -5);  // nonsense from a backend is held at one pixel
    EXPECT_EQ(input.screenWidth(), 1);
    EXPECT_EQ(input.screenHeight(), 1);
}

}  // namespace

// The tutorial's focus on track objects, in the real game on the game clock: when a focus
// starts and ends, the panel following the object on the screen, the panel's fades, the
// cut-out image's material and level 3 without any of it.
#include "game/runner/player_controller.h"
#include "game/ui/tutorial_focus.h"
#include "game/ui/ui_manager.h"
#include "flow_trace.h"
#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/ui/ui.h"

#include <cmath>

namespace {

using namespace flowtest;
using chonk::FocusOnObject;
using chonk::FocusPanel;
using eng::Vec3;

// Places focus points at chosen distances from the runner and checks when the hint starts, where
// its panel stands, how it fades and when it is over. FocusGame holds one running game: point()
// puts a new FocusOnObject ahead of the runner, moveTo() shifts it, and the points share the one
// panel of the UI manager. Distances are squared, so a start threshold of 400 means 20 units and
// an end threshold of 36 means 6. After each change a frame has to run before the state is read.
class FocusGame {
  public:
    explicit FocusGame(int level) : h(AtLevel(level)) {
        EXPECT_TRUE(h.started());
        h.run(0.2);  // the runner stands on the first tile
    }

    FocusPanel& panel() {
        // The cast gives null for a missing panel and for a component of another type, so the
        // expectation below catches both.
        auto* p = dynamic_cast<FocusPanel*>(Manager(h).UI_Manager->Focus_Panel.get());
        EXPECT_NE(p, nullptr) << "the game scene has a focus panel";
        return *p;
    }
    // Asks about the whole hierarchy, so a panel under a hidden parent does not count as shown.
    bool panelShown() { return panel().object().activeInHierarchy(); }
    Vec3 runner() { return Manager(h).Player->transform().position(); }

    // A focus point straight ahead of the runner at squared distance `squared`.
    FocusOnObject& point(float squared, float deactive = 36) {
        eng::Object& o = h.engine().createObject("TestFocus");
        // The point differs from the runner along z alone, so the root of the squared distance is
        // the whole offset: 400 puts it 20 units ahead.
        o.transform().setPosition(runner() + Vec3(0, 0, std::sqrt(squared)));
        auto& f = o.addComponent<FocusOnObject>();
        // The fields are filled in before another frame runs, so the first update already works
        // with these thresholds and this title.
        f.DistanceToActive = 400;
        f.DistanceToDeactive = deactive;
        f.Offset = Vec3(0, 1, 0);
        f.Title = "TEST HINT";
        return f;
    }
    void moveTo(FocusOnObject& f, float squared) {
        f.transform().setPosition(runner() + Vec3(0, 0, std::sqrt(squared)));
    }
    int logged(const std::string& line) {
        const auto lines = Lines(h);
        // Whole trace lines are compared, so a title that merely contains another one is not
        // counted for it.
        return static_cast<int>(std::count(lines.begin(), lines.end(), "log:" + line));
    }

    gametest::Harness h;
};

TEST(TutorialFocus, StartsWithinTheFarThresholdButNotNearerThanFifteen) {
    struct Case {
        float squared;
        bool starts;
    };
    // The values come in pairs around the limits: 400.5 and 399.5 around the far threshold, 15.5
    // and 14.5 around the inner one of 15.
    const Case cases[] = {{400.5f, false}, {399.5f, true}, {200, true},
                          {15.5f, true},   {14.5f, false}, {4, false}};
    for (const Case& c : cases) {
        // Each case gets a new game, so no earlier point can hold the panel or add to the log.
        FocusGame g(2);
        // The end threshold is lowered to 10 here. With the usual 36, the point at 15.5 would
        // already lie inside the distance at which a focus ends.
        FocusOnObject& f = g.point(c.squared, 10);
        g.h.run(0.5);
        EXPECT_EQ(f.isActive, c.starts) << "squared distance " << c.squared;
        EXPECT_EQ(f.canFocus, c.starts) << "squared distance " << c.squared;
        EXPECT_EQ(g.panelShown(), c.starts) << "squared distance " << c.squared;
        EXPECT_NEAR(f.distance, c.squared, 0.2f);
        EXPECT_EQ(g.logged("Focus On: TEST HINT"), c.starts ? 1 : 0);
    }
}

TEST(TutorialFocus, FollowsBetweenTheThresholdsAndEndsOnlyAtTheNearOne) {
    FocusGame g(2);
    FocusOnObject& f = g.point(300);
    g.h.frame();
    ASSERT_TRUE(f.isActive);
    EXPECT_EQ(g.panel().Title->text, "TEST HINT");
    eng::Ui& ui = g.h.engine().get<eng::Ui>();
    // Nearer and farther again, inside the band: the panel stays on the marked point.
    for (float squared : {300.0f, 150.0f, 37.0f, 250.0f, 399.0f, 40.0f}) {
        g.moveTo(f, squared);
        g.h.run(0.1);
        EXPECT_TRUE(f.isActive && f.canFocus && f.enabled()) << squared;
        EXPECT_TRUE(g.panelShown()) << squared;
        const eng::Camera* cam = eng::Camera::main(g.h.engine());
        ASSERT_NE(cam, nullptr);
        // The expected place is worked out afresh from the camera for each distance, with the
        // point's Offset of one unit upwards included. The z of the result is the depth in front
        // of the camera.
        const Vec3 want = cam->worldToScreenPoint(f.transform().position() + f.Offset);
        EXPECT_GT(want.z, 0) << "in front of the camera";
        EXPECT_NEAR(f.screenPos.x, want.x, 0.5f) << squared;
        EXPECT_NEAR(f.screenPos.y, want.y, 0.5f) << squared;
        const eng::Vec2 at = ui.canvasPosition(g.panel().transform());
        // The panel's place is given in canvas units and the camera's result in screen pixels, so
        // the mark is converted before the two are compared.
        const eng::Vec2 mark = ui.screenToCanvas(eng::Vec2(want.x, want.y));
        EXPECT_NEAR(at.x, mark.x, 0.5f) << squared;
        EXPECT_NEAR(at.y, mark.y, 0.5f) << squared;
    }
    EXPECT_EQ(g.logged("Focus Off: TEST HINT"), 0);

    // 35 is just below the end threshold of 36, and a single frame is enough to end the focus. The
    // panel takes longer, because it still has to fade out.
    g.moveTo(f, 35);
    g.h.frame();
    EXPECT_FALSE(f.isActive);
    EXPECT_FALSE(f.canFocus);
    EXPECT_FALSE(f.enabled()) << "this object's focus is over for the scene";
    EXPECT_EQ(g.logged("Focus Off: TEST HINT"), 1);
    g.h.run(0.3);
    EXPECT_FALSE(g.panelShown()) << "hidden after the fade-out";
    // Back in range it never starts again.
    g.moveTo(f, 200);
    // At 200 a new point would start its focus, so the quiet here comes from this point being used
    // up and not from the distance.
    g.h.run(0.5);
    EXPECT_FALSE(f.isActive);
    EXPECT_FALSE(g.panelShown());
    EXPECT_EQ(g.logged("Focus On: TEST HINT"), 1);
}

TEST(TutorialFocus, PanelFadesInOverHalfASecondAndOutOverAQuarterThenHides) {
    FocusGame g(2);
    FocusPanel& panel = g.panel();
    ASSERT_TRUE(panel.CG);
    EXPECT_FALSE(g.panelShown()) << "hidden until a focus starts";
    g.point(200);
    g.h.frame();
    ASSERT_TRUE(g.panelShown());
    const double shown = g.h.time();
    // Runs on to the game time t. The tiny margin keeps a rounding error in the summed frame times
    // from costing an extra frame, and the limit of 2 s stops a wait that would not end.
    auto at = [&](double t) { g.h.runUntil([&] { return g.h.time() >= t - 1e-9; }, 2.0); };
    const double frame = gametest::Harness::kFrame;
    at(shown + 0.25);
    // After 0.25 s of a 0.5 s fade the alpha should be 0.5. One frame changes it by frame / 0.5,
    // so the tolerance is one and a half frames of fading.
    EXPECT_NEAR(panel.CG->alpha(), 0.5f, 1.5 * frame / 0.5) << "linear";
    at(shown + 0.5 + frame);
    EXPECT_FLOAT_EQ(panel.CG->alpha(), 1.0f);

    // Called directly, so the fade-out is timed without moving the point. The alpha is still 1
    // right after the call and falls with the frames that follow.
    panel.DisablePanel();
    const double off = g.h.time();
    EXPECT_FLOAT_EQ(panel.CG->alpha(), 1.0f);
    at(off + 0.125);
    // This fade is twice as fast, so one and a half frames make up twice the tolerance used for
    // the fade-in.
    EXPECT_NEAR(panel.CG->alpha(), 0.5f, 1.5 * frame / 0.25) << "linear";
    EXPECT_TRUE(g.panelShown());
    at(off + 0.25 + frame);
    EXPECT_FLOAT_EQ(panel.CG->alpha(), 0.0f);
    EXPECT_FALSE(g.panelShown());

    // Shown again, it fades in from 0 again.
    panel.object().setActive(true);
    EXPECT_FLOAT_EQ(panel.CG->alpha(), 0.0f);
    g.h.run(0.5 + frame);
    EXPECT_FLOAT_EQ(panel.CG->alpha(), 1.0f);
}

TEST(TutorialFocus, NothingOnLevelThreeEvenWhenTheRunnerPassesThePoint) {
    FocusGame g(3);
    // 300 lies inside the band that starts a focus on level 2, so the level is what keeps this one
    // quiet.
    FocusOnObject& f = g.point(300);
    g.h.down();
    g.h.run(4.0);  // the runner runs past the point
    EXPECT_GT(g.runner().z, f.transform().position().z) << "the runner passed it";
    EXPECT_FALSE(f.enabled());
    EXPECT_FALSE(f.isActive);
    EXPECT_FALSE(g.panelShown());
    EXPECT_EQ(g.logged("Focus On: TEST HINT"), 0);
}

TEST(TutorialFocus, LevelTwoPointsAtThreeTrackObjectsOneAfterAnother) {
    FocusGame g(2);
    std::vector<FocusOnObject*> points = g.h.engine().findObjectsOfType<FocusOnObject>();
    ASSERT_GE(points.size(), 3u);
    for (const FocusOnObject* p : points) EXPECT_FALSE(p->Title.empty());
    g.h.down();
    int mostAtOnce = 0;
    g.h.runUntil(
        [&] {
            int active = 0;
            for (const FocusOnObject* p : points) active += p->isActive ? 1 : 0;
            // The wait's condition also does the counting: it runs again and again during the run
            // and keeps the highest number of points active at once. It ends the wait when no
            // point is enabled any more.
            mostAtOnce = std::max(mostAtOnce, active);
            return std::none_of(points.begin(), points.end(),
                                [](const FocusOnObject* p) { return p->enabled(); });
        },
        20.0);
    // Exactly 1 rules out overlapping hints and also a run in which none was ever active.
    EXPECT_EQ(mostAtOnce, 1) << "one hint at a time";
    for (const FocusOnObject* p : points) {
        EXPECT_FALSE(p->enabled()) << p->Title << " is over once the runner has passed it";
        EXPECT_EQ(g.logged("Focus On: " + p->Title), 1) << p->Title;
        EXPECT_EQ(g.logged("Focus Off: " + p->Title), 1) << p->Title;
    }
}

TEST(TutorialFocus, CutOutImageDrawsOutsideItsMask) {
    FocusGame g(2);
    g.point(200);
    // The panel is hidden until a focus starts, so a point in range and a frame have to come
    // before the draw list is collected.
    g.h.frame();
    const auto items = g.h.engine().get<eng::Ui>().collect();
    const eng::UiDrawItem* hole = nullptr;
    const eng::UiDrawItem* dark = nullptr;
    for (const auto& it : items) {
        if (it.objectName == "Hole") hole = &it;
        if (it.objectName == "Dark") dark = &it;
    }
    ASSERT_NE(hole, nullptr);
    ASSERT_NE(dark, nullptr);
    EXPECT_TRUE(hole->writesMask);
    EXPECT_FALSE(hole->showMaskGraphic);
    EXPECT_EQ(dark->stencilRef, hole->stencilRef + 1);
    EXPECT_EQ(dark->stencilComp, 6) << "not equal: everywhere but inside the hole";

    // The material: a copy of the default one with the comparison set, the default untouched.
    chonk::CutOutImage image;
    const eng::MaterialRef base = g.h.engine().get<eng::Ui>().defaultMaterial();
    const eng::MaterialRef mat = image.materialForRendering(base);
    ASSERT_NE(mat, nullptr);
    EXPECT_NE(mat, base);
    EXPECT_EQ(mat->properties.getInt("_StencilComp", 0), 6);
    EXPECT_FALSE(base->properties.has("_StencilComp"));
    EXPECT_EQ(mat->shader, base->shader);
}

}  // namespace

// A point near a side of the screen: the panel still marks it, and its title slides just
// enough to stay whole on the screen; a point in the middle leaves the title where it was.
TEST(TutorialFocus, TheTitleStaysOnTheScreenWhenThePointIsNearASide) {
    for (const float side : {-5.0f, 0.0f, 5.0f}) {
        FocusGame g(2);
        FocusOnObject& f = g.point(200);
        f.Title = "GREEN FATTENS, RED THINS";
        // Five units to the side make the squared distance 200 + 25 = 225, still well inside the
        // band from 36 to 400, so the focus starts for all three positions.
        f.transform().setPosition(g.runner() + Vec3(side, 0, std::sqrt(200.0f)));
        g.h.run(0.1);
        ASSERT_TRUE(f.isActive) << side;
        eng::Ui& ui = g.h.engine().get<eng::Ui>();
        const eng::Rect title = ui.canvasBounds(g.panel().Title->transform());
        // Canvas positions count from the centre, so the screen's sides lie at minus and plus half
        // the width.
        const float half = ui.canvasSize().x * 0.5f;
        EXPECT_GE(title.min.x, -half) << side;
        EXPECT_LE(title.max.x, half) << side;
        const eng::Vec2 panelAt = ui.canvasPosition(g.panel().transform());
        if (side == 0) {
            EXPECT_NEAR((title.min.x + title.max.x) / 2, panelAt.x, 1.0f) << "centred";
        } else {
            // The panel is far enough to the side that the title would have left the screen.
            EXPECT_GT(std::abs(panelAt.x) + (title.max.x - title.min.x) / 2, half) << side;
        }
    }
}

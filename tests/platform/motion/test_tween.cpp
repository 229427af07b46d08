// Tweens on the game clock of a real engine. Frames are 1/64 s so that the times below are exact.
#include "engine_fixture.h"

#include "platform/base/curve.h"
#include "platform/motion/tween.h"
#include "platform/motion/tween_ui.h"

#include <cmath>
#include <string>
#include <vector>

using namespace eng;

namespace {

// Drives the tween service through real engine frames and compares positions, values and callback
// counts at chosen times. The main fixture installs the service, steps the engine and collects
// callback names in a log that tests count afterwards. Single tweens come first, then sequences,
// killing and destruction, then rotations, jumps, free values and interface components. The last
// part uses a second fixture with frame steps that have no exact binary form, and records the
// engine time of each completion instead. Tween callbacks often capture test locals by reference,
// so those locals must outlive the tweens that use them.
constexpr double kDt = 1.0 / 64.0;

// The service reference is initialised from the engine in the base fixture, which is already built
// at that point. The log is shared by note(), which writes to it, and count(), which reads it.
struct TweenTest : enginetest::EngineFixture {
    Tweens& tw = engine.install<Tweens>();
    std::vector<std::string> log;

    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(kDt);
    }
    // Runs whole frames for `seconds` (a multiple of 1/64).
    void play(double seconds) { frames(static_cast<int>(std::lround(seconds / kDt))); }
    // The text is copied into the callback, but the log is reached through the fixture pointer, so
    // the callback must not outlive the test.
    std::function<void()> note(std::string s) {
        return [this, s] { log.push_back(s); };
    }
    int count(const std::string& s) const {
        int n = 0;
        for (auto& l : log) n += l == s;
        return n;
    }
    // Each call creates a new object, even when a test reuses the same name in a loop.
    Transform& make(const char* name, const Vec3& at = Vec3(0)) {
        Transform& t = engine.createObject(name).transform();
        t.setPosition(at);
        return t;
    }
};

// Creates a tween in its first Update, so the creation time is inside a frame.
class Starter : public Component {
    ENG_COMPONENT(Starter)
  public:
    std::function<void(Starter&)> onFirstUpdate;
    void Update() override {
        // The member is cleared before the call, so the callback runs once, and the moved-out
        // function stays alive until it returns.
        if (onFirstUpdate) std::exchange(onFirstUpdate, nullptr)(*this);
    }
};

}  // namespace

TEST_F(TweenTest, DefaultEaseIsOutQuadAndCompletesAfterItsDuration) {
    Transform& t = make("T");
    int completes = 0;
    // No ease is set, so the default applies: halfway through, out-quad gives 1 - 0.5 * 0.5 =
    // 0.75, which is 7.5 of 10.
    Tween h = tw.moveX(t, 10.0f, 0.5f).onComplete([&] { ++completes; });
    play(0.25);
    EXPECT_NEAR(t.position().x, 7.5f, 1e-4f);  // 10 * outQuad(0.5)
    EXPECT_TRUE(h.isPlaying());
    frames(15);  // 0.484375 s
    EXPECT_EQ(completes, 0);
    EXPECT_TRUE(h.isActive());
    frames(1);  // 0.5 s
    EXPECT_EQ(completes, 1);
    EXPECT_FLOAT_EQ(t.position().x, 10.0f);
    EXPECT_FALSE(h.isActive());
    // Further frames must not fire the completion again, and the finished tween must no longer be
    // counted as active.
    frames(10);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(tw.activeCount(), 0u);
}

TEST_F(TweenTest, ClockStartsAtCreationInsideAFrame) {
    // Made during Update at time 1/64: a 0.5 s tween ends in the frame at 1/64 + 0.5, like a
    // routine waiting 0.5 s from the same moment.
    Transform& t = make("T");
    Starter& s = t.object().addComponent<Starter>();
    bool tweenDone = false, routineDone = false;
    // The frame counter lives outside the loop because both callbacks read it to record when they
    // ran.
    int doneFrame = -1, routineFrame = -1, frame = 0;
    s.onFirstUpdate = [&](Starter& self) {
        self.tweens()
            .localMoveZ(self.transform(), 1.0f, 0.5f)
            .setEase(Ease::Linear)
            .onComplete([&] {
                tweenDone = true;
                doneFrame = frame;
            });
        self.routines().delayedCall(self, 0.5, [&] {
            routineDone = true;
            routineFrame = frame;
        });
    };
    // The limit of 40 frames ends the loop even if a completion never comes; the frame checks
    // below then fail.
    for (frame = 1; frame <= 40 && !(tweenDone && routineDone); ++frame) {
        engine.frame(kDt);
        if (frame == 1) {
            EXPECT_FLOAT_EQ(t.localPosition().z, 0.0f) << "no progress in frame 1";
        } else if (frame == 2) {
            // One frame of a 32-frame linear move of 1 unit gives 1/32. The 32 frames run from
            // frame 2 to frame 33.
            EXPECT_NEAR(t.localPosition().z, 1.0f / 32.0f, 1e-6f);
        }
    }
    EXPECT_EQ(doneFrame, 33);
    EXPECT_EQ(routineFrame, doneFrame);
}

TEST_F(TweenTest, DelayedTweenReadsItsStartValueWhenItStarts) {
    Transform& t = make("T");
    // The target value is absolute, so moving the object during the delay changes the distance but
    // not the end: the move runs from 6 to 10 and passes 8 at half time.
    Tween h = tw.moveX(t, 10.0f, 0.5f)
                  .setDelay(0.25f)
                  .setEase(Ease::Linear)
                  .onStart(note("start"))
                  .onComplete(note("done"));
    play(0.125);
    t.setPosition({6, 0, 0});  // moved by the game during the delay
    play(0.125);
    // The delay is exactly 16 frames. The start callback fires in the frame that uses it up,
    // before the object has moved.
    EXPECT_EQ(count("start"), 1);
    EXPECT_FLOAT_EQ(t.position().x, 6.0f);
    play(0.25);
    EXPECT_NEAR(t.position().x, 8.0f, 1e-4f);
    // Elapsed time leaves out the delay: 0.5 s have been played, 0.25 s of them in the tween.
    EXPECT_NEAR(h.elapsed(), 0.25f, 1e-6f);
    play(0.25);
    EXPECT_FLOAT_EQ(t.position().x, 10.0f);
    EXPECT_EQ(count("start"), 1);
    EXPECT_EQ(count("done"), 1);
}

TEST_F(TweenTest, RelativeAndSpeedBasedDurations) {
    Transform& a = make("A", {0, 2, 0});
    Transform& b = make("B");
    // A relative target is added to the start value, so the end is 2 + 1.5 = 3.5.
    tw.moveY(a, 1.5f, 0.5f).setRelative().setEase(Ease::Linear);
    // Speed 3 units/s over a distance that is only known after the delay.
    Tween s = tw.moveZ(b, 6.0f, 3.0f).setSpeedBased().setDelay(0.25f).setEase(Ease::Linear);
    s.onComplete(note("arrived"));
    play(0.125);
    // Had the start been read at creation, the distance would be 6 units and the duration 2 s.
    b.setPosition({0, 0, -3});  // start read after the delay: 9 units, 3 s
    play(0.625);
    EXPECT_FLOAT_EQ(a.position().y, 3.5f);
    EXPECT_NEAR(s.duration(), 3.0f, 1e-5f);
    // The arrival is due at 0.25 + 3 = 3.25 s. This stops one frame short of it, and the next
    // single frame must complete the tween.
    play(3.25 - 0.75 - kDt);
    EXPECT_EQ(count("arrived"), 0);
    frames(1);
    EXPECT_EQ(count("arrived"), 1);
    EXPECT_FLOAT_EQ(b.position().z, 6.0f);
}

TEST_F(TweenTest, LoopTypes) {
    struct Case {
        LoopType type;
        int loops;
        std::vector<float> expected;  // x every 0.25 s, up to 1.25 s
    };
    // 0 -> 4 over 0.5 s, linear.
    const Case cases[] = {
        {LoopType::Restart, 2, {2, 0, 2, 4, 4}},      // the second loop starts over
        {LoopType::Yoyo, 2, {2, 4, 2, 0, 0}},         // there and back
        {LoopType::Incremental, 2, {2, 4, 6, 8, 8}},  // the second continues from 4
        {LoopType::Yoyo, -1, {2, 4, 2, 0, 2}},        // forever
    };
    for (const Case& c : cases) {
        Transform& t = make("T");
        int steps = 0, completes = 0;
        Tween h = tw.localMoveX(t, 4.0f, 0.5f)
                      .setEase(Ease::Linear)
                      .setLoops(c.loops, c.type)
                      .onStepComplete([&] { ++steps; })
                      .onComplete([&] { ++completes; });
        std::vector<float> got;
        for (int i = 0; i < 5; ++i) {
            play(0.25);
            // Rounding to thousandths lets the samples be compared with the expected list by plain
            // equality.
            got.push_back(std::round(t.localPosition().x * 1000.0f) / 1000.0f);
        }
        EXPECT_EQ(got, c.expected) << "loop type " << static_cast<int>(c.type) << " x" << c.loops;
        if (c.loops > 0) {
            // The step callback also fires for the final loop, together with the completion.
            EXPECT_EQ(steps, 2);
            EXPECT_EQ(completes, 1);
            EXPECT_FALSE(h.isActive());
        } else {
            // By 1.25 s the endless tween has passed two boundaries, at 0.5 s and 1 s.
            EXPECT_EQ(steps, 2);
            EXPECT_EQ(completes, 0);
            h.complete();  // no effect on endless loops
            EXPECT_TRUE(h.isActive());
            // An endless tween would run on into the next case, and its callbacks refer to
            // counters that end with this pass of the loop.
            h.kill();
        }
    }
}

TEST_F(TweenTest, SequenceAppendJoinInsertTimeline) {
    Transform& t = make("T");
    Sequence s = tw.sequence();
    // The x moves take 0 to 0.5 s and 0.5 to 1 s, y joins the first at 0, the scale is inserted at
    // 0.25 s, and the callback sits at the end, at 1 s. Neither the joined nor the inserted member
    // moves the place where the next append goes.
    s.append(tw.localMoveX(t, 1.0f, 0.5f).setEase(Ease::Linear))
        .join(tw.localMoveY(t, 2.0f, 0.25f).setEase(Ease::Linear).onComplete(note("y done")))
        .append(tw.localMoveX(t, 3.0f, 0.5f).setEase(Ease::Linear).onStart(note("x2 start")))
        .insert(0.25f, tw.scale(t, 2.0f, 0.25f).setEase(Ease::Linear))
        .appendCallback(note("callback"))
        .onComplete(note("sequence done"));
    EXPECT_FLOAT_EQ(s.duration(), 1.0f);

    play(0.25);
    EXPECT_NEAR(t.localPosition().x, 0.5f, 1e-5f);
    EXPECT_NEAR(t.localPosition().y, 2.0f, 1e-5f);
    // The scale begins exactly at this moment, so it still reads 1.
    EXPECT_NEAR(t.localScale().x, 1.0f, 1e-5f);
    EXPECT_EQ(count("y done"), 1);
    play(0.25);
    EXPECT_NEAR(t.localPosition().x, 1.0f, 1e-5f);
    EXPECT_NEAR(t.localScale().x, 2.0f, 1e-5f);
    play(0.25);
    // Each member reads its start value when its turn comes. With a start read at creation, x
    // would run from 0 to 3 and be at 1.5 here.
    EXPECT_NEAR(t.localPosition().x, 2.0f, 1e-5f);  // the second move started from 1
    EXPECT_EQ(count("x2 start"), 1);
    EXPECT_EQ(count("callback"), 0);
    // This makes 63 frames, one short of the end; the callback at the end and the completion share
    // frame 64.
    frames(15);
    EXPECT_EQ(count("sequence done"), 0);
    frames(1);
    EXPECT_NEAR(t.localPosition().x, 3.0f, 1e-5f);
    EXPECT_EQ(count("callback"), 1);
    EXPECT_EQ(count("sequence done"), 1);
    EXPECT_EQ(count("y done"), 1);
    EXPECT_FALSE(s.isActive());
}

TEST_F(TweenTest, SequencePrependIntervalsAndMemberDelays) {
    Transform& t = make("T");
    Sequence s = tw.sequence();
    // A member's delay shifts its place; join starts with the last member's delayed start.
    s.append(tw.localMoveX(t, 1.0f, 0.25f).setEase(Ease::Linear).setDelay(0.25f))
        .join(tw.localMoveY(t, 1.0f, 0.25f).setEase(Ease::Linear))
        .appendInterval(0.25f)
        .appendCallback(note("after interval"))
        .prepend(tw.localMoveZ(t, 1.0f, 0.25f).setEase(Ease::Linear))
        .prependInterval(0.25f)
        .insertCallback(0.0f, note("at zero"));
    EXPECT_FLOAT_EQ(s.duration(), 1.25f);
    // A callback at time zero fires in the first frame.
    frames(1);
    EXPECT_EQ(count("at zero"), 1);
    play(0.25 - kDt);
    EXPECT_FLOAT_EQ(t.localPosition().z, 0.0f);
    play(0.25);
    EXPECT_NEAR(t.localPosition().z, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(t.localPosition().x, 0.0f);
    play(0.25);
    EXPECT_FLOAT_EQ(t.localPosition().x, 0.0f) << "still in the member's delay";
    play(0.25);
    EXPECT_NEAR(t.localPosition().x, 1.0f, 1e-5f);
    EXPECT_NEAR(t.localPosition().y, 1.0f, 1e-5f);
    EXPECT_EQ(count("after interval"), 0);
    play(0.25);
    EXPECT_EQ(count("after interval"), 1);
    EXPECT_EQ(count("at zero"), 1);
}

TEST_F(TweenTest, YoyoSequencePlaysBackwardsToTheCentre) {
    // A card: up-left quickly, then down-right slowly; twice, the second time backwards.
    Transform& card = make("Card");
    // One pass lasts 0.25 + 0.75 = 1 s, so the two passes end at 2 s.
    Sequence s = tw.sequence(card);
    s.append(tw.localMoveY(card, 200, 0.25f).setEase(Ease::Linear))
        .join(tw.localMoveX(card, -100, 0.25f).setEase(Ease::Linear))
        .append(tw.localMoveY(card, -200, 0.75f).setEase(Ease::OutSine))
        .join(tw.localMoveX(card, 100, 0.75f).setEase(Ease::OutSine))
        .setLoops(2, LoopType::Yoyo)
        .onComplete(note("done"));
    play(0.25);
    EXPECT_NEAR(card.localPosition().x, -100, 1e-3);
    EXPECT_NEAR(card.localPosition().y, 200, 1e-3);
    play(0.75);
    EXPECT_NEAR(card.localPosition().x, 100, 1e-3);
    EXPECT_NEAR(card.localPosition().y, -200, 1e-3);
    // On the way back the slow members must return to the values they started from, -100 and 200,
    // before the quick ones rewind to the centre.
    play(0.75);  // 1.75 s: the mirror of 0.25 s
    EXPECT_NEAR(card.localPosition().x, -100, 1e-3);
    EXPECT_NEAR(card.localPosition().y, 200, 1e-3);
    EXPECT_EQ(count("done"), 0);
    // An even number of yoyo loops ends where it began, and the completion fires only there, not
    // at the turn.
    play(0.25);
    EXPECT_NEAR(card.localPosition().x, 0, 1e-3);
    EXPECT_NEAR(card.localPosition().y, 0, 1e-3);
    EXPECT_EQ(count("done"), 1);
}

TEST_F(TweenTest, RestartLoopsOfASequenceRewindAndRefireMembers) {
    Transform& t = make("T");
    Sequence s = tw.sequence();
    // One pass lasts 0.25 s, so 0.375 s is the middle of the second pass, where x is back at 0.5.
    s.append(tw.localMoveX(t, 1.0f, 0.25f).setEase(Ease::Linear).onComplete(note("member")))
        .appendCallback(note("cb"))
        .setLoops(3)
        .onUpdate(note("update"));
    play(0.375);
    EXPECT_NEAR(t.localPosition().x, 0.5f, 1e-5f);
    play(0.375);
    EXPECT_NEAR(t.localPosition().x, 1.0f, 1e-5f);
    EXPECT_EQ(count("member"), 3);
    EXPECT_EQ(count("cb"), 3);
    // Three passes of 16 frames give 48 updates: one per frame, with no extra one where a loop
    // ends.
    EXPECT_EQ(count("update"), 48);
    EXPECT_FALSE(s.isActive());
}

TEST_F(TweenTest, KillByTargetStopsItsTweensWithoutCallbacks) {
    Transform& runner = make("Runner");
    Transform& other = make("Other");
    tw.moveX(runner, 5, 1).onUpdate(note("x update")).onComplete(note("x done"));
    tw.rotate(runner, {0, 90, 0}, 1).onComplete(note("rot done")).onKill(note("rot killed"));
    // The sequence is created without a target, so it is found through its member that moves the
    // runner.
    Sequence s = tw.sequence();  // holds a runner tween: stopped as a whole
    s.append(tw.moveY(runner, 3, 1)).join(tw.moveY(other, 3, 1)).onComplete(note("seq done"));
    tw.moveX(other, 5, 1).onComplete(note("other done"));
    play(0.25);
    const Vec3 stopped = runner.position();
    const float otherY = other.position().y;
    const int updates = count("x update");
    EXPECT_TRUE(tw.isTweening(runner));
    // The x move, the rotation and the sequence make three. A sequence counts once, whatever it
    // holds.
    EXPECT_EQ(tw.kill(runner), 3);
    EXPECT_FALSE(tw.isTweening(runner));
    // A plain kill runs the kill callback but not the completion.
    EXPECT_EQ(count("rot killed"), 1);
    play(1.0);
    EXPECT_EQ(runner.position(), stopped);
    EXPECT_EQ(count("x update"), updates);
    EXPECT_EQ(count("x done") + count("rot done") + count("seq done"), 0);
    // This move of the other object belongs to no sequence, so it runs to its end at 1 s.
    EXPECT_EQ(count("other done"), 1);
    EXPECT_EQ(other.position().y, otherY) << "the sequence's other member stopped with it";
}

TEST_F(TweenTest, KillWithCompleteJumpsToTheEndOnce) {
    Transform& t = make("T");
    Transform& spinner = make("Spinner");
    int done = 0, killed = 0;
    tw.moveX(t, 5, 1).onComplete([&] { ++done; }).onKill([&] { ++killed; });
    tw.localRotateBy(spinner, {0, 360, 0}, 1).setLoops(-1).onComplete([&] { ++done; });
    play(0.25);
    // Completing on kill sets the end value and fires both callbacks, completion and kill.
    EXPECT_EQ(tw.kill(t, true), 1);
    EXPECT_FLOAT_EQ(t.position().x, 5.0f);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(killed, 1);
    // An endless tween has no end to jump to. It is counted as killed, but its completion callback
    // doesn't run.
    EXPECT_EQ(tw.kill(spinner, true), 1);  // endless: only stopped
    play(0.5);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(killed, 1);
}

TEST_F(TweenTest, KillFromInsideCallbacks) {
    Transform& card = make("Card");
    // A completion that kills its own target's tweens, and an update that kills its tween.
    tw.scale(card, 0.0f, 0.25f).onComplete([&] {
        log.push_back("first done");
        // This kill covers the tween whose completion is running. The new one is created after it,
        // so it must survive and finish 0.25 s later.
        tw.kill(card);
        tw.scale(card, 3.0f, 0.25f).setEase(Ease::Linear).onComplete(note("second done"));
    });
    // The handle is declared before the tween is made because the update callback uses it by
    // reference. It is assigned before any frame runs.
    Tween self;
    self = tw.localMoveX(card, 9, 1).onUpdate([&] { self.kill(); }).onComplete(note("never"));
    play(0.25);
    EXPECT_EQ(count("first done"), 1);
    play(0.25);
    EXPECT_EQ(count("second done"), 1);
    EXPECT_FLOAT_EQ(card.localScale().x, 3.0f);
    EXPECT_EQ(count("never"), 0);
    EXPECT_EQ(tw.activeCount(), 0u);
}

TEST_F(TweenTest, DestroyedTargetStopsSilently) {
    Transform& t = make("T");
    Transform& u = make("U");
    Object& holder = engine.createObject("Holder");
    Starter& c = holder.addComponent<Starter>();
    float field = 0;
    Tween a = tw.moveX(t, 5, 1).onUpdate(note("a update")).onKill(note("a kill"));
    // The component passed in stands for the tween's target: the value itself lives in the test,
    // but the tween stops when the component's object is destroyed.
    Tween b = tw.to(
                    c, [&] { return field; }, [&](float v) { field = v; }, 1.0f, 1.0f)
                  .onComplete(note("b done"))
                  .onKill(note("b kill"));
    Sequence s = tw.sequence();
    s.append(tw.moveX(u, 1, 1)).onComplete(note("s done")).onKill(note("s kill"));
    play(0.25);
    const int updates = count("a update");
    // Immediate destruction makes the tween inactive at once, while destroy() is checked only
    // after the next frame.
    engine.destroyImmediate(t.object());
    engine.destroy(holder);
    engine.destroy(u.object());
    EXPECT_FALSE(a.isActive());
    frames(1);
    // Read after that frame, so the test leaves open whether the value still moved during it.
    const float fieldAtDeath = field;
    EXPECT_FALSE(b.isActive());
    EXPECT_FALSE(s.isActive());
    play(1.0);
    EXPECT_EQ(count("a update"), updates);
    EXPECT_EQ(field, fieldAtDeath);
    // Only the update entries may be in the log, which rules out all five completion and kill
    // callbacks together.
    EXPECT_TRUE(log.size() == static_cast<size_t>(updates)) << "no kill or complete callbacks";
    EXPECT_EQ(tw.activeCount(), 0u);
}

TEST_F(TweenTest, TemplatesAreNeverTweened) {
    Object& prefab = engine.createTemplate("Prefab");
    // The returned handle is inactive from the start, so callers may still chain on it or query
    // it.
    Tween h = tw.moveX(prefab.transform(), 5, 0.5f);
    EXPECT_FALSE(h.isActive());
    play(1.0);
    EXPECT_FLOAT_EQ(prefab.transform().position().x, 0.0f);
}

TEST_F(TweenTest, ShakesAndPunchesEndExactlyAtRest) {
    Transform& shaker = make("Shaker");
    // The rest pose is away from zero and identity, so ending at a default pose instead of the
    // recorded one would be noticed.
    shaker.setLocalPosition({0.5f, 1.25f, -2.0f});
    shaker.setLocalRotation(eulerToQuat({10, 20, 30}));
    const Vec3 restPos = shaker.localPosition();
    const Quat restRot = shaker.localRotation();
    const Vec3 restScale = shaker.localScale();
    float maxOffset = 0;
    bool moved = false;
    tw.shakePosition(shaker, 0.5f, 0.25f, {10, 90, true}).onUpdate([&] {
        // Measured on every update, as the largest offset can fall in any frame. The limit below
        // is the strength of 0.25 with a small rounding allowance.
        const float off = glm::length(shaker.localPosition() - restPos);
        maxOffset = std::max(maxOffset, off);
        moved = moved || off > 0.01f;
    });
    tw.shakeRotation(shaker, 0.5f, 30.0f);
    tw.punchScale(shaker, Vec3(0.5f), 0.5f, 8, 0.5f);
    play(0.25);
    EXPECT_NE(shaker.localRotation(), restRot);
    EXPECT_NE(shaker.localScale(), restScale);
    play(0.25);
    EXPECT_TRUE(moved);
    EXPECT_LE(maxOffset, 0.25f + 1e-5f);
    // Compared exactly: a remainder left over from adding and removing offsets would fail here.
    // Only the rotation is allowed a small angle.
    EXPECT_EQ(shaker.localPosition(), restPos);
    EXPECT_LT(quatAngle(shaker.localRotation(), restRot), 1e-3f);
    EXPECT_EQ(shaker.localScale(), restScale);
}

TEST_F(TweenTest, RotationsTakeTheShortestWayOrAddTurns) {
    Transform& needle = make("Needle");
    Transform& wheel = make("Wheel");
    Transform& spinner = make("Spinner");
    // The two ends are 180 degrees apart, so both ways are equally long; the test fixes the one
    // through zero.
    needle.setLocalEulerAngles({0, 0, -90});
    // Blending the angles as plain numbers from 350 to 10 would pass 180 at half time, not 0.
    wheel.setEulerAngles({0, 350, 0});
    tw.localRotate(needle, {0, 0, 90}, 1.0f).setEase(Ease::Linear);  // through 0, not 180
    tw.rotate(wheel, {0, 10, 0}, 1.0f).setEase(Ease::Linear);        // 20 degrees via 0
    // A full turn ends in the orientation it began with, so a shortest-way blend would not move at
    // all. The checks at 180 and 270 degrees show that it really turns.
    tw.localRotateBy(spinner, {0, 360, 0}, 1.0f).setEase(Ease::Linear);
    play(0.5);
    EXPECT_LT(quatAngle(needle.localRotation(), identityQuat()), 0.01f);
    EXPECT_LT(quatAngle(wheel.rotation(), identityQuat()), 0.01f);
    EXPECT_NEAR(spinner.localEulerAngles().y, 180.0f, 0.01f);
    play(0.25);
    EXPECT_LT(quatAngle(wheel.rotation(), eulerToQuat({0, 5, 0})), 0.01f);
    EXPECT_LT(quatAngle(spinner.localRotation(), eulerToQuat({0, 270, 0})), 0.01f);
    play(0.25);
    EXPECT_LT(quatAngle(needle.localRotation(), eulerToQuat({0, 0, 90})), 0.01f);
    EXPECT_LT(quatAngle(spinner.localRotation(), identityQuat()), 0.01f);
}

TEST_F(TweenTest, JumpHopsAboveTheLineAndLands) {
    Transform& t = make("T", {0, 1, 0});
    // Two hops share the second, so each lasts 0.5 s and peaks at 0.25 s and 0.75 s. The straight
    // line climbs from 1 to 3, so it is at 1.5 under the first peak.
    tw.jump(t, {0, 3, 8}, 5.0f, 2, 1.0f).setEase(Ease::Linear);
    play(0.25);  // top of the first hop: a quarter of the way, 5 above the line
    EXPECT_NEAR(t.position().z, 2.0f, 1e-4f);
    EXPECT_NEAR(t.position().y, 1.5f + 5.0f, 1e-4f);
    play(0.25);  // between hops: on the line
    EXPECT_NEAR(t.position().y, 2.0f, 1e-4f);
    play(0.5);
    EXPECT_NEAR(t.position().y, 3.0f, 1e-5f);
    EXPECT_NEAR(t.position().z, 8.0f, 1e-5f);
}

TEST_F(TweenTest, FreeValuesCurvesAndIntegers) {
    Object& o = engine.createObject("Holder");
    Starter& c = o.addComponent<Starter>();
    float f = 0;
    int coins = 1000;
    Vec3 offset(0);
    Color color(1, 1, 1, 0);
    std::vector<int> steps;
    tw.to(
          c, [&] { return f; }, [&](float v) { f = v; }, 1.0f, 1.0f)
        .setEase(AnimationCurve::easeInOut(0, 0, 2, 1));  // scaled to the curve's length
    tw.to(
          c, [&] { return coins; }, [&](int v) { steps.push_back(coins = v); }, 1400, 0.5f)
        .setEase(Ease::Linear);
    tw.fromTo(c, Vec3(0), Vec3(2, 4, 6), 1.0f, [&](Vec3 v) { offset = v; }).setEase(Ease::Linear);
    tw.to(
          c, [&] { return color; }, [&](Color v) { color = v; }, Color(1, 0, 0, 1), 1.0f)
        .setEase(Ease::Linear);
    play(0.25);
    EXPECT_NEAR(f, 0.15625f, 1e-5f);  // Hermite of flat ends at a quarter
    EXPECT_EQ(coins, 1200);
    EXPECT_NEAR(offset.z, 1.5f, 1e-5f);
    EXPECT_NEAR(color.g, 0.75f, 1e-5f);
    EXPECT_NEAR(color.a, 0.25f, 1e-5f);
    play(0.75);
    EXPECT_FLOAT_EQ(f, 1.0f);
    EXPECT_EQ(coins, 1400);
    // The 0.5 s tween covers 32 frames. The count stays there although 64 frames were played, so
    // the setter stops with the tween.
    EXPECT_EQ(steps.size(), 32u);  // the setter runs on every update
    EXPECT_EQ(steps.back(), 1400);
    for (size_t i = 1; i < steps.size(); ++i) EXPECT_GE(steps[i], steps[i - 1]);
}

TEST_F(TweenTest, PauseHoldsAndChainsFromCompletionRunBackToBack) {
    Transform& t = make("T");
    Tween h = tw.localMoveX(t, 1.0f, 0.5f).setEase(Ease::Linear);
    play(0.125);
    h.pause();
    EXPECT_FALSE(h.isPlaying());
    // Paused time doesn't count: x stays at a quarter, and the remaining 0.375 s finish the move
    // after play().
    play(0.5);
    EXPECT_NEAR(t.localPosition().x, 0.25f, 1e-5f);
    h.play();
    play(0.375);
    EXPECT_FLOAT_EQ(t.localPosition().x, 1.0f);

    // Each step starts the next from its completion: a 0.25 s rise then a 0.25 s fall.
    tw.localMoveY(t, 1.0f, 0.25f).setEase(Ease::Linear).onComplete([&] {
        tw.localMoveY(t, 0.0f, 0.25f).setEase(Ease::Linear).onComplete(note("landed"));
    });
    // Both halves fit into exactly 0.5 s only if the tween made in the callback starts at that
    // frame's time, without losing a frame.
    play(0.5);
    EXPECT_EQ(count("landed"), 1);
    EXPECT_FLOAT_EQ(t.localPosition().y, 0.0f);
}

TEST_F(TweenTest, InterfaceFadesAndFillsAreKeyedByTheirComponent) {
    Object& panel = engine.createObject("Panel");
    CanvasGroup& group = panel.addComponent<CanvasGroup>();
    Image& bar = panel.addComponent<Image>();
    group.setAlpha(0);
    bar.setFillAmount(0.2f);
    fade(tw, group, 1.0f, 0.5f).setEase(Ease::Linear);
    fillTo(tw, bar, 1.0f, 0.5f).setEase(Ease::Linear);
    // The cast selects the fade that works on a graphic's colour.
    fade(tw, static_cast<Graphic&>(bar), 0.0f, 0.5f).setEase(Ease::Linear);
    play(0.25);
    EXPECT_NEAR(group.alpha(), 0.5f, 1e-5f);
    EXPECT_NEAR(bar.fillAmount(), 0.6f, 1e-5f);
    EXPECT_NEAR(bar.color.a, 0.5f, 1e-5f);
    // The fade was made through the base class and the fill through the image itself, yet killing
    // by the image finds both. The group sits on the same object and keeps its tween.
    EXPECT_EQ(tw.kill(bar), 2);  // the image's fill and fade, not the group's
    play(0.25);
    EXPECT_NEAR(bar.fillAmount(), 0.6f, 1e-5f);
    EXPECT_FLOAT_EQ(group.alpha(), 1.0f);
}

TEST_F(TweenTest, CompletingANestedSequenceRunsWhatIsLeftOnce) {
    Transform& t = make("T");
    Sequence inner = tw.sequence();
    inner.append(tw.localMoveY(t, 2.0f, 0.5f).onComplete(note("inner member")))
        .appendCallback(note("inner callback"));
    Sequence outer = tw.sequence(t);
    outer.append(tw.localMoveX(t, 1.0f, 0.5f).onComplete(note("first")))
        .append(inner)
        .onComplete(note("outer done"));
    EXPECT_FLOAT_EQ(outer.duration(), 1.0f);
    play(0.25);
    // At 0.25 s the first move is half done and the inner sequence hasn't begun. Completing must
    // finish the one and run the whole of the other, while only the outer sequence is counted.
    EXPECT_EQ(tw.kill(t, true), 1);
    EXPECT_FLOAT_EQ(t.localPosition().x, 1.0f);
    EXPECT_FLOAT_EQ(t.localPosition().y, 2.0f);
    for (const char* n : {"first", "inner member", "inner callback", "outer done"})
        EXPECT_EQ(count(n), 1) << n;
    EXPECT_FALSE(inner.isActive());
    play(1.0);
    // Playing on adds nothing to the log, so no callback runs a second time.
    EXPECT_EQ(log.size(), 4u);
}

// A member inserted part-way completes once, whatever the float rounding of its place on the
// timeline, while the sequence runs on past it.
TEST_F(TweenTest, InsertedMembersCompleteOnceWhileTheSequenceRunsOn) {
    // Most of these decimals have no exact binary form, so a start plus a length may round to
    // either side of a frame or of the member's true end.
    const float starts[] = {0.1f, 0.3f, 0.35f, 0.7f, 1.3f};
    const float lengths[] = {0.1f, 0.2f, 0.3f, 0.45f, 0.7f};
    for (float at : starts)
        for (float len : lengths) {
            log.clear();
            Transform& t = make("T");
            Sequence s = tw.sequence();
            // Three seconds is longer than the latest inserted end, 1.3 + 0.7 = 2 s, so the
            // sequence always runs on past the inserted member.
            s.append(tw.localMoveX(t, 1.0f, 3.0f))
                .insert(at, tw.localMoveY(t, 1.0f, len).onComplete(note("member done")))
                .onComplete(note("sequence done"));
            play(3.5);
            EXPECT_EQ(count("member done"), 1) << "inserted at " << at << " for " << len;
            EXPECT_EQ(count("sequence done"), 1);
        }
}

// ---- ending on time with frame steps that do not add up exactly -------------------------
namespace {

// The game time of the first frame whose end reaches `seconds` at steps of `dt`.
double firstFrameAtOrAfter(double seconds, double dt) {
    // The small subtraction keeps a quotient that rounds to just above a whole number from costing
    // an extra frame. For example, 0.25 s at steps of 0.1 s gives 2.5, rounded up to 3 steps, or
    // 0.3 s.
    return std::ceil(seconds / dt - 1e-6) * dt;
}

struct OnTime : enginetest::EngineFixture {
    Tweens& tw = engine.install<Tweens>();
    std::vector<double> ends;
    // Records the engine's time in the frame that runs the callback, which is when the end was
    // noticed, not when it was due.
    std::function<void()> noteEnd() {
        return [this] { ends.push_back(engine.time().time()); };
    }
    void runFor(double seconds, double dt) {
        // Counted from the current time, so calls can follow one another. The small margin in the
        // loop below prevents an extra frame when the summed steps fall just short.
        const double until = engine.time().time() + seconds;
        while (engine.time().time() < until - 1e-9) engine.frame(dt);
    }
};

}  // namespace

TEST_F(OnTime, TweensEndInTheFrameTheirDurationAndLoopsAreReached) {
    struct Case {
        float duration;
        int loops;
    };
    const Case cases[] = {{1, 1}, {2.5f, 1}, {1, 3}, {0.3f, 10}, {7, 1}, {100, 1}, {0.5f, 4}};
    // None of these steps is exact in binary, so adding them up drifts slightly from the true
    // time.
    for (double dt : {1.0 / 60.0, 1.0 / 50.0, 0.1, 1.0 / 30.0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE("dt " + std::to_string(dt) + ", " + std::to_string(c.duration) + " s × " +
                         std::to_string(c.loops));
            ends.clear();
            float value = 0;
            Transform& t = engine.createObject("Mover").transform();
            // The engine isn't reset between cases, so the expected times are offset by the time
            // at which the case begins.
            const double start = engine.time().time();
            tw.to(
                  t, [&] { return value; }, [&](float v) { value = v; }, 1.0f, c.duration)
                .setEase(Ease::Linear)
                .setLoops(c.loops)
                .onComplete(noteEnd());
            tw.move(t, Vec3(0, 0, 5), c.duration).setLoops(c.loops).onComplete(noteEnd());
            // Two extra frames let a late completion be recorded, so that the time check reports
            // it rather than the count.
            runFor(double(c.duration) * c.loops + 2 * dt, dt);
            const double expected = start + firstFrameAtOrAfter(double(c.duration) * c.loops, dt);
            ASSERT_EQ(ends.size(), 2u);
            EXPECT_NEAR(ends[0], expected, 1e-6) << "value tween";
            EXPECT_NEAR(ends[1], expected, 1e-6) << "transform tween";
            // The final values are compared exactly: the last update has to write the end value
            // itself, not a blend close to it.
            EXPECT_EQ(value, 1.0f);
            EXPECT_EQ(t.position(), Vec3(0, 0, 5));
            engine.destroyImmediate(t.object());
        }
    }
}

TEST_F(OnTime, ChainedStepsDelaysAndSequencesDoNotDrift) {
    const double dt = 1.0 / 60.0;
    Transform& t = engine.createObject("Hopper").transform();
    // Each step starts the next from its completion, as the trampoline bounces do.
    std::function<void(int)> hop = [&](int left) {
        // The next target is computed from the current position inside the completion, so z
        // reaches exactly 3 only if each hop has already landed on its end value.
        tw.moveZ(t, t.position().z + 1, 1.0f).onComplete([&, left] {
            ends.push_back(engine.time().time());
            if (left > 1) hop(left - 1);
        });
    };
    hop(3);
    Sequence seq = tw.sequence(t);
    for (int i = 0; i < 3; ++i)
        seq.append(tw.moveY(t, float(i + 1), 1.0f).setEase(Ease::Linear).onComplete(noteEnd()));
    seq.setEase(Ease::Linear).onComplete(noteEnd());
    // A delay of 1 s plus a duration of 1 s ends at 2 s.
    tw.moveX(t, 1, 1.0f).setDelay(1.0f).onComplete(noteEnd());
    runFor(3.2, dt);
    // Several tweens end in the same frame, so sorting compares the times without depending on the
    // order of callbacks.
    std::sort(ends.begin(), ends.end());
    // At 1 s a hop and a sequence member end; at 2 s a hop, a member and the delayed move; at 3 s
    // the last hop, the last member and the sequence itself.
    const std::vector<double> expected = {1, 1, 2, 2, 2, 3, 3, 3};
    ASSERT_EQ(ends.size(), expected.size());
    for (size_t i = 0; i < ends.size(); ++i) EXPECT_NEAR(ends[i], expected[i], 1e-6) << i;
    EXPECT_EQ(t.position(), Vec3(1, 3, 3));
}

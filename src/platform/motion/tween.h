// Tweens: values animated over game time (positions, rotations, scales, jumps, shakes, free
// numbers and vectors), sequences of them, easings, delays and loops.
//
//   tweens().moveX(transform(), 3.0f, 0.5f).setEase(Ease::Linear).onComplete([this] { ... });
//   tweens().to(*this, [this] { return Fill; }, [this](float v) { Fill = v; }, 1.0f, 0.25f);
//   Sequence s = tweens().sequence(*this);
//   s.append(tweens().localMoveY(card, 200, 0.25f)).join(tweens().localMoveX(card, -100, 0.25f));
//   // a physics body (or anything else) through a getter and a setter, keyed by the body:
//   tweens().to(body, [&body] { return body.position().z; },
//               [&body](float z) { ... move the body ... }, end, 0.5f);
// Interface helpers (opacity, fill amount, anchored position) are in tween_ui.h. The module is
// installed once per engine: engine.install<Tweens>().
//
// Semantics the game relies on:
// - A tween starts playing at the tween phase of the frame it was created in (of the next
//   frame, when made after that phase); its clock counts game time from its creation, so a
//   0.5 s tween created at time T completes in the first frame at or after T + 0.5 (like a
//   routine waiting 0.5 s). Tweens run after Update and the routines, before LateUpdate.
// - Start values are read when the tween actually starts, after its delay.
// - The default easing is OutQuad (kDefaultEase) for every tween; sequences run their timeline
//   linearly unless given an easing.
// - Every tween has a target (the transform, component or object it animates). kill(target)
//   stops all tweens of that target, including any sequence holding one of them. A tween whose
//   target (or, for a sequence, any member's target or its owner) is destroyed stops silently.
// - A killed tween never calls back again; kill(complete = true) first jumps to the end and
//   calls onComplete once (tweens that loop forever are only killed). onKill runs whenever a
//   tween is killed or finishes, but never when it died with its target.
// - Loops: a count, or -1 for forever; Restart, Yoyo (every other loop plays backwards) or
//   Incremental (each loop continues from where the last ended).
// - Idle loops far out of view cost nothing: an endless loop with no update or step callback,
//   of a transform whose subtree holds only looks (no collider, body or interface element),
//   more than 80 m from the main camera sleeps: it leaves the per-frame loop and is looked at
//   again only once the camera could have come within 80 m (it is watched to travel that far;
//   the thing itself is allowed to move at up to 60 m/s). It then plays on, written again with
//   exactly the value it would have had; its clock is replayed step by step from the frame
//   steps seen meanwhile. Any use of its handle, and kill/pause by target, wakes it first.
// - setSpeedBased(): the duration argument is a speed (units, or degrees, per second); the
//   duration becomes distance / speed when the tween starts.
// - setRelative(): the end value is an offset from the start value.
// - rotate/localRotate interpolate Euler angles, each axis the short way from the angles read
//   back at the start (so -90 to 90 about Z passes through 0). Shakes draw their directions
//   from the engine's random generator when they are made.
// - Sequences: append (after everything so far), join (with the last appended or inserted
//   item, where it starts after its delay), insert (at a time), prepend, intervals and
//   callbacks. A member's delay shifts its
//   place in the timeline; speed-based durations and endless loops do not apply inside a
//   sequence (an endless member plays once). Members are added in the frame they were made;
//   they are driven by their sequence only, and their own callbacks still fire. Callbacks
//   placed in a sequence fire when the timeline passes them going forwards.
// - Handles are small values; a handle to a finished or killed tween is inert.
//
// Nothing here allocates per frame once tweens are running: tweens live in a pool of plain
// slots reused through a free list.
#pragma once

#include "platform/motion/easing.h"
#include "platform/base/math.h"
#include "platform/core/module.h"
#include "platform/base/ref.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace eng {

class AnimationCurve;
class Component;
class Engine;
class Object;
class Random;
class Transform;
class Tweens;

enum class LoopType : uint8_t { Restart, Yoyo, Incremental };

// What a tween animates: its identity for kill(target), and the life that ends the tween.
struct TweenTarget {
    const void* key = nullptr;
    LifeBlock* life = nullptr;

    TweenTarget() = default;
    TweenTarget(const Component& c);
    TweenTarget(const Component* c);
    TweenTarget(const Object& o);
    TweenTarget(const Object* o);
    TweenTarget(const Transform& t);
    TweenTarget(const Transform* t);
    template <class T>
    TweenTarget(const Ref<T>& r) : TweenTarget(r.get()) {}
};

// Handle to one tween (or sequence). Setters chain and are meant for the frame the tween is
// made in, before it starts.
class Tween {
  public:
    Tween() = default;

    Tween& setEase(Ease ease);
    // Eases by a designer curve: normalised time 0..1 maps to the curve's 0..last key time.
    Tween& setEase(const AnimationCurve& curve);
    Tween& setDelay(float seconds);
    Tween& setLoops(int count, LoopType type = LoopType::Restart);
    Tween& setSpeedBased(bool speedBased = true);
    Tween& setRelative(bool relative = true);

    Tween& onStart(std::function<void()> fn);         // once, when it starts (after the delay)
    Tween& onUpdate(std::function<void()> fn);        // every update, after the value is set
    Tween& onStepComplete(std::function<void()> fn);  // at the end of every loop
    Tween& onComplete(std::function<void()> fn);      // once, at the end of all loops
    Tween& onKill(std::function<void()> fn);          // when killed or finished

    // Stops the tween; with `complete` it first jumps to the end and calls onComplete.
    void kill(bool complete = false);
    // Jumps to the end (calling onComplete) and ends the tween. No effect on endless loops.
    void complete();
    void pause();
    void play();

    bool isActive() const;   // not yet finished, killed or dead with its target
    bool isPlaying() const;  // active and not paused
    // Seconds played since the delay ended (all loops), and the full length (-1: forever).
    float elapsed() const;
    float duration() const;
    int completedLoops() const;
    explicit operator bool() const { return isActive(); }

  protected:
    friend class Tweens;
    friend class Sequence;
    Tween(Tweens* owner, uint32_t index, uint32_t generation)
        : owner_(owner), index_(index), generation_(generation) {}
    Tweens* owner_ = nullptr;
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

// A timeline of tweens, intervals and callbacks, itself a tween.
class Sequence : public Tween {
  public:
    Sequence() = default;

    Sequence& append(Tween t);
    Sequence& join(Tween t);
    Sequence& insert(float atTime, Tween t);
    Sequence& prepend(Tween t);
    Sequence& appendInterval(float seconds);
    Sequence& prependInterval(float seconds);
    Sequence& appendCallback(std::function<void()> fn);
    Sequence& insertCallback(float atTime, std::function<void()> fn);

    Sequence& setEase(Ease ease) { return Tween::setEase(ease), *this; }
    Sequence& setEase(const AnimationCurve& c) { return Tween::setEase(c), *this; }
    Sequence& setDelay(float s) { return Tween::setDelay(s), *this; }
    Sequence& setLoops(int n, LoopType t = LoopType::Restart) {
        return Tween::setLoops(n, t), *this;
    }
    Sequence& onStart(std::function<void()> fn) { return Tween::onStart(std::move(fn)), *this; }
    Sequence& onUpdate(std::function<void()> fn) { return Tween::onUpdate(std::move(fn)), *this; }
    Sequence& onStepComplete(std::function<void()> fn) {
        return Tween::onStepComplete(std::move(fn)), *this;
    }
    Sequence& onComplete(std::function<void()> fn) {
        return Tween::onComplete(std::move(fn)), *this;
    }
    Sequence& onKill(std::function<void()> fn) { return Tween::onKill(std::move(fn)), *this; }

  private:
    friend class Tweens;
    Sequence(Tweens* owner, uint32_t index, uint32_t generation)
        : Tween(owner, index, generation) {}
};

// Options of shakes (random jitter fading to rest) and punches (a push that springs back).
struct ShakeOptions {
    int vibrato = 10;          // vibrations per second
    float randomness = 90.0f;  // degrees of random turn between vibrations (0..180)
    bool fadeOut = true;       // the strength falls to zero over the duration
    bool snapping = false;     // round the offsets to whole units
};

class Tweens : public Module {
  public:
    explicit Tweens(Engine& engine);
    ~Tweens() override;
    Tweens(const Tweens&) = delete;
    Tweens& operator=(const Tweens&) = delete;

    // ---- transforms ----
    Tween move(Transform& t, const Vec3& end, float duration);  // world position
    Tween moveX(Transform& t, float end, float duration);
    Tween moveY(Transform& t, float end, float duration);
    Tween moveZ(Transform& t, float end, float duration);
    Tween localMove(Transform& t, const Vec3& end, float duration);
    Tween localMoveX(Transform& t, float end, float duration);
    Tween localMoveY(Transform& t, float end, float duration);
    Tween localMoveZ(Transform& t, float end, float duration);
    // To Euler angles (degrees), each axis the shortest way round.
    Tween rotate(Transform& t, const Vec3& endEuler, float duration);
    Tween localRotate(Transform& t, const Vec3& endEuler, float duration);
    // Adds Euler degrees (360 is a full turn): about world axes, or about the local axes.
    Tween rotateBy(Transform& t, const Vec3& deltaEuler, float duration);
    Tween localRotateBy(Transform& t, const Vec3& deltaEuler, float duration);
    Tween scale(Transform& t, const Vec3& end, float duration);  // local scale
    Tween scale(Transform& t, float uniformEnd, float duration);
    // Hops to `end` (world): `height` above the straight line, `jumps` hops, eased as a whole.
    Tween jump(Transform& t, const Vec3& end, float height, int jumps, float duration);
    // Random jitter of the local position / local Euler angles / local scale that ends exactly
    // at rest.
    Tween shakePosition(Transform& t, float duration, float strength = 1.0f,
                        const ShakeOptions& o = {});
    Tween shakeRotation(Transform& t, float duration, float strength = 90.0f,
                        const ShakeOptions& o = {});
    Tween shakeScale(Transform& t, float duration, float strength = 1.0f,
                     const ShakeOptions& o = {});
    // A push by `punch` that springs back to rest (elasticity 0..1: how far it swings back).
    Tween punchPosition(Transform& t, const Vec3& punch, float duration, int vibrato = 10,
                        float elasticity = 1.0f);
    Tween punchRotation(Transform& t, const Vec3& punch, float duration, int vibrato = 10,
                        float elasticity = 1.0f);
    Tween punchScale(Transform& t, const Vec3& punch, float duration, int vibrato = 10,
                     float elasticity = 1.0f);

    // ---- anything through a getter and a setter (bodies, opacity, fill amounts, fields) ----
    // The target keys the tween for kill(target) and ends it when destroyed.
    Tween to(TweenTarget target, std::function<float()> get, std::function<void(float)> set,
             float end, float duration);
    Tween to(TweenTarget target, std::function<int()> get, std::function<void(int)> set, int end,
             float duration);
    Tween to(TweenTarget target, std::function<Vec2()> get, std::function<void(Vec2)> set,
             const Vec2& end, float duration);
    Tween to(TweenTarget target, std::function<Vec3()> get, std::function<void(Vec3)> set,
             const Vec3& end, float duration);
    Tween to(TweenTarget target, std::function<Vec4()> get, std::function<void(Vec4)> set,
             const Vec4& end, float duration);  // colours
    // Fixed start and end, fed to a setter (no getter).
    Tween fromTo(TweenTarget target, float from, float to, float duration,
                 std::function<void(float)> set);
    Tween fromTo(TweenTarget target, const Vec3& from, const Vec3& to, float duration,
                 std::function<void(Vec3)> set);
    // A jump of a position reached through a getter and a setter (a physics body).
    Tween jump(TweenTarget target, std::function<Vec3()> get, std::function<void(Vec3)> set,
               const Vec3& end, float height, int jumps, float duration);

    // A new empty sequence; with an owner it is keyed and ended by it like a tween's target.
    Sequence sequence(TweenTarget owner = {});

    // ---- control ----
    // Stops every tween of `target` (see the top of this file); returns how many.
    int kill(TweenTarget target, bool complete = false);
    int complete(TweenTarget target);
    void pause(TweenTarget target);
    void play(TweenTarget target);
    bool isTweening(TweenTarget target) const;
    void killAll(bool complete = false);
    // Tweens playing or waiting to start (sequence members not counted).
    size_t activeCount() const;

    // Advances every tween by `dt` seconds of game time (the engine calls it once per frame).
    void tweenPhase(double dt) override;

    // Pool storage, defined in tween_internal.h.
    struct Slot;
    struct Cold;
    struct SeqEntry;
    struct Pool;

  private:
    friend class Tween;
    friend class Sequence;

    Tween create(uint8_t kind, TweenTarget target, void* object, float duration);
    Tween createTransform(uint8_t kind, Transform& t, float duration, uint8_t axis = 0);
    Tween createShake(uint8_t kind, Transform& t, float duration, float strength,
                      const ShakeOptions& o);
    Tween createPunch(uint8_t kind, Transform& t, const Vec3& punch, float duration, int vibrato,
                      float elasticity);
    Slot* slotOf(const Tween& h) const;  // nullptr for a stale handle
    Cold& cold(uint32_t index) const;
    Slot& slot(uint32_t index) const;

    // Per-tween machinery (tween_run.cpp).
    bool advance(uint32_t index, double delta, bool callbacks);  // false once the tween ended
    bool advanceSequence(uint32_t index, double delta, bool callbacks);
    bool startup(uint32_t index);
    void apply(uint32_t index);
    bool finish(uint32_t index, bool callbacks);
    bool renderSequence(uint32_t index, double from, double to, bool callbacks);
    bool rewindSequence(uint32_t index);
    bool rootAlive(uint32_t index) const;
    bool fastStep(uint32_t index, Slot& s, double delta);
    // Far idle loops asleep (tween_run.cpp): how far beyond the quiet distance a tween is
    // when it may sleep now (0: it stays in the loop), and the sleeping machinery.
    float sleepMargin(uint32_t index, Slot& s);
    float farBeyond(const Slot& s);  // <= 0: near, or no camera
    void sleep(uint32_t index, float margin);
    void wake(uint32_t index);  // back into the per-frame loop, its clock brought up to date
    void catchUp(uint32_t index, uint64_t upToPhase);
    void lookAtCamera();
    void recordStep(uint64_t phase, double step);
    void revisitSleepers(uint64_t phase, bool all);
    void mergeWoken();
    std::vector<uint32_t> sleeping() const;  // top-level tweens asleep
    double passLocal(uint32_t index, double pos) const;
    bool targetsAlive(uint32_t index) const;
    bool holdsKey(uint32_t index, const void* key) const;
    void killTween(uint32_t index, bool complete, bool callbacks);
    void completeTween(uint32_t index);
    void releaseSlot(uint32_t index);
    bool addToSequence(uint32_t seq, float at, Tween t, bool prepend);
    void addCallback(uint32_t seq, float at, std::function<void()> fn);
    float fullDuration(uint32_t index) const;
    Random& random();

    Engine& engine_;
    std::unique_ptr<Pool> pool_;
    std::vector<uint32_t> active_;   // playing top-level tweens, in creation order
    std::vector<uint32_t> pending_;  // made since the last phase
    std::vector<uint32_t> free_;
    double clock_ = 0;  // game time of the last phase
    bool inPhase_ = false;
    uint64_t nextOrder_ = 0;  // creation order of tweens (active_ is sorted by it)
    // The loop of the running phase (a tween woken from a callback joins it in order).
    bool inLoop_ = false;
    size_t loopAt_ = 0, loopCount_ = 0, loopOld_ = 0;
    std::unique_ptr<Random> ownRandom_;
};

}  // namespace eng

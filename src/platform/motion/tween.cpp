// Making tweens, their handles and control by target. The per-frame machinery is in
// tween_run.cpp.
#include "platform/core/engine.h"
#include "platform/base/random.h"
#include "platform/motion/tween_internal.h"

#include <cmath>
#include <limits>

namespace eng {

using namespace tw;

Tweens& Component::tweens() const { return engine().get<Tweens>(); }

// ---- targets -------------------------------------------------------------------------------
TweenTarget::TweenTarget(const Component& c) : key(&c), life(c.life()) {}
TweenTarget::TweenTarget(const Component* c) {
    // The pointer is followed only when set; a null one takes neither a key nor a life token from
    // anything.
    if (c) *this = TweenTarget(*c);
}
TweenTarget::TweenTarget(const Object& o) : key(&o), life(o.life()) {}
TweenTarget::TweenTarget(const Object* o) {
    if (o) *this = TweenTarget(*o);
}
// The key is the transform's own address, but the life is that of its object, so the tween ends
// with the object while lookups by target compare the transform's address.
TweenTarget::TweenTarget(const Transform& t) : key(&t), life(t.object().life()) {}
TweenTarget::TweenTarget(const Transform* t) {
    if (t) *this = TweenTarget(*t);
}

// ---- module --------------------------------------------------------------------------------
Tweens::Tweens(Engine& engine) : engine_(engine), pool_(std::make_unique<Pool>()) {
    active_.reserve(256);
    pending_.reserve(64);
    // The first slots are made with the module, not by the first tween of a level's first
    // frame (256 slots, a noticeable part of that frame).
    pool_->addChunk();
}

Tweens::~Tweens() {
    // Tweens still in use hold the life reference taken in create. Slots freed earlier have
    // already given theirs back and hold null.
    for (uint32_t i = 0; i < pool_->size; ++i) LifeToken::release(slot(i).life);
}

Random& Tweens::random() {
    // The engine's generator comes first. Without one, a private generator with a fixed seed is
    // made on first use and kept for later calls.
    if (Random* r = engine_.services().random) return *r;
    if (!ownRandom_) ownRandom_ = std::make_unique<Random>(0x7eed);
    return *ownRandom_;
}

// Turns a handle into its slot, or null when the handle belongs to another module, its index is
// out of range, its slot has been reused or its tween has ended. Handle methods go through here
// before touching a slot.
Tweens::Slot* Tweens::slotOf(const Tween& h) const {
    if (h.owner_ != this || h.index_ >= pool_->size) return nullptr;
    Slot& s = slot(h.index_);
    if (s.generation != h.generation_ || !(s.flags & FAlive)) return nullptr;
    // Whatever the handle does next sees the tween as if it had played all along.
    if (s.flags & FQuiet) const_cast<Tweens*>(this)->wake(h.index_);
    return &s;
}

// Shared first step of the factories. A target that is already dead gives an empty handle, and
// callers then find no slot to fill in. Otherwise a freed slot is reused, the last one freed
// first, before the pool grows.
Tween Tweens::create(uint8_t kind, TweenTarget target, void* object, float duration) {
    if (target.life && !target.life->alive) return Tween();
    uint32_t idx;
    if (!free_.empty()) {
        idx = free_.back();
        free_.pop_back();
    } else {
        idx = pool_->grow();
    }
    Slot& s = slot(idx);
    // The assignment below wipes the whole slot, so the generation is carried across it. Losing it
    // could make handles to an earlier tween in this slot match again.
    const uint32_t gen = s.generation;
    s = Slot();
    s.generation = gen;
    s.flags = FAlive;
    s.kind = kind;
    // Zero, negative, infinite and NaN durations all become 0; the NaN and infinite cases are why
    // isfinite is tested as well.
    s.duration = std::isfinite(duration) && duration > 0 ? duration : 0.0f;
    s.object = object;
    s.key = target.key;
    s.life = target.life;
    // The slot holds its own reference to the life token, given back in releaseSlot or, for tweens
    // still around at shutdown, in the destructor.
    LifeToken::retain(s.life);
    cold(idx).createdAt = engine_.time().time();
    cold(idx).order = nextOrder_++;
    // New tweens wait in pending_ and not in active_, which is why the control functions below
    // walk both lists.
    pending_.push_back(idx);
    return Tween(this, idx, gen);
}

// Returns a slot to the free list. A sequence owns its members, so their slots are released with
// it, recursively, while the entries that name them still exist.
void Tweens::releaseSlot(uint32_t index) {
    Slot& s = slot(index);
    if (s.kind == KSequence)
        for (const SeqEntry& e : cold(index).entries)
            if (e.slot >= 0) releaseSlot(static_cast<uint32_t>(e.slot));
    LifeToken::release(s.life);
    s.life = nullptr;
    s.object = nullptr;
    s.flags = FFree;
    // The new generation makes existing handles to this slot stale. Zero is skipped when the
    // counter wraps round.
    if (++s.generation == 0) s.generation = 1;
    cold(index).reset();
    // Dropping the accessors destroys the stored getter and setter along with whatever they
    // captured.
    pool_->accessOf(index) = std::monostate{};
    free_.push_back(index);
}

// ---- transforms ----------------------------------------------------------------------------
Tween Tweens::createTransform(uint8_t kind, Transform& t, float duration, uint8_t axis) {
    // Templates and destroyed objects get an empty handle before a slot is taken.
    if (t.object().isTemplate() || t.object().destroyed()) return Tween();
    Tween h = create(kind, TweenTarget(t), &t, duration);
    if (Slot* s = slotOf(h)) s->axis = axis;
    return h;
}

namespace {
// Stores the given end, or the given turn for the rotate-by kinds, in `change`. A null slot is
// accepted, so the factories can pass on the result of slotOf after a failed create.
void setEnd(Tweens::Slot* s, const Vec3& v) {
    if (!s) return;
    s->change[0] = v.x;
    s->change[1] = v.y;
    s->change[2] = v.z;
}
}  // namespace

// Only the end is recorded here. The position at the time of this call is not read, so `from`
// stays as a fresh slot has it.
Tween Tweens::move(Transform& t, const Vec3& end, float duration) {
    Tween h = createTransform(KPosition, t, duration);
    setEnd(slotOf(h), end);
    return h;
}
Tween Tweens::localMove(Transform& t, const Vec3& end, float duration) {
    Tween h = createTransform(KLocalPosition, t, duration);
    setEnd(slotOf(h), end);
    return h;
}

// A single-axis tween keeps its one number in change[0] whichever axis it drives, and the axis
// goes into the slot: moveY(t, 5, 1) stores axis 1 and change[0] = 5.
#define CHONK_AXIS_TWEEN(name, kind, axis)                        \
    Tween Tweens::name(Transform& t, float end, float duration) { \
        Tween h = createTransform(kind, t, duration, axis);       \
        if (Slot* s = slotOf(h)) s->change[0] = end;              \
        return h;                                                 \
    }
CHONK_AXIS_TWEEN(moveX, KPositionAxis, 0)
CHONK_AXIS_TWEEN(moveY, KPositionAxis, 1)
CHONK_AXIS_TWEEN(moveZ, KPositionAxis, 2)
CHONK_AXIS_TWEEN(localMoveX, KLocalPositionAxis, 0)
CHONK_AXIS_TWEEN(localMoveY, KLocalPositionAxis, 1)
CHONK_AXIS_TWEEN(localMoveZ, KLocalPositionAxis, 2)
#undef CHONK_AXIS_TWEEN

Tween Tweens::rotate(Transform& t, const Vec3& endEuler, float duration) {
    Tween h = createTransform(KRotation, t, duration);
    setEnd(slotOf(h), endEuler);
    return h;
}
Tween Tweens::localRotate(Transform& t, const Vec3& endEuler, float duration) {
    Tween h = createTransform(KLocalRotation, t, duration);
    setEnd(slotOf(h), endEuler);
    return h;
}
// Takes a turn to add, not an orientation to reach; the separate kind is what tells the two apart,
// since both are stored in `change`.
Tween Tweens::rotateBy(Transform& t, const Vec3& deltaEuler, float duration) {
    Tween h = createTransform(KRotateBy, t, duration);
    setEnd(slotOf(h), deltaEuler);
    return h;
}
Tween Tweens::localRotateBy(Transform& t, const Vec3& deltaEuler, float duration) {
    Tween h = createTransform(KLocalRotateBy, t, duration);
    setEnd(slotOf(h), deltaEuler);
    return h;
}
Tween Tweens::scale(Transform& t, const Vec3& end, float duration) {
    Tween h = createTransform(KScale, t, duration);
    setEnd(slotOf(h), end);
    return h;
}
Tween Tweens::scale(Transform& t, float uniformEnd, float duration) {
    return scale(t, Vec3(uniformEnd), duration);
}

Tween Tweens::jump(Transform& t, const Vec3& end, float height, int jumps, float duration) {
    Tween h = createTransform(KJump, t, duration);
    if (Slot* s = slotOf(h)) {
        setEnd(s, end);
        // A position needs three components, so the fourth ones carry the jump's own settings: the
        // height in `from` and the number of jumps, at least 1, in `change`.
        s->from[3] = height;
        s->change[3] = static_cast<float>(std::max(1, jumps));
    }
    return h;
}

Tween Tweens::jump(TweenTarget target, std::function<Vec3()> get, std::function<void(Vec3)> set,
                   const Vec3& end, float height, int jumps, float duration) {
    // This form reads and writes through the callbacks alone, so both are required; if either is
    // empty no slot is taken.
    if (!get || !set) return Tween();
    Tween h = create(KJumpFn, target, nullptr, duration);
    if (Slot* s = slotOf(h)) {
        setEnd(s, end);
        s->from[3] = height;
        s->change[3] = static_cast<float>(std::max(1, jumps));
        pool_->accessOf(h.index_) = Access<Vec3>{std::move(get), std::move(set)};
    }
    return h;
}

// Segment ends of a shake or punch path: equal, or (fading) growing with the index, summing to 1.
static void pathTimes(std::vector<float>& ends, int n, bool growing) {
    ends.resize(static_cast<size_t>(n));
    float sum = 0;
    // With `growing`, four segments weigh 1, 2, 3 and 4 out of 10 and end at 0.1, 0.3, 0.6 and 1,
    // so the early swings are the quickest.
    for (int i = 0; i < n; ++i) sum += growing ? static_cast<float>(i + 1) : 1.0f;
    float acc = 0;
    for (int i = 0; i < n; ++i) {
        acc += (growing ? static_cast<float>(i + 1) : 1.0f) / sum;
        ends[static_cast<size_t>(i)] = acc;
    }
    // Adding rounded fractions may stop just short of 1, so the last end is set exactly. This
    // needs n of at least 1; both callers pass 2 or more.
    ends.back() = 1.0f;
}

// Works out the whole shake in advance as a list of offsets with their end times, kept in the
// slot's cold record. The three public shakes differ only in the kind they pass.
Tween Tweens::createShake(uint8_t kind, Transform& t, float duration, float strength,
                          const ShakeOptions& o) {
    Tween h = createTransform(kind, t, duration);
    Slot* s = slotOf(h);
    if (!s) return h;
    if (o.snapping) s->flags |= FSnap;
    Cold& c = cold(h.index_);
    // The vibrato counts swings per second: 10 over 0.5 seconds gives 5 points. At least 2 are
    // kept, one displaced and one back at rest. The slot's duration is used because create has
    // already cleaned it.
    const int n = std::max(2, static_cast<int>(static_cast<float>(o.vibrato) * s->duration));
    pathTimes(c.pathEnds, n, o.fadeOut);
    c.path.resize(static_cast<size_t>(n));
    // Each vibration heads roughly opposite the last one, turned by up to `randomness`
    // degrees, with a strength falling linearly to zero when fading out.
    Random& rnd = random();
    const float randomness = std::clamp(o.randomness, 0.0f, 180.0f);
    float magnitude = std::abs(strength);
    // With strength 1 and 5 points each step loses 0.2, so a fading shake reaches 1, 0.8, 0.6 and
    // 0.4 before the closing zero.
    const float decay = magnitude / static_cast<float>(n);
    float angle = rnd.range(0.0f, 360.0f);
    for (int i = 0; i < n - 1; ++i) {
        if (i > 0) angle = angle - 180.0f + rnd.range(-randomness, randomness);
        // The direction below lies in the XY plane; this turn about Y is what gives the offset a Z
        // part. With randomness 0 the shake stays flat.
        const Quat turn = angleAxis(rnd.range(-randomness, randomness), Vec3(0, 1, 0));
        const Vec3 dir(std::cos(angle * kDeg2Rad), std::sin(angle * kDeg2Rad), 0.0f);
        c.path[static_cast<size_t>(i)] = turn * dir * magnitude;
        if (o.fadeOut) magnitude -= decay;
    }
    // The last offset is zero, so the path ends without any displacement left over.
    c.path.back() = Vec3(0);
    return h;
}

Tween Tweens::shakePosition(Transform& t, float duration, float strength, const ShakeOptions& o) {
    return createShake(KShakePosition, t, duration, strength, o);
}
Tween Tweens::shakeRotation(Transform& t, float duration, float strength, const ShakeOptions& o) {
    return createShake(KShakeRotation, t, duration, strength, o);
}
Tween Tweens::shakeScale(Transform& t, float duration, float strength, const ShakeOptions& o) {
    return createShake(KShakeScale, t, duration, strength, o);
}

// Builds a punch in the same form as a shake: offsets and end times in the cold record, ending at
// zero. No random numbers are involved, so equal arguments give an equal path.
Tween Tweens::createPunch(uint8_t kind, Transform& t, const Vec3& punch, float duration,
                          int vibrato, float elasticity) {
    Tween h = createTransform(kind, t, duration);
    Slot* s = slotOf(h);
    if (!s) return h;
    Cold& c = cold(h.index_);
    const int n = std::max(2, static_cast<int>(static_cast<float>(vibrato) * s->duration));
    pathTimes(c.pathEnds, n, true);
    c.path.resize(static_cast<size_t>(n));
    // Elasticity scales the swings to the opposite side. At 0 those points are zero and the target
    // only returns to rest between pushes; at 1 they lose no more than the normal decay.
    elasticity = clamp01(elasticity);
    float strength = glm::length(punch);
    const float decay = strength / static_cast<float>(n);
    // Shortens the punch to maxLen and keeps its direction. Testing for a positive length avoids
    // dividing by zero for a zero punch, and the max keeps a reach just below zero from flipping
    // the direction.
    auto clampLength = [&](float maxLen) {
        const float len = glm::length(punch);
        return len > maxLen && len > 0 ? punch / len * std::max(0.0f, maxLen) : punch;
    };
    // Out by the full punch, then swinging to alternate sides with a falling reach.
    for (int i = 0; i < n - 1; ++i) {
        // For a punch of length 1 with 5 points and elasticity 0.5, the offsets along the punch
        // are 1, -0.4, 0.6, -0.2 and then 0.
        Vec3 v;
        if (i == 0)
            v = punch;
        else if (i % 2 != 0)
            v = -clampLength(strength * elasticity);
        else
            v = clampLength(strength);
        c.path[static_cast<size_t>(i)] = v;
        strength -= decay;
    }
    c.path.back() = Vec3(0);
    return h;
}

Tween Tweens::punchPosition(Transform& t, const Vec3& punch, float duration, int vibrato,
                            float elasticity) {
    // Punches use the shake kinds, since both leave the same sort of path behind.
    return createPunch(KShakePosition, t, punch, duration, vibrato, elasticity);
}
Tween Tweens::punchRotation(Transform& t, const Vec3& punch, float duration, int vibrato,
                            float elasticity) {
    return createPunch(KShakeRotation, t, punch, duration, vibrato, elasticity);
}
Tween Tweens::punchScale(Transform& t, const Vec3& punch, float duration, int vibrato,
                         float elasticity) {
    return createPunch(KShakeScale, t, punch, duration, vibrato, elasticity);
}

// ---- getters and setters -------------------------------------------------------------------
Tween Tweens::to(TweenTarget target, std::function<float()> get, std::function<void(float)> set,
                 float end, float duration) {
    if (!get || !set) return Tween();
    Tween h = create(KFloat, target, nullptr, duration);
    if (Slot* s = slotOf(h)) {
        s->change[0] = end;
        // The accessor's value type goes with the kind set in create, here KFloat with float; the
        // two must be changed together.
        pool_->accessOf(h.index_) = Access<float>{std::move(get), std::move(set)};
    }
    return h;
}

Tween Tweens::to(TweenTarget target, std::function<int()> get, std::function<void(int)> set,
                 int end, float duration) {
    if (!get || !set) return Tween();
    Tween h = create(KInt, target, nullptr, duration);
    if (Slot* s = slotOf(h)) {
        // A float holds every integer exactly only up to 16777216, so a plain assignment to
        // change[0] could round a larger end; putDouble is used instead.
        putDouble(s->change, end);
        pool_->accessOf(h.index_) = Access<int>{std::move(get), std::move(set)};
    }
    return h;
}

template <class V>
static void setEndN(Tweens::Slot* s, const V& v) {
    // Copies as many components as the vector type has. Unlike setEnd it does not accept a null
    // slot, so callers check first.
    for (int i = 0; i < V::length(); ++i) s->change[i] = v[i];
}

Tween Tweens::to(TweenTarget target, std::function<Vec2()> get, std::function<void(Vec2)> set,
                 const Vec2& end, float duration) {
    if (!get || !set) return Tween();
    Tween h = create(KVec2, target, nullptr, duration);
    if (Slot* s = slotOf(h)) {
        setEndN(s, end);
        pool_->accessOf(h.index_) = Access<Vec2>{std::move(get), std::move(set)};
    }
    return h;
}

Tween Tweens::to(TweenTarget target, std::function<Vec3()> get, std::function<void(Vec3)> set,
                 const Vec3& end, float duration) {
    if (!get || !set) return Tween();
    Tween h = create(KVec3, target, nullptr, duration);
    if (Slot* s = slotOf(h)) {
        setEndN(s, end);
        pool_->accessOf(h.index_) = Access<Vec3>{std::move(get), std::move(set)};
    }
    return h;
}

Tween Tweens::to(TweenTarget target, std::function<Vec4()> get, std::function<void(Vec4)> set,
                 const Vec4& end, float duration) {
    if (!get || !set) return Tween();
    Tween h = create(KVec4, target, nullptr, duration);
    if (Slot* s = slotOf(h)) {
        setEndN(s, end);
        pool_->accessOf(h.index_) = Access<Vec4>{std::move(get), std::move(set)};
    }
    return h;
}

Tween Tweens::fromTo(TweenTarget target, float from, float to, float duration,
                     std::function<void(float)> set) {
    if (!set) return Tween();
    Tween h = create(KFloat, target, nullptr, duration);
    if (Slot* s = slotOf(h)) {
        // The flag marks the start as given by the caller. The getter stored below is empty, and
        // calling an empty std::function throws, so the start must come from `from`.
        s->flags |= FFixedFrom;
        s->from[0] = from;
        s->change[0] = to;
        pool_->accessOf(h.index_) = Access<float>{nullptr, std::move(set)};
    }
    return h;
}

Tween Tweens::fromTo(TweenTarget target, const Vec3& from, const Vec3& to, float duration,
                     std::function<void(Vec3)> set) {
    if (!set) return Tween();
    Tween h = create(KVec3, target, nullptr, duration);
    if (Slot* s = slotOf(h)) {
        s->flags |= FFixedFrom;
        for (int i = 0; i < 3; ++i) s->from[i] = from[i];
        setEndN(s, to);
        pool_->accessOf(h.index_) = Access<Vec3>{nullptr, std::move(set)};
    }
    return h;
}

// ---- sequences -----------------------------------------------------------------------------
Sequence Tweens::sequence(TweenTarget owner) {
    // A sequence begins with no length and grows as tweens, intervals and callbacks are added.
    Tween h = create(KSequence, owner, nullptr, 0);
    // Linear keeps the sequence's own clock even. Any other easing here would warp the timing of
    // all its members on top of their own easings.
    if (Slot* s = slotOf(h)) s->ease = Ease::Linear;
    return Sequence(h.owner_, h.index_, h.generation_);
}

float Tweens::fullDuration(uint32_t index) const {
    // Covers all loops but not the delay: 2 seconds played 3 times is 6. Endless tweens report -1.
    const Slot& s = slot(index);
    if (s.loops < 0) return -1.0f;
    return s.duration * static_cast<float>(s.loops);
}

// Hands a tween over to a sequence, which from then on owns its slot and its timing. Both must be
// unstarted, and the tween must not already belong elsewhere. A refusal returns false and leaves
// the tween's settings as they were.
bool Tweens::addToSequence(uint32_t seq, float at, Tween t, bool prepend) {
    Slot& q = slot(seq);
    if ((q.flags & FStarted) || q.kind != KSequence) return false;
    Slot* m = slotOf(t);
    if (!m || t.index_ == seq || (m->flags & (FInSequence | FMerged | FStarted))) return false;
    // Walks up through the enclosing sequences. If the tween is one of them, adding it would close
    // a circle, and recursive walks such as releaseSlot and holdsKey would never finish.
    for (int32_t p = q.parent; p >= 0; p = slot(static_cast<uint32_t>(p)).parent)
        if (static_cast<uint32_t>(p) == t.index_) return false;  // would contain itself
    // A member needs a finite length to be placed on the timeline, so an endless loop is cut to a
    // single pass.
    if (m->loops < 0) m->loops = 1;
    m->flags = static_cast<uint32_t>((m->flags & ~FSpeedBased & ~FPaused) | FInSequence);
    m->parent = static_cast<int32_t>(seq);
    const float delay = m->delay;
    // The delay moves into the entry's start time; leaving it on the member as well would keep the
    // same wait in two places.
    m->delay = 0;
    const float length = m->duration * static_cast<float>(m->loops);
    Cold& c = cold(seq);
    if (prepend) {
        // Making room at the front moves every existing entry, callbacks included, by the new
        // tween's delay and length.
        const float shift = delay + length;
        for (SeqEntry& e : c.entries) {
            e.start += shift;
            e.end += shift;
        }
        q.duration += shift;
        at = 0;
    }
    SeqEntry e;
    // A tween of 1 second with 2 loops and a delay of 0.5, added at 3, starts at 3.5 and ends at
    // 5.5. The sequence is stretched to 5.5 if it was shorter.
    e.start = std::max(0.0f, at) + delay;
    e.end = e.start + length;
    e.length = length;
    e.slot = static_cast<int32_t>(t.index_);
    // Remembered for join, which starts the next tween together with this one, after its delay and
    // not before it.
    c.lastInsert = e.start;
    q.duration = std::max(q.duration, e.end);
    c.entries.push_back(std::move(e));
    return true;
}

void Tweens::addCallback(uint32_t seq, float at, std::function<void()> fn) {
    Slot& q = slot(seq);
    if ((q.flags & FStarted) || !fn) return;
    SeqEntry e;
    // A callback is an entry of zero length that refers to no tween. One placed past the end
    // stretches the sequence: at 5 seconds in a 3-second sequence, the duration becomes 5.
    e.start = e.end = std::max(0.0f, at);
    e.fn = std::move(fn);
    q.duration = std::max(q.duration, e.start);
    cold(seq).entries.push_back(std::move(e));
}

Sequence& Sequence::append(Tween t) {
    // The current duration is the end of everything added so far, so the tween follows the longest
    // member and any trailing interval, not just the tween added last.
    if (Tweens::Slot* s = owner_ ? owner_->slotOf(*this) : nullptr)
        owner_->addToSequence(index_, s->duration, t, false);
    return *this;
}
Sequence& Sequence::join(Tween t) {
    if (owner_ && owner_->slotOf(*this))
        owner_->addToSequence(index_, owner_->cold(index_).lastInsert, t, false);
    return *this;
}
Sequence& Sequence::insert(float atTime, Tween t) {
    if (owner_ && owner_->slotOf(*this)) owner_->addToSequence(index_, atTime, t, false);
    return *this;
}
Sequence& Sequence::prepend(Tween t) {
    if (owner_ && owner_->slotOf(*this)) owner_->addToSequence(index_, 0, t, true);
    return *this;
}
Sequence& Sequence::appendInterval(float seconds) {
    Tweens::Slot* s = owner_ ? owner_->slotOf(*this) : nullptr;
    // The gap has no entry of its own; the longer duration alone makes the next append start
    // later. Comparing with > also turns NaN away.
    if (s && !(s->flags & FStarted) && seconds > 0) s->duration += seconds;
    return *this;
}
Sequence& Sequence::prependInterval(float seconds) {
    Tweens::Slot* s = owner_ ? owner_->slotOf(*this) : nullptr;
    // Written as a negated comparison so that NaN is refused along with zero and negative times.
    if (!s || (s->flags & FStarted) || !(seconds > 0)) return *this;
    for (Tweens::SeqEntry& e : owner_->cold(index_).entries) {
        e.start += seconds;
        e.end += seconds;
    }
    s->duration += seconds;
    return *this;
}
Sequence& Sequence::appendCallback(std::function<void()> fn) {
    if (Tweens::Slot* s = owner_ ? owner_->slotOf(*this) : nullptr)
        owner_->addCallback(index_, s->duration, std::move(fn));
    return *this;
}
Sequence& Sequence::insertCallback(float atTime, std::function<void()> fn) {
    if (owner_ && owner_->slotOf(*this)) owner_->addCallback(index_, atTime, std::move(fn));
    return *this;
}

// ---- handles -------------------------------------------------------------------------------
Tween& Tween::setEase(Ease ease) {
    if (Tweens::Slot* s = owner_ ? owner_->slotOf(*this) : nullptr) {
        s->ease = ease;
        // The last setEase wins: clearing the flag switches off a curve set earlier, though the
        // curve object stays in the cold record for reuse.
        s->flags &= static_cast<uint32_t>(~FCurve);
    }
    return *this;
}

Tween& Tween::setEase(const AnimationCurve& curve) {
    Tweens::Slot* s = owner_ ? owner_->slotOf(*this) : nullptr;
    if (!s || curve.empty()) return *this;  // an unset designer curve keeps the easing
    auto& c = owner_->cold(index_).curve;
    // The curve is copied, so the caller's may change or go away. An existing copy is overwritten
    // in place, without a new allocation.
    if (c)
        *c = curve;
    else
        c = std::make_unique<AnimationCurve>(curve);
    s->flags |= FCurve;
    return *this;
}

Tween& Tween::setDelay(float seconds) {
    Tweens::Slot* s = owner_ ? owner_->slotOf(*this) : nullptr;
    // Once in a sequence the delay is already part of the entry's start time, and after the start
    // it is over, so both cases are ignored. Infinite and NaN delays become 0.
    if (s && !(s->flags & (FStarted | FInSequence)))
        s->delay = std::isfinite(seconds) ? std::max(0.0f, seconds) : 0.0f;
    return *this;
}

Tween& Tween::setLoops(int count, LoopType type) {
    Tweens::Slot* s = owner_ ? owner_->slotOf(*this) : nullptr;
    if (s && !(s->flags & FInSequence)) {
        // Any negative count means endless and is stored as -1, while 0 becomes 1. Members of a
        // sequence are left alone because their entry's length was computed from the old count.
        s->loops = count < 0 ? -1 : std::max(1, count);
        s->loopType = type;
    }
    return *this;
}

Tween& Tween::setSpeedBased(bool speedBased) {
    Tweens::Slot* s = owner_ ? owner_->slotOf(*this) : nullptr;
    // Refused for sequence members, whose length was fixed from their duration when they were
    // added, and for sequences themselves.
    if (s && !(s->flags & (FStarted | FInSequence)) && s->kind != KSequence) {
        if (speedBased)
            s->flags |= FSpeedBased;
        else
            s->flags &= static_cast<uint32_t>(~FSpeedBased);
    }
    return *this;
}

Tween& Tween::setRelative(bool relative) {
    Tweens::Slot* s = owner_ ? owner_->slotOf(*this) : nullptr;
    if (s && !(s->flags & FStarted)) {
        if (relative)
            s->flags |= FRelative;
        else
            s->flags &= static_cast<uint32_t>(~FRelative);
    }
    return *this;
}

// `has` is read before the move, which leaves fn in an unspecified state. The flag mirrors whether
// a callback is stored; killTween relies on it before calling, as an empty function would throw.
// Passing an empty function removes the callback.
#define CHONK_TWEEN_CALLBACK(method, member, flag)                        \
    Tween& Tween::method(std::function<void()> fn) {                      \
        if (Tweens::Slot* s = owner_ ? owner_->slotOf(*this) : nullptr) { \
            const bool has = static_cast<bool>(fn);                       \
            owner_->cold(index_).member = std::move(fn);                  \
            s->flags = has ? static_cast<uint32_t>(s->flags | flag)       \
                           : static_cast<uint32_t>(s->flags & ~(flag));   \
        }                                                                 \
        return *this;                                                     \
    }
CHONK_TWEEN_CALLBACK(onStart, onStart, FHasStart)
CHONK_TWEEN_CALLBACK(onUpdate, onUpdate, FHasUpdate)
CHONK_TWEEN_CALLBACK(onStepComplete, onStep, FHasStep)
CHONK_TWEEN_CALLBACK(onComplete, onComplete, FHasComplete)
CHONK_TWEEN_CALLBACK(onKill, onKill, FHasKill)
#undef CHONK_TWEEN_CALLBACK

void Tween::kill(bool complete) {
    // A member of a sequence is not affected: killTween returns early for it, and only the
    // outermost sequence can be killed.
    if (owner_ && owner_->slotOf(*this)) owner_->killTween(index_, complete, true);
}

void Tween::complete() {
    if (owner_ && owner_->slotOf(*this)) owner_->completeTween(index_);
}

void Tween::pause() {
    Tweens::Slot* s = owner_ ? owner_->slotOf(*this) : nullptr;
    // Members cannot be paused by themselves; pausing the outermost sequence holds them all.
    if (s && !(s->flags & FInSequence)) s->flags |= FPaused;
}

void Tween::play() {
    Tweens::Slot* s = owner_ ? owner_->slotOf(*this) : nullptr;
    if (s) s->flags &= static_cast<uint32_t>(~FPaused);
}

bool Tween::isActive() const {
    if (!owner_ || !owner_->slotOf(*this) || !owner_->rootAlive(index_)) return false;
    // The targets are checked from the outermost sequence down, so a member counts as inactive
    // when the target of any of its siblings has died.
    uint32_t root = index_;
    while (owner_->slot(root).parent >= 0) root = static_cast<uint32_t>(owner_->slot(root).parent);
    return owner_->targetsAlive(root);
}

bool Tween::isPlaying() const {
    if (!isActive()) return false;
    // A pause on any enclosing sequence also stops this tween, so the whole chain of parents is
    // checked.
    for (int32_t i = static_cast<int32_t>(index_); i >= 0;) {
        const Tweens::Slot& s = owner_->slot(static_cast<uint32_t>(i));
        if (s.flags & FPaused) return false;
        i = s.parent;
    }
    return true;
}

float Tween::elapsed() const {
    const Tweens::Slot* s = owner_ ? owner_->slotOf(*this) : nullptr;
    if (!s || !(s->flags & FStarted)) return 0.0f;
    // Counts finished loops plus the position in the current one: 2 seconds a loop, 3 loops done
    // and 0.5 into the next gives 6.5. The product is taken in double so that many loops lose less
    // precision.
    return static_cast<float>(double(s->duration) * s->loop + s->pos);
}

float Tween::duration() const {
    const Tweens::Slot* s = owner_ ? owner_->slotOf(*this) : nullptr;
    return s ? owner_->fullDuration(index_) : 0.0f;
}

int Tween::completedLoops() const {
    const Tweens::Slot* s = owner_ ? owner_->slotOf(*this) : nullptr;
    return s ? s->loop : 0;
}

// ---- control by target ---------------------------------------------------------------------
bool Tweens::holdsKey(uint32_t index, const void* key) const {
    const Slot& s = slot(index);
    if (s.key == key) return true;
    // A sequence answers for its members, so controlling one member's target acts on the whole
    // sequence.
    if (s.kind == KSequence)
        for (const SeqEntry& e : cold(index).entries)
            if (e.slot >= 0 && holdsKey(static_cast<uint32_t>(e.slot), key)) return true;
    return false;
}

// A tween without a life token counts as alive. For a sequence, one dead target at any depth makes
// the answer false.
bool Tweens::targetsAlive(uint32_t index) const {
    const Slot& s = slot(index);
    if (s.life && !s.life->alive) return false;
    if (s.kind == KSequence)
        for (const SeqEntry& e : cold(index).entries)
            if (e.slot >= 0 && !targetsAlive(static_cast<uint32_t>(e.slot))) return false;
    return true;
}

// Only marks the tween as dead. The slot is not released and the lists are not changed, so this
// may be called while a list is being walked.
void Tweens::killTween(uint32_t index, bool complete, bool callbacks) {
    Slot& s = slot(index);
    if (!(s.flags & FAlive) || (s.flags & FInSequence)) return;
    if (complete && s.loops >= 0) {
        completeTween(index);
        // Completing may already have ended the tween, which leaves nothing to kill. Endless
        // tweens have no end to jump to and go straight to the kill.
        if (!(s.flags & FAlive)) return;
    }
    s.flags &= static_cast<uint32_t>(~FAlive);
    // FAlive is cleared first, so an onKill that kills the same tween again does nothing. The
    // callback is skipped once a target is gone, since it may well use that target.
    if (callbacks && (s.flags & FHasKill) && targetsAlive(index)) cold(index).onKill();
}

void Tweens::completeTween(uint32_t index) {
    Slot& s = slot(index);
    if (!(s.flags & FAlive) || (s.flags & FInSequence) || s.loops < 0) return;
    if (!targetsAlive(index)) {
        // With a dead target there is nothing left to write to, so the tween is dropped without
        // moving to its end.
        s.flags &= static_cast<uint32_t>(~FAlive);
        return;
    }
    // A tween still waiting skips the rest of its delay and plays from position 0.
    if (!(s.flags & FDelayDone)) s.pos = 0;
    s.flags |= FDelayDone;
    // An infinite step covers all the remaining loops at once, which is why endless tweens are
    // turned away above. A false result means the tween is over.
    if (!advance(index, std::numeric_limits<double>::infinity(), true))
        s.flags &= static_cast<uint32_t>(~FAlive);
}

namespace {
// Passes on every index in the list, dead tweens and sequence members included; the visitors do
// that filtering. The index is passed by value, so growth of the list during a call does not
// disturb it.
template <class F>
void forTopLevel(const std::vector<uint32_t>& list, F&& f) {
    // By index: callbacks may add to the list while it is walked.
    for (size_t i = 0; i < list.size(); ++i) f(list[i]);
}
}  // namespace

// Sleeping tweens (far idle loops) are woken before anything changes them, so that they meet
// the change in the state they would have had; reading them needs no waking.
int Tweens::kill(TweenTarget target, bool complete) {
    // An empty target is refused, because its null key would match every tween made without a
    // target.
    if (!target.key) return 0;
    int n = 0;
    auto visit = [&](uint32_t idx) {
        const Slot& s = slot(idx);
        if ((s.flags & FAlive) && !(s.flags & FInSequence) && holdsKey(idx, target.key)) {
            if (s.flags & FQuiet) wake(idx);
            killTween(idx, complete, true);
            // Counts outermost tweens: a sequence adds 1 however many of its members match.
            ++n;
        }
    };
    forTopLevel(active_, visit);
    forTopLevel(pool_->woken, visit);
    forTopLevel(pending_, visit);
    for (uint32_t idx : sleeping()) visit(idx);
    return n;
}

int Tweens::complete(TweenTarget target) {
    if (!target.key) return 0;
    int n = 0;
    auto visit = [&](uint32_t idx) {
        const Slot& s = slot(idx);
        // Endless tweens are left out here as well as in completeTween, so that they do not enter
        // the count.
        if ((s.flags & FAlive) && !(s.flags & FInSequence) && s.loops >= 0 &&
            holdsKey(idx, target.key)) {
            completeTween(idx);
            ++n;
        }
    };
    // Sleepers loop forever: complete() leaves them alone.
    forTopLevel(active_, visit);
    forTopLevel(pool_->woken, visit);
    forTopLevel(pending_, visit);
    return n;
}

void Tweens::pause(TweenTarget target) {
    if (!target.key) return;
    auto visit = [&](uint32_t idx) {
        Slot& s = slot(idx);
        if ((s.flags & FAlive) && !(s.flags & FInSequence) && holdsKey(idx, target.key)) {
            if (s.flags & FQuiet) wake(idx);
            // Set only on the outermost tween; isPlaying looks up the parents to see it from a
            // member.
            s.flags |= FPaused;
        }
    };
    forTopLevel(active_, visit);
    forTopLevel(pool_->woken, visit);
    forTopLevel(pending_, visit);
    for (uint32_t idx : sleeping()) visit(idx);
}

void Tweens::play(TweenTarget target) {
    if (!target.key) return;
    auto visit = [&](uint32_t idx) {
        Slot& s = slot(idx);
        if ((s.flags & FAlive) && !(s.flags & FInSequence) && holdsKey(idx, target.key))
            s.flags &= static_cast<uint32_t>(~FPaused);
    };
    // Sleepers are never paused.
    forTopLevel(active_, visit);
    forTopLevel(pool_->woken, visit);
    forTopLevel(pending_, visit);
}

bool Tweens::isTweening(TweenTarget target) const {
    if (!target.key) return false;
    auto test = [&](const std::vector<uint32_t>& list) {
        for (uint32_t idx : list) {
            const Slot& s = slot(idx);
            // A paused tween still counts, since FPaused is not tested; a tween whose target has
            // died does not.
            if ((s.flags & FAlive) && !(s.flags & FInSequence) && holdsKey(idx, target.key) &&
                targetsAlive(idx))
                return true;
        }
        return false;
    };
    return test(active_) || test(pool_->woken) || test(pending_) || test(sleeping());
}

// Ends everything, with or without a target. Tweens that callbacks create while the first three
// lists are walked land in pending_ and are killed too.
void Tweens::killAll(bool complete) {
    auto visit = [&](uint32_t idx) {
        const Slot& s = slot(idx);
        if ((s.flags & FAlive) && !(s.flags & FInSequence)) {
            if (s.flags & FQuiet) wake(idx);
            killTween(idx, complete, true);
        }
    };
    forTopLevel(active_, visit);
    forTopLevel(pool_->woken, visit);
    forTopLevel(pending_, visit);
    for (uint32_t idx : sleeping()) visit(idx);
}

size_t Tweens::activeCount() const {
    size_t n = 0;
    // Kept in a local so that the pointer taken in the loop below stays valid.
    const std::vector<uint32_t> asleep = sleeping();
    const std::vector<uint32_t>& woken = pool_->woken;
    for (const std::vector<uint32_t>* list : {&active_, &woken, &pending_, &asleep})
        for (uint32_t idx : *list) {
            const Slot& s = slot(idx);
            // A sequence counts once and its members not at all. Paused and sleeping tweens are
            // included.
            if ((s.flags & FAlive) && !(s.flags & FInSequence) && targetsAlive(idx)) ++n;
        }
    return n;
}

}  // namespace eng

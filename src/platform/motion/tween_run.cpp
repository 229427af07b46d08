// The per-frame machinery of tweens: start-up, advancing through loops, applying values, and
// driving sequence timelines.
#include "platform/core/engine.h"
#include "platform/motion/tween_internal.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/ui/ui.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>

namespace eng {

using namespace tw;

namespace {

constexpr float kMinDuration = 1e-6f;

inline void clearFlag(uint32_t& flags, uint32_t f) { flags &= ~f; }

inline Vec3 vec3(const float* v) { return Vec3(v[0], v[1], v[2]); }
inline void put3(float* dst, const Vec3& v) {
    dst[0] = v.x;
    dst[1] = v.y;
    dst[2] = v.z;
}

float curveEase(const AnimationCurve& c, float t) { return c.evaluate(t * c.endTime()); }

// Offset along a shake or punch path at normalised progress u (path starts at zero).
Vec3 samplePath(const std::vector<Vec3>& path, const std::vector<float>& ends, float u) {
    float prevEnd = 0;
    Vec3 a(0);
    const size_t n = path.size();
    for (size_t i = 0; i < n; ++i) {
        if (u <= ends[i] || i + 1 == n) {
            const float span = ends[i] - prevEnd;
            const float f = span > 0 ? clamp01((u - prevEnd) / span) : 1.0f;
            return a + (path[i] - a) * f;
        }
        prevEnd = ends[i];
        a = path[i];
    }
    return Vec3(0);
}

Vec3 snap(const Vec3& v) { return Vec3(std::round(v.x), std::round(v.y), std::round(v.z)); }

double memberTotal(const Tweens::Slot& s) {
    return s.duration > kMinDuration ? double(s.duration) * s.loop + s.pos : s.pos;
}

}  // namespace

bool Tweens::rootAlive(uint32_t index) const {
    for (int32_t i = static_cast<int32_t>(index); i >= 0;) {
        const Slot& s = slot(static_cast<uint32_t>(i));
        if (!(s.flags & FAlive)) return false;
        i = s.parent;
    }
    return true;
}

// ---- start-up ------------------------------------------------------------------------------
bool Tweens::startup(uint32_t index) {
    Slot& s = slot(index);
    Cold& c = cold(index);
    const bool rel = s.flags & FRelative;
    const bool fixed = s.flags & FFixedFrom;
    Transform* t = static_cast<Transform*>(s.object);
    float distance = 0;
    auto fromVec = [&](const Vec3& v) {
        put3(s.from, v);
        if (!rel)
            for (int i = 0; i < 3; ++i) s.change[i] -= s.from[i];
        distance = glm::length(vec3(s.change));
    };
    switch (s.kind) {
        case KFloat:
            if (!fixed) s.from[0] = std::get<Access<float>>(pool_->accessOf(index)).get();
            if (!rel) s.change[0] -= s.from[0];
            distance = std::abs(s.change[0]);
            break;
        case KInt: {
            const double from = std::get<Access<int>>(pool_->accessOf(index)).get();
            putDouble(s.from, from);
            if (!rel) putDouble(s.change, getDouble(s.change) - from);
            distance = static_cast<float>(std::abs(getDouble(s.change)));
            break;
        }
        case KVec2: {
            const Vec2 v = std::get<Access<Vec2>>(pool_->accessOf(index)).get();
            s.from[0] = v.x;
            s.from[1] = v.y;
            if (!rel) {
                s.change[0] -= v.x;
                s.change[1] -= v.y;
            }
            distance = glm::length(Vec2(s.change[0], s.change[1]));
            break;
        }
        case KVec3:
            fromVec(fixed ? vec3(s.from) : std::get<Access<Vec3>>(pool_->accessOf(index)).get());
            break;
        case KVec4: {
            const Vec4 v = std::get<Access<Vec4>>(pool_->accessOf(index)).get();
            for (int i = 0; i < 4; ++i) {
                s.from[i] = v[i];
                if (!rel) s.change[i] -= v[i];
            }
            distance = glm::length(Vec4(s.change[0], s.change[1], s.change[2], s.change[3]));
            break;
        }
        case KPosition:
            fromVec(t->position());
            break;
        case KLocalPosition:
            fromVec(t->localPosition());
            break;
        case KScale:
            fromVec(t->localScale());
            break;
        case KPositionAxis:
        case KLocalPositionAxis:
            s.from[0] = (s.kind == KPositionAxis ? t->position() : t->localPosition())[s.axis];
            if (!rel) s.change[0] -= s.from[0];
            distance = std::abs(s.change[0]);
            break;
        case KRotation:
        case KLocalRotation: {
            const Vec3 e = s.kind == KRotation ? t->eulerAngles() : t->localEulerAngles();
            put3(s.from, e);
            if (!rel)
                for (int i = 0; i < 3; ++i) s.change[i] = deltaAngle(s.from[i], s.change[i]);
            distance = glm::length(vec3(s.change));
            break;
        }
        case KRotateBy:
        case KLocalRotateBy: {
            const Quat q = s.kind == KRotateBy ? t->rotation() : t->localRotation();
            s.from[0] = q.w, s.from[1] = q.x, s.from[2] = q.y, s.from[3] = q.z;
            distance = glm::length(vec3(s.change));
            break;
        }
        case KJump:
        case KJumpFn: {
            const float height = s.from[3];
            fromVec(s.kind == KJump ? t->position()
                                    : std::get<Access<Vec3>>(pool_->accessOf(index)).get());
            s.from[3] = height;
            break;
        }
        case KShakePosition:
            put3(s.from, t->localPosition());
            break;
        case KShakeScale:
            put3(s.from, t->localScale());
            break;
        case KShakeRotation: {
            const Quat q = t->localRotation();
            s.change[0] = q.w, s.change[1] = q.x, s.change[2] = q.y, s.change[3] = q.z;
            break;
        }
        case KSequence:
            std::stable_sort(
                c.entries.begin(), c.entries.end(),
                [](const SeqEntry& a, const SeqEntry& b) { return a.start < b.start; });
            putDouble(s.from, -1.0);  // playhead before the start: callbacks at 0 fire
            break;
    }
    if ((s.flags & FSpeedBased) && s.kind != KSequence && s.kind < KShakePosition) {
        const float speed = s.duration;
        s.duration = speed > 0 ? distance / speed : 0.0f;
    }
    s.flags |= FStarted;
    if (s.flags & FHasStart) {
        c.onStart();
        if (!rootAlive(index)) return false;
    }
    return true;
}

// ---- values --------------------------------------------------------------------------------
void Tweens::apply(uint32_t index) {
    Slot& s = slot(index);
    float p = static_cast<float>(s.duration > kMinDuration ? s.pos / s.duration : s.pos);
    p = std::min(p, 1.0f);
    const bool backwards = s.loopType == LoopType::Yoyo && (s.loop & 1);
    const float tt = backwards ? 1.0f - p : p;
    const float e =
        (s.flags & FCurve) ? curveEase(*cold(index).curve, tt) : evaluateEase(s.ease, tt);
    const float k = s.loopType == LoopType::Incremental ? e + static_cast<float>(s.loop) : e;
    Transform* t = static_cast<Transform*>(s.object);
    const float* f = s.from;
    const float* d = s.change;
    switch (s.kind) {
        case KFloat:
            std::get<Access<float>>(pool_->accessOf(index)).set(f[0] + d[0] * k);
            break;
        case KInt: {
            const double v = std::nearbyint(getDouble(f) + getDouble(d) * static_cast<double>(k));
            std::get<Access<int>>(pool_->accessOf(index))
                .set(static_cast<int>(std::clamp(v, double(INT_MIN), double(INT_MAX))));
            break;
        }
        case KVec2:
            std::get<Access<Vec2>>(pool_->accessOf(index))
                .set(Vec2(f[0] + d[0] * k, f[1] + d[1] * k));
            break;
        case KVec3:
            std::get<Access<Vec3>>(pool_->accessOf(index)).set(vec3(f) + vec3(d) * k);
            break;
        case KVec4:
            std::get<Access<Vec4>>(pool_->accessOf(index))
                .set(Vec4(f[0] + d[0] * k, f[1] + d[1] * k, f[2] + d[2] * k, f[3] + d[3] * k));
            break;
        case KPosition:
            t->setPosition(vec3(f) + vec3(d) * k);
            break;
        case KLocalPosition:
            t->setLocalPosition(vec3(f) + vec3(d) * k);
            break;
        case KScale:
            t->setLocalScale(vec3(f) + vec3(d) * k);
            break;
        case KPositionAxis: {
            Vec3 v = t->position();
            v[s.axis] = f[0] + d[0] * k;
            t->setPosition(v);
            break;
        }
        case KLocalPositionAxis: {
            Vec3 v = t->localPosition();
            v[s.axis] = f[0] + d[0] * k;
            t->setLocalPosition(v);
            break;
        }
        case KRotation:
            t->setRotation(eulerToQuat(vec3(f) + vec3(d) * k));
            break;
        case KLocalRotation:
            t->setLocalRotation(eulerToQuat(vec3(f) + vec3(d) * k));
            break;
        case KRotateBy:
            t->setRotation(eulerToQuat(vec3(d) * k) * Quat(f[0], f[1], f[2], f[3]));
            break;
        case KLocalRotateBy:
            t->setLocalRotation(Quat(f[0], f[1], f[2], f[3]) * eulerToQuat(vec3(d) * k));
            break;
        case KJump:
        case KJumpFn: {
            // Straight to the end, plus `height` times a parabola per hop.
            Vec3 v = vec3(f) + vec3(d) * e;
            const float hops = clamp01(e) * d[3];
            const float q = e >= 1.0f ? 0.0f : hops - std::floor(hops);
            v.y += f[3] * 4.0f * q * (1.0f - q);
            if (s.kind == KJump)
                t->setPosition(v);
            else
                std::get<Access<Vec3>>(pool_->accessOf(index)).set(v);
            break;
        }
        case KShakePosition:
        case KShakeScale:
        case KShakeRotation: {
            const Cold& c = cold(index);
            const Vec3 off = samplePath(c.path, c.pathEnds, clamp01(e));
            if (s.kind == KShakeRotation) {
                t->setLocalRotation(Quat(d[0], d[1], d[2], d[3]) * eulerToQuat(off));
                break;
            }
            Vec3 v = vec3(f) + off;
            if (s.flags & FSnap) v = snap(v);
            if (s.kind == KShakePosition)
                t->setLocalPosition(v);
            else
                t->setLocalScale(v);
            break;
        }
        case KSequence:
            break;
    }
}

// ---- advancing -----------------------------------------------------------------------------
bool Tweens::finish(uint32_t index, bool callbacks) {
    Slot& s = slot(index);
    Cold& c = cold(index);
    if (s.flags & FInSequence) {
        s.flags |= FCompleted;
        if (callbacks && (s.flags & FHasStep)) {
            c.onStep();
            if (!rootAlive(index)) return false;
        }
        if (callbacks && (s.flags & FHasComplete)) {
            c.onComplete();
            if (!rootAlive(index)) return false;
        }
        return true;
    }
    // Dead first, so that a kill from inside these callbacks does nothing.
    clearFlag(s.flags, FAlive);
    if (s.flags & FHasStep) c.onStep();
    if (s.flags & FHasComplete) c.onComplete();
    if (s.flags & FHasKill) c.onKill();
    return false;
}

bool Tweens::advance(uint32_t index, double delta, bool callbacks) {
    Slot& s = slot(index);
    if (s.life && !s.life->alive) {
        clearFlag(s.flags, FAlive);
        return false;
    }
    if (!(s.flags & FStarted) && !startup(index)) return false;
    if (s.kind == KSequence) return advanceSequence(index, delta, callbacks);

    bool finished = false;
    const double length = s.duration;
    if (delta >= 0) {
        if (length <= kMinDuration) {
            s.pos = 1.0;  // a zero-length tween sits at its end
            if (s.loops >= 0) {
                s.loop = s.loops - 1;
                finished = true;
            }
        } else {
            s.pos += delta;
            const double slack = endSlack(length);
            while (s.pos >= length - slack) {
                if (s.loops >= 0 && s.loop >= s.loops - 1) {
                    s.pos = length;
                    finished = true;
                    break;
                }
                s.pos = std::max(0.0, s.pos - length);
                ++s.loop;
                if (callbacks && (s.flags & FHasStep)) {
                    cold(index).onStep();
                    if (!rootAlive(index)) return false;
                }
            }
        }
    } else {
        // Only sequence members go backwards (yoyo sequences, rewinds).
        clearFlag(s.flags, FCompleted);
        if (length <= kMinDuration) {
            s.pos = 0;
            s.loop = 0;
        } else {
            s.pos += delta;
            while (s.pos < 0 && s.loop > 0) {
                s.pos += length;
                --s.loop;
            }
            if (s.pos < 0) s.pos = 0;
        }
    }
    apply(index);
    if (callbacks && (s.flags & FHasUpdate)) {
        cold(index).onUpdate();
        if (!rootAlive(index)) return false;
    }
    if (finished) return finish(index, callbacks);
    return true;
}

double Tweens::passLocal(uint32_t index, double pos) const {
    const Slot& s = slot(index);
    const double length = s.duration;
    if (length <= kMinDuration) return 0.0;
    const double p = std::clamp(pos / length, 0.0, 1.0);
    const bool backwards = s.loopType == LoopType::Yoyo && (s.loop & 1);
    const double tt = backwards ? 1.0 - p : p;
    if (!(s.flags & FCurve) && s.ease == Ease::Linear) return tt * length;  // exact in double
    const float ft = static_cast<float>(tt);
    const float e =
        (s.flags & FCurve) ? curveEase(*cold(index).curve, ft) : evaluateEase(s.ease, ft);
    return std::clamp(double(e) * length, 0.0, length);
}

bool Tweens::advanceSequence(uint32_t index, double delta, bool callbacks) {
    Slot& s = slot(index);
    const double length = s.duration;
    auto renderTo = [&](double local, bool cb) {
        const double from = getDouble(s.from);
        putDouble(s.from, local);
        return renderSequence(index, from, local, cb);
    };
    bool finished = false;
    if (delta >= 0) {
        if (length <= kMinDuration) {
            if (!renderTo(0.0, callbacks)) return false;
            s.pos = 1.0;
            if (s.loops >= 0) {
                s.loop = s.loops - 1;
                finished = true;
            }
        } else {
            s.pos += delta;
            const double slack = endSlack(length);
            while (s.pos >= length - slack) {
                // The end of this pass first, so members complete in order.
                if (!renderTo(passLocal(index, length), callbacks)) return false;
                if (s.loops >= 0 && s.loop >= s.loops - 1) {
                    s.pos = length;
                    finished = true;
                    break;
                }
                s.pos = std::max(0.0, s.pos - length);
                ++s.loop;
                if (callbacks && (s.flags & FHasStep)) {
                    cold(index).onStep();
                    if (!rootAlive(index)) return false;
                }
                if (s.loopType != LoopType::Yoyo) {
                    if (!rewindSequence(index)) return false;
                    putDouble(s.from, -1.0);
                }
            }
            if (!finished && !renderTo(passLocal(index, s.pos), callbacks)) return false;
        }
    } else {
        clearFlag(s.flags, FCompleted);
        if (length <= kMinDuration) {
            s.pos = 0;
            s.loop = 0;
            if (!rewindSequence(index)) return false;
            putDouble(s.from, -1.0);
        } else {
            s.pos += delta;
            while (s.pos < 0 && s.loop > 0) {
                if (!renderTo(passLocal(index, 0.0), callbacks)) return false;
                --s.loop;
                s.pos += length;
                if (s.loopType != LoopType::Yoyo && !renderTo(passLocal(index, length), false))
                    return false;
            }
            if (s.pos < 0) s.pos = 0;
            if (!renderTo(passLocal(index, s.pos), callbacks)) return false;
        }
    }
    if (callbacks && (s.flags & FHasUpdate)) {
        cold(index).onUpdate();
        if (!rootAlive(index)) return false;
    }
    if (finished) return finish(index, callbacks);
    return true;
}

bool Tweens::renderSequence(uint32_t index, double from, double to, bool callbacks) {
    // Members cannot be added once the sequence runs, so the entry list is stable here.
    const std::vector<SeqEntry>& entries = cold(index).entries;
    if (to >= from) {
        for (size_t i = 0; i < entries.size(); ++i) {
            const SeqEntry& e = entries[i];
            if (e.start > to) break;  // sorted by start
            if (e.slot < 0) {
                if (callbacks && e.start > from) {
                    e.fn();
                    if (!rootAlive(index)) return false;
                }
                continue;
            }
            const uint32_t m = static_cast<uint32_t>(e.slot);
            const Slot& ms = slot(m);
            const double full = e.length;
            // At or past the member's end (within the same slack as a tween's own end).
            const bool past = to >= double(e.end) - endSlack(e.end);
            const double local = past ? full : std::min(to - double(e.start), full);
            const bool started = ms.flags & FStarted;
            // A completed member has nothing left to play forwards (going back clears this).
            if (started && (ms.flags & FCompleted)) continue;
            const double total = started ? memberTotal(ms) : 0.0;
            if (started && !past && total >= local) continue;
            // Past its end, a member is taken a hair beyond it so that rounding of its running
            // total can never leave it short of completing (it stops at its end).
            const double delta =
                past ? (full - total) + endSlack(full) : std::max(0.0, local - total);
            if (!advance(m, std::max(0.0, delta), callbacks)) return false;
            if (!rootAlive(index)) return false;
        }
    } else {
        for (size_t i = entries.size(); i-- > 0;) {
            const SeqEntry& e = entries[i];
            if (e.slot < 0 || e.end < to) continue;
            const uint32_t m = static_cast<uint32_t>(e.slot);
            const Slot& ms = slot(m);
            if (!(ms.flags & FStarted)) continue;
            const double local = std::clamp(to - double(e.start), 0.0, double(e.length));
            const double total = memberTotal(ms);
            if (total <= local) continue;
            if (!advance(m, local - total, callbacks)) return false;
            if (!rootAlive(index)) return false;
        }
    }
    return true;
}

bool Tweens::rewindSequence(uint32_t index) {
    const std::vector<SeqEntry>& entries = cold(index).entries;
    for (size_t i = entries.size(); i-- > 0;) {
        const SeqEntry& e = entries[i];
        if (e.slot < 0) continue;
        const uint32_t m = static_cast<uint32_t>(e.slot);
        const Slot& ms = slot(m);
        if (!(ms.flags & FStarted)) continue;
        if (!advance(m, -std::max(memberTotal(ms), 1e-9), false)) return false;
    }
    return rootAlive(index);
}

// ---- the frame -----------------------------------------------------------------------------
// The common case inline: a running tween of a plain value, eased by a named easing, that
// neither starts, ends nor turns a loop this frame. Anything else takes advance().
inline bool Tweens::fastStep(uint32_t index, Slot& s, double delta) {
    if ((s.flags & (FStarted | FCurve)) != FStarted || s.duration <= kMinDuration) return false;
    const double pos = s.pos + delta;
    if (!(pos < s.duration - endSlack(s.duration)) || delta < 0) return false;
    const uint8_t kind = s.kind;
    if (kind != KFloat && kind != KPosition && kind != KLocalPosition && kind != KScale)
        return false;
    s.pos = pos;
    const float p = static_cast<float>(pos) / s.duration;  // float: the easing input needs no more
    const bool backwards = s.loopType == LoopType::Yoyo && (s.loop & 1);
    float k = evaluateEase(s.ease, backwards ? 1.0f - p : p);
    if (s.loopType == LoopType::Incremental) k += static_cast<float>(s.loop);
    const float* f = s.from;
    const float* d = s.change;
    if (kind == KFloat) {
        std::get_if<Access<float>>(&pool_->accessOf(index))->set(f[0] + d[0] * k);
    } else {
        Transform* t = static_cast<Transform*>(s.object);
        const Vec3 v(f[0] + d[0] * k, f[1] + d[1] * k, f[2] + d[2] * k);
        if (kind == KPosition)
            t->setPosition(v);
        else if (kind == KLocalPosition)
            t->setLocalPosition(v);
        else
            t->setLocalScale(v);
    }
    if (s.flags & FHasUpdate) cold(index).onUpdate();
    return true;
}

// Idle loops of things far out of view (a level's food spinning and bobbing a hundred metres
// ahead) do no work: they sleep, out of the per-frame loop, and are looked at again only once
// the camera could have come near. Their clock is then replayed with the very steps the loop
// would have added, so they show just the state they would have had. Only endless loops
// without update or step callbacks, of transforms whose subtree carries nothing but looks (no
// collider, body or interface element: nothing reads them), sleep. Whether an awake one is far
// is looked at every kQuietEvery frames (staggered by tween).
namespace {
constexpr float kQuietDistance = 80.0f;  // metres from the main camera
constexpr uint64_t kQuietEvery = 8;
// How fast a sleeping thing itself may move towards the camera (by its parents) and still be
// looked at again before it is near; a moving camera is followed whatever its speed.
constexpr double kThingSpeed = 60.0;  // m/s
// Room left for the rounding of distances: a sleeper is looked at a little early.
constexpr float kMarginSlack = 0.01f;
// Runs of steps kept before every sleeper's clock is brought up to date (frame steps that
// vary every frame make one run a frame).
constexpr size_t kMaxStepRuns = 512;

bool onlyLooks(const Transform& t) {
    const Object& o = t.object();
    if (!o.getComponentsInChildren<Collider>(true).empty() ||
        !o.getComponentsInChildren<Collider2D>(true).empty() ||
        !o.getComponentsInChildren<Rigidbody>(true).empty() ||
        !o.getComponentsInChildren<RectTransform>(true).empty())
        return false;
    for (const Transform* p = t.parent(); p; p = p->parent())
        if (p->object().getComponent<RectTransform>() || p->object().getComponent<Canvas>())
            return false;
    return true;
}

bool laterKey(const Tweens::Pool::Sleeper& a, const Tweens::Pool::Sleeper& b) {
    return a.key > b.key;
}
}  // namespace

float Tweens::farBeyond(const Slot& s) {
    lookAtCamera();
    const Pool& p = *pool_;
    if (!p.hasCamera) return 0.0f;
    const Vec3 d = static_cast<Transform*>(s.object)->position() - p.cameraAt;
    const float dd = glm::dot(d, d);
    if (!(dd > kQuietDistance * kQuietDistance)) return 0.0f;
    // Far: never less than a hair, so that it is looked at again soon when on the edge.
    return std::max(std::sqrt(dd) - kQuietDistance - kMarginSlack, 1e-3f);
}

float Tweens::sleepMargin(uint32_t index, Slot& s) {
    constexpr uint32_t kNeeds = FStarted | FDelayDone;
    constexpr uint32_t kBars = FInSequence | FHasUpdate | FHasStep | FPaused;
    if ((s.flags & kNeeds) != kNeeds || (s.flags & kBars) || s.loops >= 0 || !s.object ||
        s.duration <= kMinDuration || s.kind < KPosition || s.kind > KScale)
        return 0.0f;
    if (!(s.flags & FQuietChecked)) {
        s.flags |= FQuietChecked;
        if (onlyLooks(*static_cast<Transform*>(s.object))) s.flags |= FQuietable;
    }
    if (!(s.flags & FQuietable)) return 0.0f;
    if ((engine_.time().frameCount() + index) % kQuietEvery != 0) return 0.0f;
    return farBeyond(s);
}

void Tweens::sleep(uint32_t index, float margin) {
    Pool& p = *pool_;
    Cold& c = cold(index);
    slot(index).flags |= FQuiet;
    c.syncPhase = p.phase + 1;  // its clock has counted the running phase
    p.sleepers.push_back({p.travel + margin, index, ++c.ticket});
    std::push_heap(p.sleepers.begin(), p.sleepers.end(), laterKey);
}

// The same clock arithmetic as advance(), phase by phase, without writing the target.
void Tweens::catchUp(uint32_t index, uint64_t upToPhase) {
    Cold& c = cold(index);
    if (c.syncPhase >= upToPhase) return;
    Slot& s = slot(index);
    const std::vector<Pool::StepRun>& runs = pool_->steps;
    size_t i = static_cast<size_t>(
        std::upper_bound(runs.begin(), runs.end(), c.syncPhase,
                         [](uint64_t ph, const Pool::StepRun& r) { return ph < r.first; }) -
        runs.begin() - 1);
    const double length = s.duration;
    const double slack = endSlack(s.duration);
    double pos = s.pos;
    int32_t loop = s.loop;
    for (uint64_t ph = c.syncPhase; ph < upToPhase; ++i) {
        const uint64_t end =
            i + 1 < runs.size() ? std::min(runs[i + 1].first, upToPhase) : upToPhase;
        const double d = runs[i].step;
        for (; ph < end; ++ph) {
            pos += d;
            while (pos >= length - slack) {
                pos = std::max(0.0, pos - length);
                ++loop;
            }
        }
    }
    s.pos = pos;
    s.loop = loop;
    c.syncPhase = upToPhase;
}

void Tweens::wake(uint32_t index) {
    Pool& p = *pool_;
    Slot& s = slot(index);
    Cold& c = cold(index);
    s.flags &= ~FQuiet;
    ++c.ticket;
    if (inLoop_ && c.order > cold(active_[loopAt_]).order) {
        // Woken by a callback before the loop reached it: it still plays this phase, in its
        // place among the tweens made before and after it.
        catchUp(index, p.phase);
        const auto first = active_.begin() + static_cast<std::ptrdiff_t>(loopAt_ + 1);
        const auto last = active_.begin() + static_cast<std::ptrdiff_t>(loopOld_);
        const auto at = std::upper_bound(
            first, last, c.order, [this](uint64_t o, uint32_t i) { return o < cold(i).order; });
        active_.insert(at, index);
        ++loopOld_;
        ++loopCount_;
        return;
    }
    // In the loop past its place, it has had this phase; before the loop, it joins it.
    catchUp(index, inLoop_ ? p.phase + 1 : p.phase);
    p.woken.push_back(index);
}

std::vector<uint32_t> Tweens::sleeping() const {
    std::vector<uint32_t> out;
    for (const Pool::Sleeper& e : pool_->sleepers)
        if ((slot(e.index).flags & FQuiet) && cold(e.index).ticket == e.ticket)
            out.push_back(e.index);
    return out;
}

// The main camera, looked up at most once a phase and only while far loops are looked at or
// asleep (finding it may walk every object when no camera module is installed).
void Tweens::lookAtCamera() {
    Pool& p = *pool_;
    if (p.cameraPhase == p.phase) return;
    p.cameraPhase = p.phase;
    const bool had = p.hasCamera;
    const Vec3 was = p.cameraAt;
    const Camera* cam = Camera::main(engine_);
    p.hasCamera = cam != nullptr;
    if (cam) p.cameraAt = cam->transform().position();
    if (had && p.hasCamera) p.travel += glm::length(p.cameraAt - was);
}

void Tweens::recordStep(uint64_t phase, double step) {
    Pool& p = *pool_;
    if (p.sleepers.empty()) {
        p.steps.clear();
    } else if (p.steps.size() >= kMaxStepRuns) {
        for (uint32_t idx : sleeping()) catchUp(idx, phase);
        p.steps.clear();
    }
    if (p.steps.empty() || std::memcmp(&p.steps.back().step, &step, sizeof step) != 0)
        p.steps.push_back({phase, step});
}

void Tweens::revisitSleepers(uint64_t phase, bool all) {
    Pool& p = *pool_;
    while (!p.sleepers.empty() && (all || p.sleepers.front().key <= p.travel)) {
        std::pop_heap(p.sleepers.begin(), p.sleepers.end(), laterKey);
        const Pool::Sleeper e = p.sleepers.back();
        p.sleepers.pop_back();
        Slot& s = slot(e.index);
        Cold& c = cold(e.index);
        if (!(s.flags & FQuiet) || c.ticket != e.ticket) continue;  // woken meanwhile
        if (s.life && !s.life->alive) {
            s.flags &= ~(FQuiet | FAlive);  // the target is gone: stop silently
            releaseSlot(e.index);
            continue;
        }
        catchUp(e.index, phase);
        const float margin = farBeyond(s);
        if (margin > 0) {
            c.syncPhase = phase;
            p.sleepers.push_back({p.travel + margin, e.index, ++c.ticket});
            std::push_heap(p.sleepers.begin(), p.sleepers.end(), laterKey);
        } else {
            s.flags &= ~FQuiet;
            ++c.ticket;
            p.woken.push_back(e.index);
        }
    }
}

// Woken tweens join active_ in creation order.
void Tweens::mergeWoken() {
    Pool& p = *pool_;
    if (p.woken.empty()) return;
    auto byOrder = [this](uint32_t a, uint32_t b) { return cold(a).order < cold(b).order; };
    std::sort(p.woken.begin(), p.woken.end(), byOrder);
    p.merged.clear();
    std::merge(active_.begin(), active_.end(), p.woken.begin(), p.woken.end(),
               std::back_inserter(p.merged), byOrder);
    active_.swap(p.merged);
    p.woken.clear();
}

void Tweens::tweenPhase(double dt) {
    const double step = dt;
    clock_ = engine_.time().time();
    inPhase_ = true;
    Pool& pool = *pool_;
    const uint64_t phase = pool.phase;
    recordStep(phase, step);
    if (!pool.sleepers.empty()) {
        lookAtCamera();
        pool.travel += kThingSpeed * std::max(step, 0.0);
        revisitSleepers(phase, !pool.hasCamera);
    }
    mergeWoken();

    // Tweens made since the last phase join the end of the list; their first step is the time
    // since they were made (zero for those made earlier in this frame).
    loopOld_ = active_.size();
    for (uint32_t idx : pending_) {
        Slot& s = slot(idx);
        if (s.flags & (FFree | FInSequence)) continue;
        if (!(s.flags & FAlive)) {
            releaseSlot(idx);
            continue;
        }
        s.flags |= FMerged;
        active_.push_back(idx);
    }
    pending_.clear();

    size_t kept = 0;
    loopCount_ = active_.size();
    inLoop_ = true;
    for (size_t r = 0; r < loopCount_; ++r) {
        loopAt_ = r;
        const uint32_t idx = active_[r];
        Slot& s = slot(idx);
        bool keep = false;
        if (!(s.flags & FAlive)) {
        } else if (s.life && !s.life->alive) {
            clearFlag(s.flags, FAlive);  // the target is gone: stop silently
        } else if (s.flags & FPaused) {
            keep = true;
        } else {
            double d = step;
            if (r >= loopOld_) d = std::max(0.0, clock_ - cold(idx).createdAt);
            if (!(s.flags & FDelayDone)) {
                if (s.delay > 0) {
                    s.pos += d;  // the delay is counted in `pos` until it is over
                    d = s.pos - s.delay;
                    if (d < -endSlack(s.delay)) {
                        active_[kept++] = idx;
                        continue;
                    }
                    d = std::max(0.0, d);
                    s.pos = 0;
                }
                s.flags |= FDelayDone;
            }
            if (const float margin = sleepMargin(idx, s); margin > 0) {
                // This phase's step first, as advance() would count it; then it sleeps.
                s.pos += d;
                const double slack = endSlack(s.duration);
                while (s.pos >= s.duration - slack) {
                    s.pos = std::max(0.0, s.pos - s.duration);
                    ++s.loop;
                }
                sleep(idx, margin);
                continue;  // out of the loop, neither kept nor released
            } else if (fastStep(idx, s, d)) {
                keep = s.flags & FAlive;  // top-level: its own flag is the root's
            } else {
                keep = advance(idx, d, true);
                if (!keep) clearFlag(s.flags, FAlive);
            }
        }
        if (keep)
            active_[kept++] = idx;
        else
            releaseSlot(idx);
    }
    inLoop_ = false;
    active_.resize(kept);
    pool.phase = phase + 1;
    inPhase_ = false;
}

}  // namespace eng

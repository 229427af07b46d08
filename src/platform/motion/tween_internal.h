// Storage of the tween pool (private to tween*.cpp).
//
// A tween is one Slot of plain data (what the per-frame loop reads) plus one Cold record
// (getters, setters, callbacks, curves, shake paths, sequence members) at the same index.
// Both live in fixed-size chunks, so their addresses stay put while callbacks create tweens.
#pragma once

#include "platform/base/curve.h"
#include "platform/motion/tween.h"

#include <cstring>
#include <memory>
#include <variant>
#include <vector>

namespace eng {

namespace tw {

enum Kind : uint8_t {
    KFloat,
    KInt,
    KVec2,
    KVec3,
    KVec4,
    KPosition,
    KLocalPosition,
    KPositionAxis,
    KLocalPositionAxis,
    KRotation,
    KLocalRotation,
    KRotateBy,
    KLocalRotateBy,
    KScale,
    KJump,
    KJumpFn,
    KShakePosition,  // shakes and punches: a path of offsets from the start value
    KShakeRotation,
    KShakeScale,
    KSequence,
};

enum Flag : uint32_t {
    FAlive = 1 << 0,    // in use and not killed
    FStarted = 1 << 1,  // start values captured
    FPaused = 1 << 2,
    FSpeedBased = 1 << 3,
    FRelative = 1 << 4,
    FInSequence = 1 << 5,  // driven by a sequence
    FCompleted = 1 << 6,   // a sequence member that reached its end in the current pass
    FCurve = 1 << 7,       // eased by cold.curve
    FHasStart = 1 << 8,
    FHasUpdate = 1 << 9,
    FHasStep = 1 << 10,
    FHasComplete = 1 << 11,
    FHasKill = 1 << 12,
    FMerged = 1 << 13,     // in the active list
    FFixedFrom = 1 << 14,  // the start value was given, not read
    FSnap = 1 << 15,
    FFree = 1 << 16,          // back in the free list
    FDelayDone = 1 << 17,     // the start delay is over (until then `pos` counts it)
    FQuietChecked = 1 << 18,  // whether its target may go quiet has been looked at
    FQuietable = 1 << 19,     // an idle loop whose target only shows (see Tweens::quiet)
    FQuiet = 1 << 20,         // asleep, far from the camera (see Tweens::sleep)
};

template <class T>
struct Access {
    std::function<T()> get;
    std::function<void(T)> set;
};
using AnyAccess = std::variant<std::monostate, Access<float>, Access<int>, Access<Vec2>,
                               Access<Vec3>, Access<Vec4>>;

inline void putDouble(float* dst, double v) { std::memcpy(dst, &v, sizeof v); }
inline double getDouble(const float* src) {
    double v;
    std::memcpy(&v, src, sizeof v);
    return v;
}

}  // namespace tw

// Time within a tween is kept in double and compared with a slack of a few nanoseconds per
// second of length: frame steps summed in float fall short of a whole second (60 × 1/60 gives
// 0.9999997), which ended every tween of 1 s or more one frame late.
inline double endSlack(double length) { return 1e-9 * (length > 1.0 ? length : 1.0); }

struct Tweens::Slot {
    double pos = 0;  // seconds into the current loop; during the start delay, of the delay
    uint32_t generation = 1;
    uint32_t flags = 0;
    uint8_t kind = 0;
    Ease ease = kDefaultEase;
    LoopType loopType = LoopType::Restart;
    uint8_t axis = 0;
    int32_t parent = -1;  // the sequence driving this tween, or -1
    int32_t loops = 1;    // -1: forever
    int32_t loop = 0;     // loops completed
    float duration = 0;   // of one loop (a speed until start when speed-based)
    float delay = 0;
    void* object = nullptr;     // the Transform of transform tweens
    LifeBlock* life = nullptr;  // retained; the tween dies with it
    const void* key = nullptr;
    // Start value and change (before start: the end value as given). Sequences keep their
    // playhead as a double in from[0..1]; jumps keep height in from[3] and hop count in
    // change[3].
    float from[4] = {0, 0, 0, 0};
    float change[4] = {0, 0, 0, 0};
};

struct Tweens::SeqEntry {
    float start = 0;
    float end = 0;
    float length = 0;   // the member's own length (end - start may differ in the last bit)
    int32_t slot = -1;  // member tween, or -1 for a callback
    std::function<void()> fn;
};

struct Tweens::Cold {
    std::function<void()> onStart, onUpdate, onStep, onComplete, onKill;
    std::unique_ptr<AnimationCurve> curve;
    std::vector<Vec3> path;       // shake/punch offsets, ending at zero
    std::vector<float> pathEnds;  // normalised end time of each path segment
    std::vector<SeqEntry> entries;
    float lastInsert = 0;  // where join() puts the next member
    double createdAt = 0;
    uint64_t order = 0;      // creation order
    uint64_t syncPhase = 0;  // asleep: the first phase its clock has not counted yet
    uint32_t ticket = 0;     // bumped whenever it falls asleep or wakes (stale schedule entries)

    void reset() {
        onStart = nullptr;
        onUpdate = nullptr;
        onStep = nullptr;
        onComplete = nullptr;
        onKill = nullptr;
        path.clear();
        pathEnds.clear();
        entries.clear();
        lastInsert = 0;
    }
};

struct Tweens::Pool {
    static constexpr uint32_t kChunkBits = 8;
    static constexpr uint32_t kChunk = 1u << kChunkBits;
    std::vector<std::unique_ptr<Slot[]>> slots;
    std::vector<std::unique_ptr<Cold[]>> colds;
    // Getters and setters, apart from the rest of Cold: dense, since the loop over running
    // float tweens reads one every frame.
    std::vector<std::unique_ptr<tw::AnyAccess[]>> access;
    uint32_t size = 0;
    // The main camera's position, looked up once a phase for the far idle loops.
    uint64_t cameraPhase = ~uint64_t(0);
    bool hasCamera = false;
    Vec3 cameraAt{0, 0, 0};
    // Far idle loops asleep: a min-heap by the travel at which each must be looked at again.
    // `travel` adds up, phase by phase, how far the camera moved plus how far a thing moving at
    // the allowed speed could have: no sleeper can have come near before its key is reached.
    struct Sleeper {
        double key = 0;
        uint32_t index = 0;
        uint32_t ticket = 0;
    };
    std::vector<Sleeper> sleepers;
    double travel = 0;
    uint64_t phase = 0;  // phases begun
    // Steps of the phases since the oldest sleeper's clock was brought up to date, as runs of
    // equal steps (one run while the frame step is fixed).
    struct StepRun {
        uint64_t first = 0;  // phase
        double step = 0;
    };
    std::vector<StepRun> steps;
    std::vector<uint32_t> woken;   // awake again, to join active_ at the next phase
    std::vector<uint32_t> merged;  // scratch of mergeWoken

    uint32_t grow() {
        if (size == slots.size() * kChunk) addChunk();
        return size++;
    }
    void addChunk() {
        slots.push_back(std::make_unique<Slot[]>(kChunk));
        colds.push_back(std::make_unique<Cold[]>(kChunk));
        access.push_back(std::make_unique<tw::AnyAccess[]>(kChunk));
    }
    Slot& slot(uint32_t i) { return slots[i >> kChunkBits][i & (kChunk - 1)]; }
    Cold& cold(uint32_t i) { return colds[i >> kChunkBits][i & (kChunk - 1)]; }
    tw::AnyAccess& accessOf(uint32_t i) { return access[i >> kChunkBits][i & (kChunk - 1)]; }
};

inline Tweens::Slot& Tweens::slot(uint32_t index) const { return pool_->slot(index); }
inline Tweens::Cold& Tweens::cold(uint32_t index) const { return pool_->cold(index); }

}  // namespace eng

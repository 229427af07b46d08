// Game time and timed routines.
//
// Game time advances by the frame time, clamped to at most 1/3 s, and is never scaled. Physics
// runs on a fixed 0.02 s step; during FixedUpdate deltaTime() reads the fixed step.
//
// Timed routines are chains of steps (wait seconds of game time, wait a frame, wait until a
// condition, call) owned by a component or an object: stopping the owner's routines, or
// destroying the owner, ends them and their callbacks never run. Routines are checked once per
// frame, after every Update; a wait of N seconds resumes in the first frame at least N seconds
// of game time after it began.
#pragma once

#include "platform/core/module.h"
#include "platform/base/ref.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace eng {

class Component;
class Object;

class Time {
  public:
    static constexpr double kFixedStep = 0.02;
    static constexpr double kMaxFrame = 1.0 / 3.0;

    double time() const { return time_; }  // game seconds since start
    float deltaTime() const { return static_cast<float>(inFixedStep_ ? kFixedStep : delta_); }
    float unscaledDeltaTime() const { return static_cast<float>(unscaledDelta_); }
    float fixedDeltaTime() const { return static_cast<float>(kFixedStep); }
    double fixedTime() const { return fixedTime_; }
    uint64_t frameCount() const { return frames_; }
    bool inFixedStep() const { return inFixedStep_; }
    // The frame rate the game asks for: honoured by the window's limiter, recorded headless.
    int targetFrameRate() const { return targetFrameRate_; }
    void setTargetFrameRate(int fps) { targetFrameRate_ = fps; }

  private:
    friend class Engine;
    double time_ = 0;
    double fixedTime_ = 0;
    double delta_ = 0;
    double unscaledDelta_ = 0;
    double accumulator_ = 0;
    uint64_t frames_ = 0;
    bool inFixedStep_ = false;
    int targetFrameRate_ = -1;
};

using RoutineId = uint64_t;

// A routine under construction: steps run in order.
class RoutineBuilder {
  public:
    RoutineBuilder& wait(double seconds);
    RoutineBuilder& waitFrame();
    RoutineBuilder& waitUntil(std::function<bool()> condition);
    RoutineBuilder& then(std::function<void()> fn);
    // Repeats the steps added so far, forever (until stopped).
    RoutineBuilder& loop();
    RoutineId id() const { return id_; }
    operator RoutineId() const { return id_; }

  private:
    friend class Routines;
    RoutineBuilder(class Routines& r, RoutineId id) : routines_(r), id_(id) {}
    class Routines& routines_;
    RoutineId id_;
};

class Routines : public Module {
  public:
    explicit Routines(Engine& e) : engine_(e) {}
    ~Routines() override { clear(); }

    // Runs `fn` once after `seconds` of game time. The owner's death cancels it.
    RoutineId delayedCall(const Component& owner, double seconds, std::function<void()> fn);
    RoutineId delayedCall(const Object& owner, double seconds, std::function<void()> fn);
    RoutineId nextFrame(const Component& owner, std::function<void()> fn);
    // Builds a multi-step routine: routines().start(*this).wait(1).then(...).waitFrame()...
    RoutineBuilder start(const Component& owner);
    RoutineBuilder start(const Object& owner);

    void stop(RoutineId id);
    void stopAll(const Component& owner);
    void stopAll(const Object& owner);
    bool running(RoutineId id) const;
    size_t count() const;

    // Delayed calls of a component's registered operation by name.
    void invoke(Component& c, std::string_view method, double delay);
    void cancelInvoke(const Component& c, std::string_view method);
    bool isInvoking(const Component& c, std::string_view method) const;

    void afterUpdate(double dt) override;
    void clear();

  private:
    friend class RoutineBuilder;
    struct Step {
        enum Kind { Wait, Frame, Until, Call, Loop } kind;
        double seconds = 0;
        std::function<bool()> cond;
        std::function<void()> fn;
    };
    struct Routine {
        RoutineId id = 0;
        LifeBlock* owner = nullptr;  // retained; the routine dies with its owner
        const void* ownerKey = nullptr;
        std::string method;  // non-empty for delayed calls by name
        std::vector<Step> steps;
        size_t pc = 0;
        double waitStart = -1;
        uint64_t frameStarted = 0;
        bool stopped = false;
    };
    Routine& create(const void* key, LifeBlock* owner);
    Routine* findRoutine(RoutineId id);
    bool advance(Routine& r);  // true when finished
    Engine& engine_;
    std::vector<Routine> routines_;
    std::vector<Routine> pending_;  // created while running
    bool running_ = false;
    RoutineId nextId_ = 1;
};

}  // namespace eng

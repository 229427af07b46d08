/*
 * Runs each routine as a small program: a list of steps and a position, pc, that moves on when the
 * current step is satisfied. afterUpdate gives every live routine a turn through advance, then
 * removes the stopped ones and takes in those created meanwhile. Stopping just sets a flag, so
 * callbacks may stop routines, their own included, during the pass. Each routine retains its
 * owner's life block until it is removed, which lets the code test for a dead owner without
 * touching the owner.
 */
#include "platform/core/timing.h"

#include "platform/core/engine.h"
#include "platform/base/log.h"

namespace eng {

// ---- builder -------------------------------------------------------------------------------
RoutineBuilder& RoutineBuilder::wait(double seconds) {
    // Looked up by id on each call, because the vectors move their routines as they grow. Once the
    // routine has finished and been removed, further steps are silently dropped.
    if (auto* r = routines_.findRoutine(id_))
        r->steps.push_back({Routines::Step::Wait, seconds, {}, {}});
    return *this;
}
RoutineBuilder& RoutineBuilder::waitFrame() {
    if (auto* r = routines_.findRoutine(id_))
        r->steps.push_back({Routines::Step::Frame, 0, {}, {}});
    return *this;
}
RoutineBuilder& RoutineBuilder::waitUntil(std::function<bool()> condition) {
    if (auto* r = routines_.findRoutine(id_))
        r->steps.push_back({Routines::Step::Until, 0, std::move(condition), {}});
    return *this;
}
RoutineBuilder& RoutineBuilder::then(std::function<void()> fn) {
    if (auto* r = routines_.findRoutine(id_))
        r->steps.push_back({Routines::Step::Call, 0, {}, std::move(fn)});
    return *this;
}
RoutineBuilder& RoutineBuilder::loop() {
    // Steps added after this one are never reached, since pc goes back to 0 here.
    if (auto* r = routines_.findRoutine(id_)) r->steps.push_back({Routines::Step::Loop, 0, {}, {}});
    return *this;
}

// ---- routines ------------------------------------------------------------------------------
Routines::Routine& Routines::create(const void* key, LifeBlock* owner) {
    Routine r;
    r.id = nextId_++;
    r.owner = owner;
    LifeToken::retain(owner);
    r.ownerKey = key;
    r.waitStart = engine_.time().time();
    r.frameStarted = engine_.time().frameCount();
    // afterUpdate and advance hold references into routines_, so it must not grow during the pass.
    // The reference returned here is itself good only until the next create.
    auto& list = running_ ? pending_ : routines_;
    list.push_back(std::move(r));
    return list.back();
}

Routines::Routine* Routines::findRoutine(RoutineId id) {
    for (auto& r : routines_)
        if (r.id == id) return &r;
    for (auto& r : pending_)
        if (r.id == id) return &r;
    return nullptr;
}

RoutineId Routines::delayedCall(const Component& owner, double seconds, std::function<void()> fn) {
    Routine& r = create(&owner, owner.life());
    r.steps.push_back({Step::Wait, seconds, {}, {}});
    r.steps.push_back({Step::Call, 0, {}, std::move(fn)});
    return r.id;
}

RoutineId Routines::delayedCall(const Object& owner, double seconds, std::function<void()> fn) {
    Routine& r = create(&owner, owner.life());
    r.steps.push_back({Step::Wait, seconds, {}, {}});
    r.steps.push_back({Step::Call, 0, {}, std::move(fn)});
    return r.id;
}

RoutineId Routines::nextFrame(const Component& owner, std::function<void()> fn) {
    Routine& r = create(&owner, owner.life());
    // Passes once the frame count exceeds the one at creation: asked for in frame 10, fn runs in
    // frame 11 at the earliest.
    r.steps.push_back({Step::Frame, 0, {}, {}});
    r.steps.push_back({Step::Call, 0, {}, std::move(fn)});
    return r.id;
}

RoutineBuilder Routines::start(const Component& owner) {
    return RoutineBuilder(*this, create(&owner, owner.life()).id);
}

RoutineBuilder Routines::start(const Object& owner) {
    return RoutineBuilder(*this, create(&owner, owner.life()).id);
}

void Routines::stop(RoutineId id) {
    if (Routine* r = findRoutine(id)) r->stopped = true;
}

// Matches by address, so calls made through invoke end too, but routines owned by the component's
// object do not.
void Routines::stopAll(const Component& owner) {
    for (auto& r : routines_)
        if (r.ownerKey == &owner) r.stopped = true;
    for (auto& r : pending_)
        if (r.ownerKey == &owner) r.stopped = true;
}

void Routines::stopAll(const Object& owner) {
    for (auto& r : routines_)
        if (r.ownerKey == &owner) r.stopped = true;
    for (auto& r : pending_)
        if (r.ownerKey == &owner) r.stopped = true;
}

bool Routines::running(RoutineId id) const {
    for (auto& r : routines_)
        if (r.id == id) return !r.stopped && r.owner && r.owner->alive;
    for (auto& r : pending_)
        if (r.id == id) return !r.stopped && r.owner && r.owner->alive;
    return false;
}

size_t Routines::count() const {
    size_t n = 0;
    for (auto& r : routines_) n += (!r.stopped && r.owner && r.owner->alive) ? 1 : 0;
    for (auto& r : pending_) n += (!r.stopped && r.owner && r.owner->alive) ? 1 : 0;
    return n;
}

void Routines::invoke(Component& c, std::string_view method, double delay) {
    // Checked when scheduling, so a wrong name shows up in the log at once and not after the
    // delay.
    if (!c.type().method(method)) {
        engine_.log().write("Invoke: " + c.typeName() + " has no operation \"" +
                            std::string(method) + "\"");
        return;
    }
    Routine& r = create(&c, c.life());
    r.method = std::string(method);
    Component* cp = &c;
    std::string name(method);
    r.steps.push_back({Step::Wait, delay, {}, {}});
    // The owner's liveness is re-checked before every step, so the raw pointer is safe here.
    r.steps.push_back({Step::Call, 0, {}, [cp, name] { cp->callMethod(name); }});
}

// An empty method cancels all calls by name. Routines from start or delayedCall have no method
// name and are left alone.
void Routines::cancelInvoke(const Component& c, std::string_view method) {
    auto cancel = [&](std::vector<Routine>& list) {
        for (auto& r : list)
            if (r.ownerKey == &c && !r.method.empty() && (method.empty() || r.method == method))
                r.stopped = true;
    };
    cancel(routines_);
    cancel(pending_);
}

// Still true while the operation itself is running, because its routine is marked stopped only
// after advance returns.
bool Routines::isInvoking(const Component& c, std::string_view method) const {
    auto any = [&](const std::vector<Routine>& list) {
        for (auto& r : list)
            if (r.ownerKey == &c && !r.method.empty() && !r.stopped && r.owner && r.owner->alive &&
                (method.empty() || r.method == method))
                return true;
        return false;
    };
    return any(routines_) || any(pending_);
}

bool Routines::advance(Routine& r) {
    const double now = engine_.time().time();
    const uint64_t frame = engine_.time().frameCount();
    // Several steps can complete in one pass. Each wait counts from the pass that completed the
    // step before: with two 1 s waits begun at 10.0, if the first ends at 11.2, the second is due
    // at 12.2, not 12.0.
    while (r.pc < r.steps.size()) {
        if (r.stopped || !r.owner || !r.owner->alive) return true;
        Step& s = r.steps[r.pc];
        switch (s.kind) {
            case Step::Wait:
                // The tolerance absorbs rounding: 0.1 added ten times gives slightly less than 1.0
                // and would otherwise cost an extra frame.
                if (now + 1e-9 < r.waitStart + s.seconds) return false;
                break;
            case Step::Frame:
                if (frame <= r.frameStarted) return false;
                break;
            case Step::Until:
                // An empty condition never holds, so the routine waits here until it is stopped or
                // its owner dies.
                if (!s.cond || !s.cond()) return false;
                break;
            case Step::Call: {
                // Copy: the callback may start routines that grow the list we live in.
                auto fn = s.fn;
                // Moved on before the call, as s may dangle if the callback adds steps to this
                // routine. The continue then skips the shared increment below.
                ++r.pc;
                r.waitStart = now;
                r.frameStarted = frame;
                if (fn) fn();
                continue;
            }
            case Step::Loop:
                r.pc = 0;
                r.waitStart = now;
                r.frameStarted = frame;
                // Ends the turn, so a loop without waits runs once per frame instead of spinning
                // here forever.
                return false;
        }
        ++r.pc;
        r.waitStart = now;
        r.frameStarted = frame;
    }
    return true;
}

void Routines::afterUpdate(double) {
    running_ = true;
    for (size_t i = 0; i < routines_.size(); ++i) {
        Routine& r = routines_[i];
        if (r.stopped || !r.owner || !r.owner->alive) {
            r.stopped = true;
            continue;
        }
        if (advance(routines_[i])) routines_[i].stopped = true;
    }
    running_ = false;
    // Drop finished routines, then adopt the ones started while running.
    size_t w = 0;
    for (size_t i = 0; i < routines_.size(); ++i) {
        if (routines_[i].stopped) {
            // Released by hand because Routine has no destructor that does it. For the same reason
            // the moved-from entries cut off by resize do not release their block a second time.
            LifeToken::release(routines_[i].owner);
            routines_[i].owner = nullptr;
            continue;
        }
        // Closes the gaps in order: with 1 and 3 of five stopped, 0, 2 and 4 end up in slots 0, 1
        // and 2.
        if (w != i) routines_[w] = std::move(routines_[i]);
        ++w;
    }
    routines_.resize(w);
    // These get their first turn in the next pass, so a callback that starts a zero-second call
    // cannot keep this one going.
    for (auto& p : pending_) routines_.push_back(std::move(p));
    pending_.clear();
}

void Routines::clear() {
    for (auto& r : routines_) LifeToken::release(r.owner);
    for (auto& r : pending_) LifeToken::release(r.owner);
    routines_.clear();
    pending_.clear();
}

}  // namespace eng

/*
 * Both components hide their objects in OnEnable and queue the reveals as routines started on
 * themselves, so OnDisable can cancel whatever is still pending with one stopAll call.
 */
#include "game/ui/show_in_turn.h"

namespace chonk {

namespace {
void Show(const eng::Ref<eng::Object>& o, bool on) {
    if (eng::Object* obj = o.get()) obj->setActive(on);
}
}  // namespace

void EnableWithDelay::Describe(eng::FieldList<EnableWithDelay>& f) {
    f.add("ObjectsToShow", &EnableWithDelay::ObjectsToShow_);
}

void EnableWithDelay::OnEnable() {
    for (const ObjectsToShow& entry : ObjectsToShow_) Show(entry.obj, false);
    eng::RoutineBuilder routine = routines().start(*this);
    for (const ObjectsToShow& entry : ObjectsToShow_) {
        // The callback takes its own copy of the reference, so it does not depend on the loop's
        // entry or the list when the wait ends.
        eng::Ref<eng::Object> o = entry.obj;
        routine.wait(entry.time).then([o] { Show(o, true); }).waitFrame();
    }
}

void EnableWithDelay::OnDisable() { routines().stopAll(*this); }

void EnableLater::Describe(eng::FieldList<EnableLater>& f) {
    f.add("obj", &EnableLater::obj).add("time", &EnableLater::time).range(0, 3600);
}

void EnableLater::OnEnable() {
    Show(obj, false);
    eng::Ref<eng::Object> o = obj;
    routines().delayedCall(*this, time, [o] { Show(o, true); });
}

void EnableLater::OnDisable() { routines().stopAll(*this); }

}  // namespace chonk

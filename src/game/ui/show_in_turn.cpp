/*
 * Enabling a component hides its objects and queues their return as routine steps; disabling it
 * cancels whatever is still queued, so the next enable starts a fresh schedule. List entries come
 * in through the JSON reader below, while EnableLater's two fields are described directly. Both
 * paths limit the time to 0 to 3600 seconds.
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
        // The step runs after this loop has ended, so it holds its own reference instead of
        // pointing into the list. With times 1 and 2 the objects show at about 1 s and 3 s.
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

namespace eng {

bool FieldTraits<chonk::ObjectsToShow>::read(chonk::ObjectsToShow& v, const Json& j,
                                             LoadContext& ctx, std::string& err) {
    // err stays empty here, which leaves the wording to the caller, as the "obj" branch below does
    // with expected().
    if (!j.is_object()) return false;
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "obj" && it.key() != "time") {
            err = "unknown key \"" + it.key() + "\"";
            return false;
        }
    // An absent key is accepted and leaves that member as it was.
    if (auto it = j.find("obj"); it != j.end())
        if (!FieldTraits<Ref<Object>>::read(v.obj, *it, ctx, err)) {
            if (err.empty()) err = std::string("\"obj\": ") + FieldTraits<Ref<Object>>::expected();
            return false;
        }
    if (auto it = j.find("time"); it != j.end()) {
        if (!readFloat(*it, v.time) || v.time < 0 || v.time > 3600) {
            err = "\"time\": expected a number of seconds in [0, 3600]";
            return false;
        }
    }
    return true;
}

void FieldTraits<chonk::ObjectsToShow>::copy(const chonk::ObjectsToShow& s, chonk::ObjectsToShow& d,
                                             const CloneMap& m) {
    FieldTraits<Ref<Object>>::copy(s.obj, d.obj, m);
    d.time = s.time;
}

}  // namespace eng

// Showing child elements one after another: EnableWithDelay works through a list of objects,
// EnableLater brings back one object after a pause. Both start over every time their own element
// is enabled, and stop when it is disabled (a panel hidden half-way shows nothing more until it
// is shown again). Waits are game time.
#pragma once

#include "platform/core/fields.h"
#include "platform/core/timing.h"

#include <vector>

namespace chonk {

// One entry of EnableWithDelay's list: the object and the wait before it shows.
// Data: {"obj": "Path/To/Object", "time": seconds}.
struct ObjectsToShow {
    eng::Ref<eng::Object> obj;
    float time = 0;

    static void Describe(eng::RecordFields<ObjectsToShow>& f) {
        f.add("obj", &ObjectsToShow::obj)
            .add("time", &ObjectsToShow::time)
            .range(0, 3600)
            .describedAs("{\"obj\": object path, \"time\": seconds}");
    }
};

// When enabled: hides every object of the list, then for each entry in order waits its time,
// shows its object and waits one frame. The waits add up: entry i shows after the sum of the
// times of entries 0 to i (plus a frame for each earlier entry).
class EnableWithDelay : public eng::Component {
    ENG_COMPONENT(EnableWithDelay)
  public:
    std::vector<ObjectsToShow> ObjectsToShow_;  // designer, in showing order ("ObjectsToShow")

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(eng::FieldList<EnableWithDelay>& f);
};

// When enabled: hides obj and shows it again after `time` seconds.
// No scene or level places one today; it stays as one of the game's components, ready for a
// designer to place.
class EnableLater : public eng::Component {
    ENG_COMPONENT(EnableLater)
  public:
    eng::Ref<eng::Object> obj;
    float time = 0;

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(eng::FieldList<EnableLater>& f);
};

}  // namespace chonk
